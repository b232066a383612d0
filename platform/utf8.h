// UTF-8 as a text encoding of file contents (not of file names): strict
// decoding, where every byte that forms no character stands for itself as one
// U+FFFD, and the encoder that matches it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orvela::platform {

enum class Utf8Kind {
  valid,       // length bytes form the code point
  invalid,     // the first byte forms no character; length is 1
  incomplete,  // all available bytes are a proper start of a valid sequence
};

struct Utf8Step {
  Utf8Kind kind;
  std::size_t length;
  char32_t codePoint;  // U+FFFD unless valid
};

// Decodes the sequence that starts at p, of which avail (at least 1) bytes are
// at hand. Overlong forms, surrogates and values above U+10FFFF are invalid.
Utf8Step DecodeUtf8(const unsigned char* p, std::size_t avail);

// The number of bytes (0 to 3) at the end of p[0, n) that are the start of a
// valid sequence cut off by the end.
std::size_t Utf8CutTail(const unsigned char* p, std::size_t n);

// UTF-16 units for a code point: 2 above U+FFFF, else 1.
inline std::size_t Utf16Units(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

void AppendUtf16(std::u16string& out, char32_t cp);

// UTF-16 to UTF-8; a lone surrogate is written as U+FFFD.
void AppendUtf8(std::string& out, std::u16string_view text);

}  // namespace orvela::platform
