/*
 * Converts between 8-bit text and UTF-16 and keeps the one code page that the program shares.
 * ForCharset probes all 256 bytes through iconv to build a table and its reverse, and falls back
 * to UTF-8 at the first byte that cannot stand alone. InitSystemCodePage picks a name from the
 * environment or the locale and installs the result, which SystemCodePage then hands out.
 */
#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/utf8.h"

namespace orvela::platform {

namespace {

// "utf-8", "UTF8" and "utf_8" name the same set.
std::string Normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    // Upper-cases a to z by arithmetic, so the result does not depend on the locale.
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return out;
}

// UTF-8 itself, and plain ASCII (the C and POSIX locales), which UTF-8 extends.
bool MeansUtf8(std::string_view name) {
  std::string n = Normalised(name);
  // The third name is ANSI_X3.4-1968 once normalised, which glibc reports for the C locale.
  return n == "UTF8" || n == "ANSIX3.41968" || n == "ASCII" || n == "USASCII" || n == "646";
}

enum class ByteResult { character, undefined, multiByte };

// Converts one byte on its own. A byte that needs more input (or yields no
// character, as a shift byte of a stateful set) shows a multi-byte set.
ByteResult ConvertByte(iconv_t cd, unsigned char byte, char16_t& ch) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  char in = static_cast<char>(byte);
  char* inp = &in;
  std::size_t inLeft = 1;
  unsigned char out[16];
  char* outp = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
    // EINVAL means an incomplete sequence, so the byte is the start of a longer one; other errors
    // leave just this byte undefined.
    if (errno == EINVAL) return ByteResult::multiByte;
    return ByteResult::undefined;
  }
  std::size_t produced = sizeof out - outLeft;
  if (produced == 0) return ByteResult::multiByte;
  if (produced != 2) return ByteResult::undefined;  // more than one unit
  // The output is little-endian: bytes AC 20 give U+20AC.
  ch = static_cast<char16_t>(out[0] | (out[1] << 8));
  if (ch >= 0xD800 && ch <= 0xDFFF) return ByteResult::undefined;
  return ByteResult::character;
}

CodePage& Current() {
  // Built on first use, so callers before InitSystemCodePage get UTF-8.
  static CodePage page = CodePage::Utf8();
  return page;
}

}  // namespace

CodePage CodePage::Utf8() {
  CodePage cp;
  cp.m_name = "UTF-8";
  cp.m_utf8 = true;
  return cp;
}

std::optional<CodePage> CodePage::ForCharset(const std::string& charset) {
  if (MeansUtf8(charset)) return Utf8();
  // Naming the byte order keeps iconv from writing a byte order mark, which would upset the
  // two-byte check.
  iconv_t cd = iconv_open("UTF-16LE", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  CodePage cp;
  cp.m_name = charset;
  cp.m_utf8 = false;
  for (int b = 0; b < 256; ++b) {
    char16_t ch = 0xFFFD;
    ByteResult r = ConvertByte(cd, static_cast<unsigned char>(b), ch);
    if (r == ByteResult::multiByte) {
      iconv_close(cd);
      return Utf8();
    }
    cp.m_toUnicode[b] = r == ByteResult::character ? ch : char16_t{0xFFFD};
  }
  iconv_close(cd);
  for (int b = 0; b < 256; ++b) {
    char16_t u = cp.m_toUnicode[b];
    // Fails both when 0A is something else and when another byte is LF: a set with LF at 25 is
    // caught at either byte.
    if ((u == 0x000A) != (b == 0x0A)) cp.m_lfIsAscii = false;
    if ((u == 0x000D) != (b == 0x0D)) cp.m_crIsAscii = false;
  }
  for (int b = 255; b >= 0; --b) {  // the lowest byte wins where two share a character
    // Undefined bytes stay out of the reverse table, so U+FFFD in text becomes the unknown byte.
    if (cp.m_toUnicode[b] != 0xFFFD) cp.m_fromUnicode[cp.m_toUnicode[b]] = static_cast<unsigned char>(b);
  }
  if (auto q = cp.m_fromUnicode.find(u'?'); q != cp.m_fromUnicode.end()) cp.m_unknownByte = q->second;
  return cp;
}

std::string CodePage::FromUnicode(std::u16string_view text) const {
  std::string out;
  if (m_utf8) {
    AppendUtf8(out, text);
    return out;
  }
  out.reserve(text.size());
  // Works per UTF-16 unit, so a surrogate pair gives two unknown bytes.
  for (char16_t c : text) {
    auto q = m_fromUnicode.find(c);
    out += static_cast<char>(q == m_fromUnicode.end() ? m_unknownByte : q->second);
  }
  return out;
}

const CodePage& SystemCodePage() { return Current(); }

// Assigns in place, so references from SystemCodePage stay valid but show the new page.
void SetSystemCodePage(const CodePage& codePage) { Current() = codePage; }

CodePageSetup InitSystemCodePage() {
  CodePageSetup setup;
  const char* over = std::getenv("ORVELA_CHARSET");
  if (over && *over) {
    if (auto cp = CodePage::ForCharset(over)) {
      setup.charset = over;
      SetSystemCodePage(*cp);
      return setup;
    }
    // An unknown name is only recorded; the locale then decides as if the variable were unset.
    setup.rejected = over;
  }
  // A null argument only queries the locale and changes nothing.
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  const char* codeset = nl_langinfo(CODESET);
  bool plain = !locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
  setup.charset = codeset ? codeset : "";
  if (plain || !codeset) {
    SetSystemCodePage(CodePage::Utf8());
  } else {
    // A locale set that iconv does not know becomes UTF-8, while setup.charset still holds its
    // name.
    SetSystemCodePage(CodePage::ForCharset(codeset).value_or(CodePage::Utf8()));
  }
  return setup;
}

}  // namespace orvela::platform
