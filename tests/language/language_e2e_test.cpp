// The built executable in the headless scripting mode: the message box for a
// missing file in the language that the environment asks for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "tests/resources/test_files.h"

namespace {

std::filesystem::path Executable() {
  const char* bin = std::getenv("ORVELA_BIN_DIR");
  return std::filesystem::path(bin ? bin : ORVELA_DEFAULT_BIN_DIR) / "orvela";
}

struct ProgramRun {
  std::string output;
  int status = -1;
};

// Runs the program with stdin closed to input, the locale variables replaced
// by `env`, and collects its standard output.
ProgramRun RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
               const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string var(*e);
    if (var.rfind("LC_", 0) == 0 || var.rfind("LANG=", 0) == 0 || var.rfind("LANGUAGE=", 0) == 0 ||
        var.rfind("ORVELA_UI=", 0) == 0) {
      continue;
    }
    environment.push_back(var);
  }
  environment.push_back("ORVELA_UI=headless");
  environment.insert(environment.end(), env.begin(), env.end());

  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ProgramRun run;
  // A guard against a program that never ends, not a measurement.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0 || ::poll(&p, 1, left) <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    run.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The value of a string field of a one-line JSON object, decoded to UTF-8;
// nullopt when the field is not there.
std::optional<std::string> JsonString(const std::string& line, const std::string& field) {
  std::string key = "\"" + field + "\":";
  std::size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  at += key.size();
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  std::string out;
  auto utf8 = [&](char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= line.size()) return std::nullopt;
    switch (line[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        if (i + 4 >= line.size()) return std::nullopt;
        char32_t cp = static_cast<char32_t>(std::stoul(line.substr(i + 1, 4), nullptr, 16));
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF && line.compare(i + 1, 2, "\\u") == 0) {
          char32_t low = static_cast<char32_t>(std::stoul(line.substr(i + 3, 4), nullptr, 16));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        utf8(cp);
        break;
      }
      default: out += line[i];  // \" \\ \/
    }
  }
  return std::nullopt;
}

struct Box {
  std::string caption, text;
};

// The one message box the run showed.
std::optional<Box> TheMessageBox(const ProgramRun& run) {
  std::istringstream lines(run.output);
  std::string line;
  std::optional<Box> box;
  int boxes = 0;
  while (std::getline(lines, line)) {
    if (line.find("\"event\":\"messagebox\"") == std::string::npos) continue;
    ++boxes;
    auto caption = JsonString(line, "caption");
    auto text = JsonString(line, "text");
    if (caption && text) box = Box{*caption, *text};
  }
  return boxes == 1 ? box : std::nullopt;
}

class LanguageEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Executable())) {
      GTEST_SKIP() << "the executable " << Executable() << " is not built yet";
    }
  }
  TempDir dir;
  std::string missing = (dir / "missing.txt").string();
};

}  // namespace

TEST(LanguageEndToEndHarness, ReadsJsonStrings) {
  std::string line = R"({"event":"messagebox","caption":"Folium","text":"Datei \"x\" \u00fcber\\ \ud83d\ude00","type":0})";
  EXPECT_EQ(JsonString(line, "caption"), "Folium");
  EXPECT_EQ(JsonString(line, "text"), "Datei \"x\" \xC3\xBC" "ber\\ \xF0\x9F\x98\x80");
  EXPECT_EQ(JsonString(line, "nothing"), std::nullopt);
}

TEST_F(LanguageEndToEnd, MissingFileMessageFollowsTheLocale) {
  struct Case {
    const char* env;
    const char* text;
  };
  const Case cases[] = {
      {"LANG=de_DE.UTF-8", "Datei nicht gefunden !"},
      {"LANG=en_US.UTF-8", "File not found !"},
      {"LANG=C", "File not found !"},
      {"LC_ALL=de_DE.UTF-8", "Datei nicht gefunden !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    ProgramRun run = RunProgram(Executable(), {missing}, {c.env});
    auto box = TheMessageBox(run);
    ASSERT_TRUE(box) << run.output;
    EXPECT_EQ(box->caption, "Folium");
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(run.status, 1);
  }
}

TEST_F(LanguageEndToEnd, ModuleLackingTheMessageGivesAnEmptyText) {
  // A copy of the executable with a module that has no string 101 in the
  // directory of a made-up locale.
  std::filesystem::path exe = dir / "orvela";
  std::filesystem::copy_file(Executable(), exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(dir / "xx");
  std::filesystem::copy_file(ORVELA_NO101_MODULE, dir / "xx" / "orvela-mui.dll");

  ProgramRun run = RunProgram(exe, {missing}, {"LANG=xx_XX.UTF-8"});
  auto box = TheMessageBox(run);
  ASSERT_TRUE(box) << run.output;
  EXPECT_EQ(box->caption, "Folium");
  EXPECT_EQ(box->text, "");
  EXPECT_EQ(run.status, 1);
}
