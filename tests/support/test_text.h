// Text fixtures the tests write as files: numbered lines, and UTF-16 with its
// mark, so that every test builds them the same way.
#pragma once
#include <string>

namespace testsupport {

// "line 0\n" to "line N-1\n" (or another prefix).
inline std::string NumberedLines(int count, const std::string& prefix = "line ") {
  std::string s;
  for (int i = 0; i < count; ++i) s += prefix + std::to_string(i) + "\n";
  return s;
}

// The text as UTF-16 little-endian bytes after the mark FF FE.
inline std::string Utf16WithMark(const std::u16string& text) {
  std::string out("\xFF\xFE", 2);
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

}  // namespace testsupport
