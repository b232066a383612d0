// Helpers for tests that work on real files: a private temporary folder, files
// written and read back byte for byte, and a scoped choice of code page.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/string.h"
#include "platform/code_page.h"

namespace orvela::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvela-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  // Writes the bytes to a new file and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
  }

 private:
  std::filesystem::path m_path;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CString Wide(const std::string& utf8Path) { return CString::FromUtf8(utf8Path); }

// UTF-16 little-endian bytes of a text, optionally after the mark FF FE.
inline std::string Utf16Bytes(std::u16string_view text, bool mark = true) {
  std::string out = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t u : text) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// The system code page for the life of the object.
class CodePageScope {
 public:
  explicit CodePageScope(const std::string& charset) : m_saved(platform::SystemCodePage()) {
    auto cp = platform::CodePage::ForCharset(charset);
    if (!cp) throw std::runtime_error("unknown character set " + charset);
    platform::SetSystemCodePage(*cp);
  }
  ~CodePageScope() { platform::SetSystemCodePage(m_saved); }
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;

 private:
  platform::CodePage m_saved;
};

// Writes the file out and asks the system to drop it from the page cache;
// gives the share of its pages still held afterwards (a file system in
// memory keeps them all).
inline double EvictFromPageCache(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  fsync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const off_t size = lseek(fd, 0, SEEK_END);
  double held = 1;
  void* map = size > 0 ? mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (map != MAP_FAILED) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((static_cast<std::size_t>(size) + page - 1) / page);
    if (mincore(map, static_cast<std::size_t>(size), in.data()) == 0) {
      std::size_t n = 0;
      for (unsigned char c : in) n += c & 1;
      held = static_cast<double>(n) / static_cast<double>(in.size());
    }
    munmap(map, static_cast<std::size_t>(size));
  }
  close(fd);
  return held;
}

}  // namespace orvela::testing
