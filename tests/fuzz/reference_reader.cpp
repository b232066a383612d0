#include "tests/fuzz/reference_reader.h"

#include <algorithm>

namespace orvela::fuzz {

namespace {

// Strict UTF-8: the lead byte fixes the length and the range of the second
// byte (which rules out overlong forms, surrogates and values above
// U+10FFFF); later bytes are 80..BF.
struct LeadRule {
  std::size_t length;  // 0: the byte starts no character
  std::uint8_t secondLo, secondHi;
};

LeadRule RuleFor(std::uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// How many of the n bytes at p agree with a sequence that p[0] starts.
std::size_t AgreeingBytes(const std::uint8_t* p, std::size_t n, const LeadRule& rule) {
  std::size_t k = 1;
  for (; k < n && k < rule.length; ++k) {
    std::uint8_t lo = k == 1 ? rule.secondLo : 0x80, hi = k == 1 ? rule.secondHi : 0xBF;
    if (p[k] < lo || p[k] > hi) break;
  }
  return k;
}

// The character at p when all its bytes are among the n: its length, else 0.
std::size_t WholeCharacter(const std::uint8_t* p, std::size_t n, char32_t& cp) {
  LeadRule rule = RuleFor(p[0]);
  if (rule.length == 0 || rule.length > n || AgreeingBytes(p, n, rule) < rule.length) return 0;
  static const std::uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  cp = p[0] & kLeadMask[rule.length];
  for (std::size_t k = 1; k < rule.length; ++k) cp = (cp << 6) | (p[k] & 0x3F);
  return rule.length;
}

// The bytes at the end of p[0, n) that begin a character the end cuts off.
std::size_t CutOffTail(const std::uint8_t* p, std::size_t n) {
  for (std::size_t tail = 1; tail <= 3 && tail <= n; ++tail) {
    const std::uint8_t* s = p + n - tail;
    LeadRule rule = RuleFor(s[0]);
    if (rule.length > tail && AgreeingBytes(s, tail, rule) == tail) return tail;
  }
  return 0;
}

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp == 0x0D) return;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
    return;
  }
  cp -= 0x10000;
  out += static_cast<char16_t>(0xD800 | (cp >> 10));
  out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
}

// UTF-8 text of n bytes, each byte that forms no character as U+FFFD, CRs dropped.
std::u16string DecodeUtf8Text(const std::uint8_t* p, std::size_t n) {
  std::u16string out;
  for (std::size_t i = 0; i < n;) {
    char32_t cp = 0;
    std::size_t len = WholeCharacter(p + i, n - i, cp);
    if (len == 0) {
      out += u'\xFFFD';
      ++i;
    } else {
      AppendCodePoint(out, cp);
      i += len;
    }
  }
  return out;
}

}  // namespace

ReferenceReader::ReferenceReader(std::vector<std::uint8_t> bytes,
                                 const platform::CodePage& codePage)
    : m_bytes(std::move(bytes)), m_codePage(codePage) {
  const bool two = m_bytes.size() >= 2;
  if (!two || (m_bytes[0] == 0xFF && m_bytes[1] == 0xFE) || m_bytes[0] == 0 || m_bytes[1] == 0)
    m_encoding = Encoding::utf16le;
  else
    m_encoding = codePage.IsUtf8() ? Encoding::utf8 : Encoding::singleByte;
  if (two && m_bytes[0] == 0xFF && m_bytes[1] == 0xFE) m_pos = 2;
}

bool ReferenceReader::readLinePiece(std::uint32_t n, bool& ended) {
  if (n == 0) return false;
  const std::size_t cs = charSize();
  const std::uint64_t start = m_pos;
  ended = false;
  m_chunk = std::max<std::size_t>(m_chunk, std::size_t{n} * cs);
  const std::size_t ask = std::size_t{n - 1} * cs;
  const std::size_t left = start < m_bytes.size() ? m_bytes.size() - start : 0;
  const std::size_t got = std::min(ask, left);
  if (got == 0) return false;
  if (m_encoding == Encoding::utf8) return utf8Piece(start, got, got < ask, n, ended);

  // The characters up to the first LF, NULs among them; an LF ends the line
  // and only the bytes up to it are consumed, else all that were read.
  const std::uint8_t* p = m_bytes.data() + start;
  m_piece.clear();
  m_pos = start + got;
  for (std::size_t k = 0; k < got / cs; ++k) {
    char16_t c = cs == 2 ? static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8))
                         : m_codePage.ToUnicode(p[k]);
    if (c == u'\n') {
      m_pos = start + (k + 1) * cs;
      ended = true;
      break;
    }
    if (c != u'\r') m_piece += c;
  }
  return true;
}

bool ReferenceReader::utf8Piece(std::uint64_t start, std::size_t got, bool atEnd, std::uint32_t n,
                                bool& ended) {
  const std::uint8_t* p = m_bytes.data() + start;
  const std::size_t usable = got - (atEnd ? 0 : CutOffTail(p, got));
  if (usable == 0) {
    // Only the start of one character arrived: the piece is that character
    // with all its bytes, if it fits the capacity; else nothing is read.
    const std::size_t left = m_bytes.size() - start;
    const std::size_t whole = std::min(RuleFor(p[0]).length, left);
    char32_t cp = 0;
    std::size_t len = WholeCharacter(p, whole, cp);
    if (len == 0) {
      cp = 0xFFFD;
      len = 1;
    }
    std::u16string text;
    AppendCodePoint(text, cp);
    if (text.size() > n - 1) return false;
    m_pos = start + len;
    m_piece = text;
    return true;
  }
  std::size_t j = 0;
  while (j < usable && p[j] != 0x0A) ++j;
  if (j < usable && p[j] == 0x0A) {
    m_pos = start + j + 1;
    ended = true;
  } else {
    m_pos = start + usable;
  }
  m_piece = DecodeUtf8Text(p, j);
  return true;
}

std::optional<std::u16string> ReferenceReader::readString(std::uint32_t nMax) {
  if (nMax == 0) return std::nullopt;
  std::u16string line;
  std::uint32_t remaining = nMax;
  for (;;) {
    bool ended = false;
    std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, m_chunk));
    if (!readLinePiece(ask, ended)) {
      if (remaining == nMax) return std::nullopt;
      return line;
    }
    line += m_piece;
    remaining -= static_cast<std::uint32_t>(m_piece.size());
    if (ended) return line;
  }
}

std::optional<std::u16string> ReferenceReader::readWholeLine() {
  std::u16string line;
  for (;;) {
    bool ended = false;
    if (!readLinePiece(static_cast<std::uint32_t>(m_chunk / charSize()), ended)) break;
    line += m_piece;
    if (ended) return line;
  }
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace orvela::fuzz
