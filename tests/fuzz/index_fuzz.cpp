// The line index on random bytes: skipping lines must move exactly as the
// buffer form of ReadString does, call for call and in whole indexes, fresh,
// mixed with reads and after seeks, and the compact index must keep what a
// plain array keeps; worker threads, with a segment boundary at every byte of
// a small input, must find the same entries. The last byte of the input
// chooses the code page, the capacity and the vectors the search marks
// blocks with (the widest the processor has, at most 32 bytes, or 16, or the
// widest in a mapping of the file); the bytes before it are the file. The same bytes, read as line
// lengths and batch sizes, are also appended to the compact index directly,
// so that lengths far beyond what a small file holds are checked too.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/index/index_differential.h"
#include "textfile/line_scan.h"
#include "textfile/speed_ups.h"
#include "viewer/line_positions.h"

namespace {

const char* const kCodePages[] = {"UTF-8", "ISO-8859-1", "IBM037", "UTF-8"};
const UINT kCapacities[] = {2047, 2047, 2047, 2047, 1, 2, 3, 4, 5, 127, 128, 129, 130, 255, 300, 4096};

// One scratch file for the life of the process, rewritten for every input.
const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvela-index-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { std::remove(ScratchPath().c_str()); });
    return pattern;
  }();
  return path;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

const orvela::platform::CodePage& CodePageNamed(const char* name) {
  static const orvela::platform::CodePage pages[] = {
      *orvela::platform::CodePage::ForCharset(kCodePages[0]),
      *orvela::platform::CodePage::ForCharset(kCodePages[1]),
      *orvela::platform::CodePage::ForCharset(kCodePages[2]),
  };
  for (std::size_t i = 0; i < 3; ++i)
    if (std::string(kCodePages[i]) == name) return pages[i];
  std::abort();
}

// Three bytes make a step: the first chooses its size class (one
// character, short, near or beyond 16 bits, beyond 32 or 48 bits), the others
// its value; every seventh step also ends a batch. Gives the first mismatch.
std::string CompareWithPlainArray(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint64_t> plain;
  std::vector<std::uint32_t> batchEnds;
  std::uint64_t pos = size > 0 ? data[0] : 0;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    plain.push_back(pos);
    const std::uint64_t v = data[i + 1] | (std::uint64_t{data[i + 2]} << 8);
    switch (data[i] & 7) {
      case 0: pos += 2; break;
      case 1: pos += v & 0xFF; break;
      case 2: pos += 0xFF00 + (v & 0x1FF); break;  // both sides of 0x10000
      case 3: pos += v; break;
      case 4: pos += v << 16; break;
      case 5: pos += v << 32; break;
      case 6: pos += v << 46; break;
      default: pos += 1; break;
    }
    if ((data[i] >> 3) % 7 == 0) batchEnds.push_back(static_cast<std::uint32_t>(plain.size()));
  }
  const std::uint32_t capacity = static_cast<std::uint32_t>(plain.size()) + (size > 0 ? data[size - 1] % 70 : 0);
  orvela::viewer::LinePositions index;
  if (!index.Reserve(capacity)) return "cannot reserve";
  batchEnds.push_back(static_cast<std::uint32_t>(plain.size()));
  std::uint32_t done = 0;
  for (std::uint32_t end : batchEnds) {
    if (end <= done) continue;
    if (index.Append(plain.data() + done, end - done) != end - done) return "a batch was refused";
    done = end;
    if (index.Count() != done) return "count " + std::to_string(index.Count()) + ", not " + std::to_string(done);
    if (index.At(done - 1) != plain[done - 1]) return "the newest entry " + std::to_string(done - 1);
  }
  // The positions may wrap around; the lower bound is asked only of rising ones.
  bool rising = true;
  for (std::uint32_t i = 0; i < plain.size(); ++i) {
    if (index.At(i) != plain[i]) return "entry " + std::to_string(i);
    if (i > 0 && plain[i] < plain[i - 1]) rising = false;
  }
  for (std::uint32_t i = 0; rising && i < plain.size(); ++i) {
    const std::uint32_t first = static_cast<std::uint32_t>(
        std::lower_bound(plain.begin(), plain.end(), plain[i]) - plain.begin());
    if (index.LowerBound(plain[i]) != first) return "lower bound of entry " + std::to_string(i);
    if (plain[i] < ~0ULL && index.LowerBound(plain[i] + 1) !=
                                static_cast<std::uint32_t>(std::upper_bound(plain.begin(), plain.end(), plain[i]) -
                                                           plain.begin()))
      return "lower bound after entry " + std::to_string(i);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 18)) return 0;  // larger inputs add time, not cases
  const std::uint8_t options = size > 0 ? data[size - 1] : 0;
  const std::size_t fileBytes = size > 0 ? size - 1 : 0;
  const char* codePage = kCodePages[options & 3];
  const UINT nMax = kCapacities[(options >> 2) & 15];
  orvela::platform::SetSystemCodePage(CodePageNamed(codePage));
  const unsigned vectors = options >> 6;
  orvela::textfile::UseAtMostThirtyTwoByteVectors(vectors == 1);
  orvela::textfile::UseSixteenByteVectorsOnly(vectors == 2);
  // The widest vectors in a mapping of the file, which otherwise only files
  // of 1 MiB or more take.
  orvela::textfile::MapEvenSmallFiles(vectors == 3);
  WriteFile(ScratchPath(), data, fileBytes);
  const std::string mismatch =
      orvela::indexcheck::CompareFile(CString::FromUtf8(ScratchPath()), nMax, fileBytes + options);
  if (!mismatch.empty()) {
    std::fprintf(stderr, "index fuzz: %zu bytes, code page %s, vectors %u: %s\n", fileBytes, codePage, vectors,
                 mismatch.c_str());
    std::abort();
  }
  const std::string stored = CompareWithPlainArray(data, size);
  if (!stored.empty()) {
    std::fprintf(stderr, "index fuzz: %zu bytes as line lengths: the compact index differs: %s\n", size,
                 stored.c_str());
    std::abort();
  }
  return 0;
}
