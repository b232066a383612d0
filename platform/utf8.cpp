#include "platform/utf8.h"

namespace orvela::platform {

Utf8Step DecodeUtf8(const unsigned char* p, std::size_t avail) {
  const unsigned c = p[0];
  if (c < 0x80) return {Utf8Kind::valid, 1, c};
  std::size_t length;
  char32_t cp;
  // The allowed range of the second byte excludes overlong forms, surrogates
  // and values above U+10FFFF.
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {Utf8Kind::invalid, 1, 0xFFFD};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= avail) return {Utf8Kind::incomplete, avail, 0xFFFD};
    const unsigned b = p[k];
    if (b < lo || b > hi) return {Utf8Kind::invalid, 1, 0xFFFD};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {Utf8Kind::valid, length, cp};
}

std::size_t Utf8CutTail(const unsigned char* p, std::size_t n) {
  // A lead byte always starts a decoding step (it is never a continuation),
  // so the last non-continuation byte within reach decides.
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    if ((p[n - back] & 0xC0) == 0x80) continue;
    return DecodeUtf8(p + n - back, back).kind == Utf8Kind::incomplete ? back : 0;
  }
  return 0;
}

char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
  const char32_t u = text[i++];
  if (IsHighSurrogate(u) && i < text.size() && IsLowSurrogate(text[i])) return CombineSurrogates(u, text[i++]);
  return u;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp > 0xFFFF) {
    out += HighSurrogate(cp);
    out += LowSurrogate(cp);
  } else {
    out += static_cast<char16_t>(cp);
  }
}

void AppendUtf8CodePoint(std::string& out, char32_t cp) {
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
}

void AppendUtf8(std::string& out, std::u16string_view s) {
  // The file-name encoder writes the escapes U+DC80..U+DCFF back as raw bytes;
  // text has no such escapes, so every lone surrogate becomes U+FFFD first.
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    AppendUtf8CodePoint(out, IsSurrogate(cp) ? 0xFFFD : cp);
  }
}

}  // namespace orvela::platform
