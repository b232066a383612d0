// orvela-bench [size]: index throughput beside wc -l and grep -c '', the
// viewer's first screen, composition after a key, and resident memory, on
// inputs made for the run in a temporary folder. size is the bytes of each
// input, with an optional K, M or G suffix; 1G by default.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/external_counters.h"
#include "bench/index_timing.h"
#include "bench/input_files.h"
#include "platform/code_page.h"

using namespace orvela::bench;

namespace {

std::uint64_t ParseSize(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  std::uint64_t unit = 1;
  if (end && *end) {
    switch (*end) {
      case 'k': case 'K': unit = 1ull << 10; break;
      case 'm': case 'M': unit = 1ull << 20; break;
      case 'g': case 'G': unit = 1ull << 30; break;
      default: throw std::runtime_error("size: a number with K, M or G: " + text);
    }
  }
  if (!(value > 0)) throw std::runtime_error("size must be positive: " + text);
  return static_cast<std::uint64_t>(value * static_cast<double>(unit));
}

void SetCodePage(const char* name) {
  auto cp = orvela::platform::CodePage::ForCharset(name);
  if (!cp) throw std::runtime_error(std::string("unknown character set ") + name);
  orvela::platform::SetSystemCodePage(*cp);
}

double MBps(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

void ThroughputRow(const InputFile& in, const char* label, const char* codePage, std::uint64_t entries) {
  SetCodePage(codePage);
  const IndexRun skip = TimeIndex(in.path, IndexMethod::skipLines, entries + 16, 3);
  const IndexRun read = TimeIndex(in.path, IndexMethod::readString, entries + 16, 1);
  const CounterRun wc = RunCounter({"wc", "-l", in.path}, 3);
  const CounterRun grep = RunCounter({"grep", "-c", "", in.path}, 3);
  std::printf("%-40s %-10s\n", label, codePage);
  std::printf("  %-22s %9.0f MB/s %12.0f lines/s  %.3f s  %llu entries%s\n", "index (SkipLines)",
              MBps(in.bytes, skip.seconds), static_cast<double>(skip.entries) / skip.seconds, skip.seconds,
              static_cast<unsigned long long>(skip.entries),
              skip.entries == read.entries && skip.finalPos == read.finalPos ? "" : "  DIFFERS FROM ReadString");
  std::printf("  %-22s %9.0f MB/s %12.0f lines/s  %.3f s\n", "index (ReadString)", MBps(in.bytes, read.seconds),
              static_cast<double>(read.entries) / read.seconds, read.seconds);
  std::printf("  %-22s %9.0f MB/s %12.0f lines/s  %.3f s  ratio index/wc %.2f\n", "wc -l", MBps(in.bytes, wc.seconds),
              static_cast<double>(wc.count) / wc.seconds, wc.seconds, wc.seconds / skip.seconds);
  std::printf("  %-22s %9.0f MB/s %12.0f lines/s  %.3f s  ratio index/grep %.2f\n", "grep -c ''",
              MBps(in.bytes, grep.seconds), static_cast<double>(grep.count) / grep.seconds, grep.seconds,
              grep.seconds / skip.seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::uint64_t size = ParseSize(argc > 1 ? argv[1] : "1G");
    const char* tmp = std::getenv("TMPDIR");
    ScratchDir dir(tmp && *tmp ? tmp : "/tmp");
    struct Row {
      InputKind kind;
      const char* codePage;
    };
    const Row rows[] = {{InputKind::typical, "ISO-8859-1"}, {InputKind::typical, "UTF-8"},
                        {InputKind::utf8Mixed, "UTF-8"},     {InputKind::utf16, "UTF-8"},
                        {InputKind::crlf, "ISO-8859-1"},     {InputKind::longLines, "ISO-8859-1"}};
    InputKind made = InputKind::typical;
    InputFile in;
    bool any = false;
    for (const Row& row : rows) {
      if (!any || row.kind != made) {
        if (any) std::remove(in.path.c_str());
        in = MakeInput(row.kind, dir.file("input.txt"), size);
        made = row.kind;
        any = true;
      }
      const std::uint64_t entries = row.kind == InputKind::longLines ? in.lines * 49 : in.lines;
      ThroughputRow(in, InputName(row.kind), row.codePage, entries);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvela-bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
