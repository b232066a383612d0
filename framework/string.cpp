/*
 * Compares, searches, slices and edits UTF-16 text one 16-bit unit at a time, so a surrogate pair
 * counts as two in lengths and positions. Slices clamp their arguments and return copies, and a
 * failed search gives -1. Null text is read as empty text when comparing or searching. AfxToLower
 * and AfxToUpper carry the case rules for CompareNoCase and the in-place conversions.
 */
#include "framework/string.h"

#include <cwctype>

#include "platform/text_codec.h"

// ASCII is mapped by arithmetic (u'A', 65, becomes 97), whatever the C locale; towlower follows
// the locale. Surrogate halves pass unchanged, since neither is a character alone.
char16_t AfxToLower(char16_t ch) {
  if (ch < 0x80) return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  return static_cast<char16_t>(std::towlower(static_cast<wint_t>(ch)));
}

char16_t AfxToUpper(char16_t ch) {
  if (ch < 0x80) return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  return static_cast<char16_t>(std::towupper(static_cast<wint_t>(ch)));
}

int CString::Compare(const char16_t* s) const {
  int c = m_s.compare(s ? s : u"");
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char16_t* s) const {
  if (!s) s = u"";
  std::size_t i = 0;
  for (;; ++i) {
    char16_t a = i < m_s.size() ? AfxToLower(m_s[i]) : 0;
    char16_t b = AfxToLower(s[i]);
    // The text that ends first is the smaller: "ab" against "ABC" matches twice, then gives -1 at
    // i = 2.
    if (i >= m_s.size() || s[i] == 0) {
      if (i >= m_s.size() && s[i] == 0) return 0;
      return i >= m_s.size() ? -1 : 1;
    }
    if (a != b) return a < b ? -1 : 1;
  }
}

int CString::Find(char16_t ch, int start) const {
  if (start < 0) start = 0;
  auto p = m_s.find(ch, static_cast<std::size_t>(start));
  return p == Storage::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char16_t* sub, int start) const {
  if (start < 0) start = 0;
  auto p = m_s.find(sub ? sub : u"", static_cast<std::size_t>(start));
  return p == Storage::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char16_t ch) const {
  auto p = m_s.rfind(ch);
  return p == Storage::npos ? -1 : static_cast<int>(p);
}

CString CString::Left(int n) const {
  if (n < 0) n = 0;
  return CString(m_s.data(), n > GetLength() ? GetLength() : n);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int n) const {
  if (first < 0) first = 0;
  // Clamping first before n keeps GetLength() - first from going negative. With length 5, Mid(3,
  // 10) cuts n to 2.
  if (first > GetLength()) first = GetLength();
  if (n < 0) n = 0;
  if (n > GetLength() - first) n = GetLength() - first;
  return CString(m_s.data() + first, n);
}

CString CString::Right(int n) const {
  if (n < 0) n = 0;
  if (n > GetLength()) n = GetLength();
  return CString(m_s.data() + (GetLength() - n), n);
}

int CString::Remove(char16_t ch) {
  auto old = m_s.size();
  std::erase(m_s, ch);
  return static_cast<int>(old - m_s.size());
}

CString& CString::MakeLower() {
  for (auto& c : m_s) c = AfxToLower(c);
  return *this;
}

CString& CString::MakeUpper() {
  for (auto& c : m_s) c = AfxToUpper(c);
  return *this;
}

void CString::Truncate(int n) {
  if (n >= 0 && n < GetLength()) m_s.resize(static_cast<std::size_t>(n));
}

char16_t* CString::GetBuffer(int n) {
  // Growth adds zero units, and GetLength() counts them until ReleaseBuffer cuts the text back.
  if (n > GetLength()) m_s.resize(static_cast<std::size_t>(n));
  return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    auto p = m_s.find(u'\0');
    // A buffer filled without a NUL keeps its whole length.
    if (p != Storage::npos) m_s.resize(p);
  } else if (static_cast<std::size_t>(newLength) <= m_s.size()) {
    m_s.resize(static_cast<std::size_t>(newLength));
  }
}

CString CString::FromUtf8(std::string_view utf8) {
  std::u16string s = orvela::platform::Utf8ToUtf16Escaped(utf8);
  return CString(std::u16string_view(s));
}

std::string CString::ToUtf8() const {
  return orvela::platform::Utf16ToUtf8Escaped(view());
}
