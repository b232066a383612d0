// The one place of the UTF-8 and UTF-16 rules: strict UTF-8 decoding (file
// contents, where every byte that forms no character stands for itself as one
// U+FFFD; the edges in text_codec, which escape such bytes instead), encoding a
// code point as UTF-8, and surrogate pairs.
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

constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
// The two units of a code point above U+FFFF, and back.
constexpr char16_t HighSurrogate(char32_t cp) { return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)); }
constexpr char16_t LowSurrogate(char32_t cp) { return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)); }
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The code point at text[i], a surrogate pair taken whole; i moves past it. A
// lone surrogate comes back as itself, for the caller to decide.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i);

void AppendUtf16(std::u16string& out, char32_t cp);

// One code point (not a surrogate) as UTF-8.
void AppendUtf8CodePoint(std::string& out, char32_t cp);

// UTF-16 to UTF-8; a lone surrogate is written as U+FFFD.
void AppendUtf8(std::string& out, std::u16string_view text);

}  // namespace orvela::platform
