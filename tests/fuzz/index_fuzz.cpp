// The line index on random bytes: skipping lines must move exactly as the
// buffer form of ReadString does, call for call and in whole indexes, fresh,
// mixed with reads and after seeks. The last byte of the input chooses the
// code page and the capacity; the bytes before it are the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "tests/index/index_differential.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 18)) return 0;  // larger inputs add time, not cases
  const std::uint8_t options = size > 0 ? data[size - 1] : 0;
  const std::size_t fileBytes = size > 0 ? size - 1 : 0;
  const char* codePage = kCodePages[options & 3];
  const UINT nMax = kCapacities[(options >> 2) & 15];
  orvela::platform::SetSystemCodePage(CodePageNamed(codePage));
  WriteFile(ScratchPath(), data, fileBytes);
  const std::string mismatch =
      orvela::indexcheck::CompareFile(CString::FromUtf8(ScratchPath()), nMax, fileBytes + options);
  if (!mismatch.empty()) {
    std::fprintf(stderr, "index fuzz: %zu bytes, code page %s: %s\n", fileBytes, codePage, mismatch.c_str());
    std::abort();
  }
  return 0;
}
