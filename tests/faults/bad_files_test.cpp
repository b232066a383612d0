// Whatever the path names, the real executable either shows it or refuses it
// with "File not found !" and exit status 1; it never crashes or hangs. One
// row per kind of path or content; each runs the viewer once, in its
// scripting mode, through the first page, the last page and back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/faults/fault_check.h"
#include "tests/support/scripted_viewer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Json;
using testsupport::Rows;
using testsupport::ScriptedViewer;

// The states printed: at the start, on the last page, back on the first.
const char kScript[] = "dump\nkey End\ndump\nkey PageUp\nkey Right\nkey Ctrl+Left\nkey Home\ndump\n";

struct BadFile {
  const char* name;
  // Makes what the viewer is pointed at; returns its arguments.
  std::function<std::vector<std::string>(ScriptedViewer&)> setup;
  std::function<void(const ScriptedViewer::Run&)> check;
  std::chrono::seconds timeout{60};
  bool needsNonRoot = false;
};

std::vector<std::string> Arg(const fs::path& p) { return {p.string()}; }

std::string Lines(int n, const std::string& prefix) {
  std::string s;
  for (int i = 0; i < n; ++i) s += prefix + std::to_string(i) + "\n";
  return s;
}

// Opened, and shows nothing at all: no line, no scroll bar.
void ExpectEmptyView(const ScriptedViewer::Run& r) {
  faults::ExpectShown(r);
  for (const Json& s : r.of("state")) {
    EXPECT_EQ(s["view"]["line_count"].asInt(), 0);
    EXPECT_FALSE(s["view"]["vscroll"]["visible"].asBool());
    for (const std::string& row : Rows(s)) EXPECT_EQ(row, "");
  }
}

