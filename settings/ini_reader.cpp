#include "settings/ini_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <string>

#include "framework/string.h"
#include "platform/wide_char.h"
#include "textfile/tsm_stdio_file.h"

namespace {

constexpr DWORD kLineCapacity = 1024;    // logical lines of at most 1023 characters
constexpr int kMaxSectionLength = 250;   // the header text then fits its 256 characters
constexpr int kMaxDigits = 15;
constexpr ULONGLONG kMaxSettingsBytes = 1024 * 1024;

std::size_t Length(LPCTSTR s) { return std::char_traits<char16_t>::length(s); }

// Reads one logical line into line. FALSE at the end of the file.
BOOL ReadLogicalLine(CTSMStdioFile& file, char16_t (&line)[kLineCapacity]) {
  line[0] = 0;
  std::size_t length = 0;
  DWORD remaining = kLineCapacity;
  for (;;) {
    DWORD ask = static_cast<DWORD>(std::min<long long>(remaining, file.m_chunk.GetSize()));
    BOOL ended = FALSE;
    if (!file.ReadLinePiece(ask, ended)) return remaining != kLineCapacity ? TRUE : FALSE;
    const std::size_t n = static_cast<std::size_t>(file.m_strPiece.GetLength());
    std::copy_n(file.m_strPiece.GetString(), n, line + length);
    length += n;
    line[length] = 0;
    remaining -= static_cast<DWORD>(n);
    if (ended) return TRUE;
  }
}

// Whether the open file is too large to be a settings file. Every look-up
// scans the file from its start, so a huge one would hold up the start for
// minutes; it is not read at all, and the user is told once why.
bool TooLargeToRead(CTSMStdioFile& file, LPCTSTR lpszPath) {
  ULONGLONG length = 0;
  try {
    length = file.GetLength();
  } catch (const CFileException&) {
    return false;  // the reads will tell
  }
  if (length <= kMaxSettingsBytes) return false;
  static std::set<std::u16string> told;
  if (told.insert(std::u16string(lpszPath)).second)
    std::fprintf(stderr,
                 "orvela: the settings file %s is not read: it holds %llu bytes, more than %llu; "
                 "every setting has its default\n",
                 CString(lpszPath).ToUtf8().c_str(), static_cast<unsigned long long>(length),
                 static_cast<unsigned long long>(kMaxSettingsBytes));
  return true;
}

// Opens the file and finds the key in the section. On success the line holds
// the trimmed key line, and value points just after its last "=". A file
// whose read fails gives no key: the look-up takes the default.
BOOL FindKey(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszPath, CTSMStdioFile& file,
             char16_t (&line)[kLineCapacity], const char16_t*& value) {
  if (!lpszSection || Length(lpszSection) > kMaxSectionLength) return FALSE;
  if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite, nullptr)) return FALSE;
  if (TooLargeToRead(file, lpszPath)) return FALSE;
  CString header = CString(u"[") + CString(lpszSection) + CString(u"]");

  for (;;) {  // the section
    if (!ReadLogicalLine(file, line)) return FALSE;
    TrimWhiteSpace(line);
    if (header.CompareNoCase(line) == 0) break;
  }
  for (;;) {  // the key, before the next header
    if (!ReadLogicalLine(file, line)) return FALSE;
    TrimWhiteSpace(line);
    if (line[0] == u'[') return FALSE;
    if (line[0] == 0 || line[0] == u';') continue;
    char16_t* equals = nullptr;
    for (char16_t* p = line; *p; ++p)
      if (*p == u'=') equals = p;
    if (!equals) continue;
    *equals = 0;
    TrimWhiteSpace(line);
    if (CString(lpszKey).CompareNoCase(line) != 0) continue;
    value = equals + 1;
    return file.ReadFailed() ? FALSE : TRUE;
  }
}

}  // namespace

void TrimWhiteSpace(LPTSTR lpsz) {
  if (!lpsz || !*lpsz) return;
  using orvela::platform::IsWideSpace;
  std::size_t lead = 0;
  while (lpsz[lead] && IsWideSpace(lpsz[lead])) ++lead;
  std::size_t length = Length(lpsz);
  if (lead > 0) {
    std::copy(lpsz + lead, lpsz + length + 1, lpsz);
    length -= lead;
  }
  while (length > 0 && IsWideSpace(lpsz[length - 1])) --length;
  lpsz[length] = 0;
}

int ReadIniInt(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault, LPCTSTR lpszPath) {
  CTSMStdioFile file;
  char16_t line[kLineCapacity];
  const char16_t* value = nullptr;
  if (!FindKey(lpszSection, lpszKey, lpszPath, file, line, value)) return nDefault;
  if (*value == 0) return nDefault;
  char16_t digits[kMaxDigits + 1];
  int n = 0;
  while (n < kMaxDigits && value[n] >= u'0' && value[n] <= u'9') {
    digits[n] = value[n];
    ++n;
  }
  digits[n] = 0;
  return orvela::platform::WideToInt(digits);
}

DWORD ReadIniString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault, LPTSTR lpszBuffer,
                    DWORD nSize, LPCTSTR lpszPath) {
  if (nSize == 0) return 0;  // no room even for the terminator
  // The default first, cut to the buffer and padded with terminators.
  const DWORD last = nSize - 1;
  DWORD i = 0;
  for (; i < last && lpszDefault[i]; ++i) lpszBuffer[i] = lpszDefault[i];
  for (; i < last; ++i) lpszBuffer[i] = 0;
  lpszBuffer[last] = 0;

  CTSMStdioFile file;
  char16_t line[kLineCapacity];
  const char16_t* value = nullptr;
  if (!FindKey(lpszSection, lpszKey, lpszPath, file, line, value))
    return static_cast<DWORD>(Length(lpszBuffer));
  DWORD n = 0;
  for (; n < last && value[n] && value[n] != u';'; ++n) lpszBuffer[n] = value[n];
  lpszBuffer[n] = 0;
  TrimWhiteSpace(lpszBuffer);
  return static_cast<DWORD>(Length(lpszBuffer));
}
