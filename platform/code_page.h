// The system's 8-bit code page: the character set of the user's locale, or the
// one named by ORVELA_CHARSET. A single-byte set converts one byte per
// character through a table built once; UTF-8 (also chosen for the C and POSIX
// locales and for every other multi-byte set) is decoded strictly, each byte
// that forms no character becoming one U+FFFD.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvela::platform {

class CodePage {
 public:
  static CodePage Utf8();
  // The code page for a character-set name, or nothing when the system's
  // converter does not know the name.
  static std::optional<CodePage> ForCharset(const std::string& charset);

  bool IsUtf8() const { return m_utf8; }
  // "UTF-8", or the single-byte set's name as it was given.
  const std::string& Name() const { return m_name; }

  // Single-byte sets only: the character of a byte (U+FFFD when the set
  // leaves the byte undefined).
  char16_t ToUnicode(unsigned char byte) const { return m_toUnicode[byte]; }
  const std::array<char16_t, 256>& Table() const { return m_toUnicode; }
  // True when LF is the byte 0A and no other byte: text can then be searched
  // for line ends byte by byte. Always true for UTF-8.
  bool LfIsAscii() const { return m_lfIsAscii; }
  // True when CR is the byte 0D and no other byte, so CRs too can be found
  // byte by byte. Always true for UTF-8.
  bool CrIsAscii() const { return m_crIsAscii; }

  // Text to bytes. Single-byte sets give one byte per UTF-16 unit, "?" for a
  // character the set lacks; UTF-8 encodes, a lone surrogate as U+FFFD.
  std::string FromUnicode(std::u16string_view text) const;

 private:
  CodePage() = default;

  std::string m_name;
  bool m_utf8 = true;
  std::array<char16_t, 256> m_toUnicode{};
  std::unordered_map<char16_t, unsigned char> m_fromUnicode;
  unsigned char m_unknownByte = '?';
  bool m_lfIsAscii = true;
  bool m_crIsAscii = true;
};

// The code page that 8-bit text files are read and written in.
const CodePage& SystemCodePage();
void SetSystemCodePage(const CodePage& codePage);

struct CodePageSetup {
  std::string charset;   // the name that was looked at
  std::string rejected;  // an ORVELA_CHARSET value the converter does not know
};

// Chooses the system code page from ORVELA_CHARSET, else from the character
// set of LC_CTYPE (nl_langinfo(CODESET)). Call it once at start, after the
// program has adopted the user's locale with setlocale(LC_CTYPE, "").
CodePageSetup InitSystemCodePage();

}  // namespace orvela::platform