// Opened, with these lines from the top.
std::function<void(const ScriptedViewer::Run&)> ExpectLines(std::vector<std::string> lines) {
  return [lines](const ScriptedViewer::Run& r) {
    faults::ExpectShown(r);
    const Json s = r.of("state").front();
    EXPECT_EQ(s["view"]["line_count"].asInt(), static_cast<long long>(lines.size()));
    auto rows = Rows(s);
    ASSERT_GE(rows.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(rows[i], lines[i]) << "row " << i;
  };
}

// A file of holes larger than 4 GiB, "head" at its start and lines at its end.
// Every byte of the hole reads as a NUL, a character like any other: the hole
// and the line of "j" after it form one long line, shown in pieces of 2046
// characters, and the lines after it are all there.
constexpr off_t kSparseHole = (off_t{4} << 30) + 4096;
const std::string kSparseTail = std::string(300, 'j') + "\ntail 1\ntail 2\ntail 3\n";

fs::path MakeSparse(const fs::path& p) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + p.string());
  bool ok = ::write(fd, "head\n", 5) == 5 && ::ftruncate(fd, kSparseHole) == 0 &&
            ::pwrite(fd, kSparseTail.data(), kSparseTail.size(), kSparseHole) ==
                static_cast<ssize_t>(kSparseTail.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::vector<BadFile> Table() {
  return {
      {"Missing", [](ScriptedViewer& v) { return Arg(v.dir() / "missing.txt"); },
       faults::ExpectNotFound},
      {"Directory", [](ScriptedViewer& v) { return Arg(v.dir()); }, faults::ExpectNotFound},
      {"Fifo",
       [](ScriptedViewer& v) {
         fs::path p = v.dir() / "pipe";
         if (::mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
         return Arg(p);
       },
       faults::ExpectNotFound},
      {"DevNull", [](ScriptedViewer&) { return Arg("/dev/null"); }, faults::ExpectNotFound},
      {"DevZero", [](ScriptedViewer&) { return Arg("/dev/zero"); }, faults::ExpectNotFound},
      {"DanglingSymlink",
       [](ScriptedViewer& v) {
         fs::create_symlink(v.dir() / "nowhere.txt", v.dir() / "link.txt");
         return Arg(v.dir() / "link.txt");
       },
       faults::ExpectNotFound},
      {"NoReadPermission",
       [](ScriptedViewer& v) {
         fs::path p = v.writeFile("secret.txt", "hidden\n");
         fs::permissions(p, fs::perms::none);
         return Arg(p);
       },
       faults::ExpectNotFound, std::chrono::seconds(60), true},
      {"PathWithBlanks",
       [](ScriptedViewer& v) { return Arg(v.writeFile("my notes  file.txt", "one\ntwo\n")); },
       ExpectLines({"one", "two"})},
      {"PathWithBytesNotUtf8",
       [](ScriptedViewer& v) { return Arg(v.writeFile("caf\xe9 \xff\xfe.txt", "one\ntwo\n")); },
       ExpectLines({"one", "two"})},
      // A path given as its own argument opens whatever it holds, quotes too.
      {"PathWithQuote",
       [](ScriptedViewer& v) {
         v.writeFile("say\"hi\".txt", "one\n");
         return Arg(v.dir() / "say\"hi\".txt");
       },
       ExpectLines({"one"})},
      {"PathWithBlanksAndQuotes",
       [](ScriptedViewer& v) {
         v.writeFile("my \"best\" notes.txt", "one\n");
         return Arg(v.dir() / "my \"best\" notes.txt");
       },
       ExpectLines({"one"})},
      // A single argument with quotes that names nothing is a host's command
      // line: the quoted path, then the title.
      {"HostCommandLine",
       [](ScriptedViewer& v) {
         v.writeFile("dir with blanks.txt", "one\n");
         return std::vector<std::string>{"\"" + (v.dir() / "dir with blanks.txt").string() + "\" \"Build log\""};
       },
       [](const ScriptedViewer::Run& r) {
         ExpectLines({"one"})(r);
         EXPECT_EQ(r.of("state").front()["frame"]["title"].asString(), "Build log");
       }},
      {"EmptyFile", [](ScriptedViewer& v) { return Arg(v.writeFile("empty.txt", "")); },
       ExpectEmptyView},
      {"OneByte", [](ScriptedViewer& v) { return Arg(v.writeFile("one.txt", "x")); },
       ExpectEmptyView},
      // NULs are characters: 10000 zero bytes are 5000 NUL units of UTF-16,
      // one line without an LF, in pieces of 2046.
      {"NulsOnly",
       [](ScriptedViewer& v) { return Arg(v.writeFile("nuls.txt", std::string(10000, '\0'))); },
       ExpectLines({std::string(2046, '\0'), std::string(2046, '\0'), std::string(908, '\0')})},
      // A log padded with NULs after a crash: every LF still ends its line.
      {"NulPaddedLog",
       [](ScriptedViewer& v) {
         return Arg(v.writeFile("crash.log", Lines(4, "line ") + std::string(300, '\0') + "line 4\nline 5\n"));
       },
       ExpectLines({"line 0", "line 1", "line 2", "line 3", std::string(300, '\0') + "line 4", "line 5"})},
      {"CrsOnly",
       [](ScriptedViewer& v) { return Arg(v.writeFile("crs.txt", std::string(10000, '\r'))); },
       ExpectEmptyView},
      {"OneLineOf100MB",
       [](ScriptedViewer& v) {
         return Arg(v.writeFile("long.txt", std::string(100'000'000, 'x') + "\n"));
       },
       [](const ScriptedViewer::Run& r) {
         // Pieces of 2046 characters, one index entry each: 48875 whole ones
         // and 1750 characters left for the last.
         faults::ExpectShown(r);
         auto states = r.of("state");
         ASSERT_EQ(states.size(), 3u);
         EXPECT_EQ(states[0]["view"]["line_count"].asInt(), 48876);
         auto first = Rows(states[0]);
         ASSERT_FALSE(first.empty());
         EXPECT_EQ(first[0], std::string(2046, 'x'));
         auto last = Rows(states[1]);
         const long long top = states[1]["view"]["top_line"].asInt();
         const long long shown = 48876 - top;
         ASSERT_GT(shown, 0);
         ASSERT_GE(static_cast<long long>(last.size()), shown);
         EXPECT_EQ(last[shown - 1], std::string(1750, 'x'));
         EXPECT_EQ(last[shown - 2], std::string(2046, 'x'));
         EXPECT_EQ(Rows(states[2])[0], std::string(2046, 'x'));
       },
       std::chrono::seconds(300)},
      {"SparseBeyond4GiB",
       [](ScriptedViewer& v) {
         v.setSettings("[Alloc]\nMaxNumLines=3000000\n");
         return Arg(MakeSparse(v.dir() / "sparse.txt"));
       },
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         // "head", the hole and the j's in pieces of 2046 characters, three tails.
         const std::uint64_t longLine = kSparseHole - 5 + 300;
         const std::uint64_t pieces = (longLine + 2045) / 2046;
         const auto states = r.of("state");
         ASSERT_EQ(states.size(), 3u);
         for (const Json& s : states)
           EXPECT_EQ(s["view"]["line_count"].asInt(), static_cast<long long>(1 + pieces + 3));
         auto first = Rows(states.back());
         ASSERT_GE(first.size(), 2u);
         EXPECT_EQ(first[0], "head");
         EXPECT_EQ(first[1], std::string(2046, '\0'));
         auto last = Rows(states[1]);
         ASSERT_GE(last.size(), 4u);
         const std::size_t n = last.size();
         EXPECT_EQ(last[n - 4], std::string(longLine % 2046 - 300, '\0') + std::string(300, 'j'));
         EXPECT_EQ(last[n - 3], "tail 1");
         EXPECT_EQ(last[n - 2], "tail 2");
         EXPECT_EQ(last[n - 1], "tail 3");
       },
       std::chrono::seconds(300)},
      {"LongLinesAndBinary",
       [](ScriptedViewer& v) {
         std::string bytes;
         for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) % 251 + 1);
         return Arg(v.writeFile("binary.bin", Lines(3, "text ") + bytes));
       },
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = r.of("state").front();
         EXPECT_GT(s["view"]["line_count"].asInt(), 3);
         EXPECT_EQ(Rows(s)[0], "text 0");
       }},
  };
}

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// Root reads any file whatever its permissions: the viewer is then run as
// the unprivileged user nobody, through setpriv, when that is at hand.
constexpr const char* kSetpriv = "/usr/bin/setpriv";

