// CString: the framework's UTF-16 string. Storage failures raise
// CMemoryException, like every other framework container.
#pragma once
#include <string>
#include <string_view>

#include "framework/afx_types.h"
#include "framework/exception.h"

class CString {
 public:
  using Storage = std::basic_string<char16_t, std::char_traits<char16_t>, AfxAllocator<char16_t>>;

  CString() = default;
  CString(const char16_t* s) : m_s(s ? s : u"") {}
  CString(const char16_t* s, int n) : m_s(s, static_cast<std::size_t>(n < 0 ? 0 : n)) {}
  CString(std::u16string_view s) : m_s(s.data(), s.size()) {}
  CString(char16_t ch, int repeat = 1) : m_s(static_cast<std::size_t>(repeat < 0 ? 0 : repeat), ch) {}

  int GetLength() const { return static_cast<int>(m_s.size()); }
  BOOL IsEmpty() const { return m_s.empty() ? TRUE : FALSE; }
  void Empty() { m_s.clear(); }

  char16_t GetAt(int i) const { return m_s[static_cast<std::size_t>(i)]; }
  char16_t operator[](int i) const { return GetAt(i); }
  void SetAt(int i, char16_t ch) { m_s[static_cast<std::size_t>(i)] = ch; }
  operator LPCTSTR() const { return m_s.c_str(); }
  LPCTSTR GetString() const { return m_s.c_str(); }
  std::u16string_view view() const { return {m_s.data(), m_s.size()}; }

  CString& operator=(const char16_t* s) { m_s = s ? s : u""; return *this; }
  CString& operator=(std::u16string_view s) { m_s.assign(s.data(), s.size()); return *this; }
  CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
  CString& operator+=(const char16_t* s) { if (s) m_s += s; return *this; }
  CString& operator+=(char16_t ch) { m_s += ch; return *this; }
  void Append(const char16_t* s, int n) { m_s.append(s, static_cast<std::size_t>(n)); }
  void AppendChar(char16_t ch, int repeat = 1) { m_s.append(static_cast<std::size_t>(repeat), ch); }
  friend CString operator+(CString a, const CString& b) { a += b; return a; }

  bool operator==(const CString& o) const { return m_s == o.m_s; }
  bool operator==(const char16_t* o) const { return m_s == (o ? o : u""); }
  int Compare(const char16_t* s) const;
  // Letter case ignored (simple per-unit case folding of the BMP).
  int CompareNoCase(const char16_t* s) const;

  int Find(char16_t ch, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int ReverseFind(char16_t ch) const;
  CString Left(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int n) const;
  CString Right(int n) const;
  int Remove(char16_t ch);
  CString& MakeLower();
  CString& MakeUpper();
  void Truncate(int n);

  // Direct buffer access, as the classic string offers it: GetBuffer grows the
  // buffer to at least n characters; ReleaseBuffer sets the length (-1: up to
  // the first NUL).
  char16_t* GetBuffer(int n);
  void ReleaseBuffer(int newLength = -1);
  void Preallocate(int n) { m_s.reserve(static_cast<std::size_t>(n < 0 ? 0 : n)); }

  // Conversions at the edge of the program (file names, output).
  static CString FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

 private:
  Storage m_s;
};

char16_t AfxToLower(char16_t ch);
char16_t AfxToUpper(char16_t ch);
