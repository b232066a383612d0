/*
 * Converts one code point at a time, carrying each undecodable byte as a low surrogate that the
 * reverse direction turns back into that byte.
 */
#include "platform/text_codec.h"

#include "platform/utf8.h"

namespace orvela::platform {

std::u16string Utf8ToUtf16Escaped(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Step step = DecodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()) + i, utf8.size() - i);
    if (step.kind != Utf8Kind::valid) {
      // Bytes that fail to decode are 0x80 or above, so 0xFF becomes U+DCFF; stepping one byte
      // lets decoding resume at the next.
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(utf8[i]));
      ++i;
    } else {
      AppendUtf16(out, step.codePoint);
      i += step.length;
    }
  }
  return out;
}

std::string Utf16ToUtf8Escaped(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = NextCodePoint(s, i);
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out += static_cast<char>(cp - 0xDC00);  // an escaped raw byte
    } else {
      // Any other lone surrogate has no valid UTF-8 form.
      AppendUtf8CodePoint(out, IsSurrogate(cp) ? 0xFFFD : cp);
    }
  }
  return out;
}

}  // namespace orvela::platform