ScriptedViewer::Run RunAsNobody(const ScriptedViewer& v, const std::vector<std::string>& args,
                                testsupport::ProcessOptions options) {
  fs::permissions(v.dir(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups",
                               v.executable().string()};
  all.insert(all.end(), args.begin(), args.end());
  options.env.emplace_back("ORVELA_UI", "headless");
  options.input = kScript;
  ScriptedViewer::Run r;
  r.process = testsupport::RunProcess(kSetpriv, all, options);
  std::istringstream lines(r.process.out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) r.events.push_back(Json::Parse(line));
  return r;
}

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, ShownOrRefusedNeverCrashes) {
  const BadFile& c = GetParam();
  const bool asNobody = c.needsNonRoot && ::geteuid() == 0;
  if (asNobody && ::access(kSetpriv, X_OK) != 0)
    GTEST_SKIP() << "running as root, which reads any file, and without setpriv to drop that";
  ScriptedViewer v;
  std::vector<std::string> args = c.setup(v);
  testsupport::ProcessOptions options;
  options.timeout = c.timeout;
  c.check(asNobody ? RunAsNobody(v, args, options) : v.run(args, kScript, options));
}

// Every byte a file name can hold (all but NUL and "/"), in one name and in
// names that look like quoting: each opens as its own argument, and as the
// second argument each ASCII one is the title as it stands.
TEST(FileNames, EveryByteANameCanHoldOpens) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '/') all += static_cast<char>(b);
  const std::string names[] = {all, "\"", "\"\"", " ", "  lead and trail  ", "\t", "\n", "\\", "\\\"",
                               "\xff\xfe", "caf\xc3\xa9", "a\"b c\"d", "\"q x.txt\" \"T\"", "-", "--help me"};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    ScriptedViewer v;
    const fs::path path = v.writeFile(name, "shown\n");
    ScriptedViewer::Run r = v.run({path.string()}, "dump\n");
    faults::ExpectShown(r);
    ASSERT_FALSE(r.of("state").empty());
    EXPECT_EQ(Rows(r.of("state").front())[0], "shown");
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    if (!ascii) continue;
    r = v.run({path.string(), name}, "dump\n");
    faults::ExpectShown(r);
    ASSERT_FALSE(r.of("state").empty());
    EXPECT_EQ(r.of("state").front()["frame"]["title"].asString(), name);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BadFileTest, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
