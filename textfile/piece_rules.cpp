#include "textfile/piece_rules.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/utf8.h"

namespace orvela::textfile {

namespace {

using platform::CodePage;
using platform::DecodeUtf8;
using platform::Utf8Kind;

constexpr char16_t kLf = 0x000A;
constexpr char16_t kCr = 0x000D;

// The bounds once the position j of the first LF (or none, j == units) is
// known; cs bytes per unit, usable bytes before any cut tail.
PieceBounds Bounds(std::size_t j, std::size_t units, std::size_t cs, std::size_t usable) {
  PieceBounds b;
  if (j < units) {
    b.textBytes = j * cs;
    b.consumed = (j + 1) * cs;
    b.lineEnded = true;
  } else {
    b.textBytes = units * cs;
    b.consumed = usable;
  }
  return b;
}

// The index of the first 0A byte of p[0, n), or n.
std::size_t FindLfByte(const unsigned char* p, std::size_t n) {
  if (n == 0) return 0;  // p may be null then
  const void* lf = std::memchr(p, 0x0A, n);
  return lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - p) : n;
}

std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

// Calls emit(unit) for every UTF-16 unit of the text except CR.
template <class Emit>
void ForEachUnit(const unsigned char* bytes, std::size_t textBytes, TextEncoding encoding,
                 const CodePage& codePage, Emit emit) {
  switch (encoding) {
    case TextEncoding::utf16le:
      for (std::size_t i = 0; i + 1 < textBytes; i += 2) {
        char16_t u = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (u != kCr) emit(u);
      }
      break;
    case TextEncoding::singleByte: {
      const auto& table = codePage.Table();
      for (std::size_t i = 0; i < textBytes; ++i) {
        char16_t u = table[bytes[i]];
        if (u != kCr) emit(u);
      }
      break;
    }
    case TextEncoding::utf8:
      for (std::size_t i = 0; i < textBytes;) {
        if (bytes[i] < 0x80) {  // ASCII, the common case
          if (bytes[i] != kCr) emit(char16_t{bytes[i]});
          ++i;
          continue;
        }
        platform::Utf8Step s = DecodeUtf8(bytes + i, textBytes - i);
        if (s.kind != Utf8Kind::valid) {
          emit(char16_t{0xFFFD});
          ++i;
          continue;
        }
        char32_t cp = s.codePoint;
        if (cp > 0xFFFF) {
          emit(platform::HighSurrogate(cp));
          emit(platform::LowSurrogate(cp));
        } else if (cp != kCr) {
          emit(static_cast<char16_t>(cp));
        }
        i += s.length;
      }
      break;
  }
}

}  // namespace

PieceBounds FindPieceBounds(const unsigned char* bytes, std::size_t count, TextEncoding encoding,
                            bool atEnd, const CodePage& codePage) {
  switch (encoding) {
    case TextEncoding::utf16le: {
      const std::size_t units = count / 2;
      std::size_t j = 0;
      while (j < units && (bytes[2 * j] | (bytes[2 * j + 1] << 8)) != kLf) ++j;
      return Bounds(j, units, 2, count);
    }
    case TextEncoding::singleByte: {
      if (codePage.LfIsAscii()) return Bounds(FindLfByte(bytes, count), count, 1, count);
      const auto& table = codePage.Table();
      std::size_t j = 0;
      while (j < count && table[bytes[j]] != kLf) ++j;
      return Bounds(j, count, 1, count);
    }
    case TextEncoding::utf8: {
      const std::size_t cut = atEnd ? 0 : platform::Utf8CutTail(bytes, count);
      const std::size_t usable = count - cut;
      if (usable == 0 && count > 0) {
        PieceBounds b;
        b.wholeCharacterBytes = SequenceLength(bytes[0]);
        return b;
      }
      // LF is a single byte in UTF-8, never inside a sequence.
      return Bounds(FindLfByte(bytes, usable), usable, 1, usable);
    }
  }
  return {};
}

PieceBounds FirstCharacterBounds(const unsigned char* bytes, std::size_t count) {
  PieceBounds b;
  if (count == 0) return b;
  platform::Utf8Step s = DecodeUtf8(bytes, count);
  b.textBytes = b.consumed = s.kind == Utf8Kind::valid ? s.length : 1;
  return b;
}

void ConvertPieceText(const unsigned char* bytes, std::size_t textBytes, TextEncoding encoding,
                      const CodePage& codePage, CString& text) {
  // No piece has more units than bytes, so the bytes bound the buffer.
  std::size_t most = encoding == TextEncoding::utf16le ? textBytes / 2 : textBytes;
  text.Empty();
  char16_t* out = text.GetBuffer(static_cast<int>(most));
  std::size_t n = 0;
  ForEachUnit(bytes, textBytes, encoding, codePage, [&](char16_t u) { out[n++] = u; });
  text.ReleaseBuffer(static_cast<int>(n));
}

std::size_t PieceTextLength(const unsigned char* bytes, std::size_t textBytes,
                            TextEncoding encoding, const CodePage& codePage) {
  if (encoding != TextEncoding::utf8) {
    std::size_t n = 0;
    ForEachUnit(bytes, textBytes, encoding, codePage, [&](char16_t) { ++n; });
    return n;
  }
  // UTF-8, counted as ForEachUnit emits, with ASCII taken 16 bytes at a time:
  // one unit a byte except CR.
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < textBytes) {
#if defined(__SSE2__)
    while (i + 16 <= textBytes) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      if (_mm_movemask_epi8(v) != 0) break;
      const unsigned crs =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D))));
      n += 16 - static_cast<std::size_t>(__builtin_popcount(crs));
      i += 16;
    }
    if (i >= textBytes) break;
#endif
    if (bytes[i] < 0x80) {
      n += bytes[i] != kCr;
      ++i;
      continue;
    }
    const platform::Utf8Step step = DecodeUtf8(bytes + i, textBytes - i);
    if (step.kind != Utf8Kind::valid) {
      ++n;  // one U+FFFD
      ++i;
      continue;
    }
    // A sequence of two bytes or more is never CR (overlong forms are invalid).
    n += platform::Utf16Units(step.codePoint);
    i += step.length;
  }
  return n;
}

}  // namespace orvela::textfile
