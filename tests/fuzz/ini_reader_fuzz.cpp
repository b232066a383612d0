// The settings reader on random files with random section and key names
// (often names taken from the file, so that look-ups find something): no
// crash, no read outside the arguments, ReadIniString terminated within its
// capacity and never writing past it, integers never negative unless they are
// the default, and the default wherever the rules promise it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/string.h"
#include "platform/code_page.h"
#include "settings/ini_reader.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/input_bytes.h"

namespace {

using orvela::platform::CodePage;

const CodePage& PageFor(bool utf8) {
  static const CodePage single = [] {
    if (auto cp = CodePage::ForCharset("CP1252")) return *cp;
    return *CodePage::ForCharset("ISO-8859-1");
  }();
  static const CodePage wide = CodePage::Utf8();
  return utf8 ? wide : single;
}

// A terminated string in a block of exactly its size, so that any read past
// its terminator is outside the block.
std::vector<char16_t> Exact(const std::u16string& s) {
  std::vector<char16_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

std::u16string Widen(const std::string& bytes) {
  std::u16string out;
  for (unsigned char c : bytes) out += static_cast<char16_t>(c ? c : 1);  // no NUL inside
  return out;
}

// The text of the k-th match of open...close in the file (the k-th header or
// the k-th key), or nothing.
std::string Pick(const std::string& file, char open, char close, std::size_t k) {
  std::vector<std::string> found;
  std::size_t lineStart = 0;
  while (lineStart < file.size() && found.size() < 64) {
    std::size_t lineEnd = file.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = file.size();
    std::string line = file.substr(lineStart, lineEnd - lineStart);
    std::size_t from = open ? line.find(open) : 0;
    std::size_t to = line.rfind(close);
    if (from != std::string::npos && to != std::string::npos && to >= from + (open ? 1 : 0))
      found.push_back(line.substr(from + (open ? 1 : 0), to - from - (open ? 1 : 0)));
    lineStart = lineEnd + 1;
  }
  return found.empty() ? std::string() : found[k % found.size()];
}

class ScratchFile {
 public:
  ScratchFile()
      : m_path(std::filesystem::temp_directory_path() /
               ("orvela-fuzz-ini-" + std::to_string(::getpid()) + ".INI")) {}
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }
  void write(const std::string& bytes) {
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "cannot write " << m_path.c_str());
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void remove() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFile scratch;
  orvela::fuzz::InputBytes in(data, size);
  const std::uint8_t mode = in.byte();
  const std::size_t pick = in.byte();
  const DWORD capacity = in.range(0, 300);
  const int intDefault = static_cast<int>(in.u32());
  const std::string randomSection = in.text(300);
  const std::string randomKey = in.text(64);
  const std::string defaultText = in.text(200);
  const std::vector<std::uint8_t> rest = in.rest();
  const std::string body(rest.begin(), rest.end());

  // The file: as given, or each byte as one UTF-16 unit after the mark (and
  // perhaps one odd byte more); read in a single-byte code page or in UTF-8.
  std::string file = body;
  if (mode & 1) {
    file = "\xFF\xFE";
    for (char c : body) {
      file += c;
      file += '\0';
    }
    if (mode & 2) file += 'x';
  }
  orvela::platform::SetSystemCodePage(PageFor(mode & 4));
  const bool missingFile = (mode & 0x70) == 0x70;
  if (missingFile)
    scratch.remove();
  else
    scratch.write(file);

  const std::u16string section = Widen((mode & 8) ? Pick(body, '[', ']', pick) : randomSection);
  const std::u16string key = Widen((mode & 0x80) ? Pick(body, 0, '=', pick) : randomKey);
  const std::vector<char16_t> sectionArg = Exact(section), keyArg = Exact(key),
                              defaultArg = Exact(Widen(defaultText)),
                              pathArg =
                                  Exact(CString::FromUtf8(scratch.path().string()).GetString());
  const bool nullSection = (mode & 0x70) == 0x10;
  const char16_t* sectionPtr = nullSection ? nullptr : sectionArg.data();
  const bool defaultPromised = missingFile || nullSection || section.size() > 250;

  const int number = ReadIniInt(sectionPtr, keyArg.data(), intDefault, pathArg.data());
  FUZZ_CHECK(number == intDefault || number >= 0, "ReadIniInt gave " << number);
  if (defaultPromised)
    FUZZ_CHECK(number == intDefault, "ReadIniInt gave " << number << ", not the default");

  constexpr char16_t kGuard = 0xCAFE;
  constexpr std::size_t kGuardUnits = 8;
  std::vector<char16_t> buffer(capacity + kGuardUnits, kGuard);
  const DWORD length = ReadIniString(sectionPtr, keyArg.data(), defaultArg.data(), buffer.data(),
                                     capacity, pathArg.data());
  for (std::size_t k = capacity; k < buffer.size(); ++k)
    FUZZ_CHECK(buffer[k] == kGuard, "ReadIniString(" << capacity << ") wrote at " << k);
  if (capacity == 0) {
    FUZZ_CHECK(length == 0, "ReadIniString(0) gave " << length);
    return 0;
  }
  FUZZ_CHECK(length < capacity, "ReadIniString(" << capacity << ") gave " << length);
  FUZZ_CHECK(buffer[length] == 0,
             "ReadIniString(" << capacity << ") left no terminator at " << length);
  FUZZ_CHECK(std::char_traits<char16_t>::length(buffer.data()) == length,
             "ReadIniString(" << capacity << "): the length is not that of the string");
  if (defaultPromised) {
    const std::u16string want = Widen(defaultText).substr(0, capacity - 1);
    FUZZ_CHECK(std::u16string(buffer.data()) == want, "ReadIniString did not give the default");
  }
  return 0;
}
