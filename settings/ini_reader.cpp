#include "settings/ini_reader.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/string.h"
#include "platform/file_service.h"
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

// Finds the key in the section, the lines coming from next(line), which
// gives FALSE at their end. On success the line holds the trimmed key line,
// and value points just after its last "=".
template <class NextLine>
BOOL FindKeyIn(LPCTSTR lpszSection, LPCTSTR lpszKey, NextLine next, char16_t (&line)[kLineCapacity],
               char16_t*& value) {
  CString header = CString(u"[") + CString(lpszSection) + CString(u"]");
  for (;;) {  // the section
    if (!next(line)) return FALSE;
    TrimWhiteSpace(line);
    if (header.CompareNoCase(line) == 0) break;
  }
  for (;;) {  // the key, before the next header
    if (!next(line)) return FALSE;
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
    return TRUE;
  }
}

// The logical lines of settings files read to their end without a failure,
// kept while each stays as it was when read: a start makes a few dozen
// look-ups, and each one opened, read and closed the file. They are used
// only for a file whose last change came well before it was read: a change
// within the same tick of the file system's clock, to the same length, would
// not change its version.
struct KeptLines {
  orvela::platform::FileVersion version;
  std::int64_t readAtNs = 0;  // the time of day it was read
  std::vector<std::u16string> lines;
};
constexpr std::int64_t kSettledNs = 2'000'000'000;

std::int64_t TimeOfDayNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Settled(const KeptLines& kept) {
  return kept.version.modifiedNs < kept.readAtNs - kSettledNs && kept.version.changedNs < kept.readAtNs - kSettledNs;
}

std::mutex g_keptMutex;
std::map<std::u16string, KeptLines>& Kept() {
  static auto* kept = new std::map<std::u16string, KeptLines>;
  return *kept;
}

// The file's logical lines, read now or kept from before (got); none when
// it is no regular file, cannot be opened or is too large; readAsItGoes
// when it failed or changed while it was read, so that the look-up reads it
// for itself.
enum class Lines { got, none, readAsItGoes };
Lines LinesOf(LPCTSTR lpszPath, std::vector<std::u16string>& lines) {
  orvela::platform::FileVersion now;
  if (!orvela::platform::VersionOfFile(CString(lpszPath).ToUtf8(), now)) return Lines::none;
  {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    const auto kept = Kept().find(lpszPath);
    if (kept != Kept().end() && kept->second.version == now && Settled(kept->second)) {
      lines = kept->second.lines;
      return Lines::got;
    }
  }
  CTSMStdioFile file;
  if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite, nullptr)) return Lines::none;
  if (TooLargeToRead(file, lpszPath)) return Lines::none;
  orvela::platform::FileVersion before, after;
  if (!orvela::platform::VersionOfOpenFile(static_cast<int>(file.m_hFile), before)) return Lines::readAsItGoes;
  const std::int64_t readAt = TimeOfDayNs();
  char16_t line[kLineCapacity];
  lines.clear();
  while (ReadLogicalLine(file, line)) lines.emplace_back(line);
  if (file.ReadFailed() || !orvela::platform::VersionOfOpenFile(static_cast<int>(file.m_hFile), after) ||
      !(after == before))
    return Lines::readAsItGoes;
  std::lock_guard<std::mutex> lock(g_keptMutex);
  Kept()[lpszPath] = KeptLines{after, readAt, lines};
  return Lines::got;
}

// Finds the key in the section of the file. A file whose read fails gives
// no key: the look-up takes the default.
BOOL FindKey(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszPath, char16_t (&line)[kLineCapacity],
             char16_t*& value) {
  if (!lpszSection || Length(lpszSection) > kMaxSectionLength) return FALSE;
  std::vector<std::u16string> lines;
  const Lines got = LinesOf(lpszPath, lines);
  if (got == Lines::none) return FALSE;
  if (got == Lines::got) {
    std::size_t at = 0;
    auto next = [&](char16_t (&out)[kLineCapacity]) {
      if (at == lines.size()) return FALSE;
      const std::u16string& l = lines[at++];
      std::copy(l.begin(), l.end(), out);
      out[l.size()] = 0;
      return TRUE;
    };
    return FindKeyIn(lpszSection, lpszKey, next, line, value);
  }
  // Read as it goes: a failure before the key is found gives no key.
  CTSMStdioFile file;
  if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite, nullptr)) return FALSE;
  if (TooLargeToRead(file, lpszPath)) return FALSE;
  auto next = [&](char16_t (&out)[kLineCapacity]) { return ReadLogicalLine(file, out); };
  return FindKeyIn(lpszSection, lpszKey, next, line, value) && !file.ReadFailed() ? TRUE : FALSE;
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
  char16_t line[kLineCapacity];
  char16_t* value = nullptr;
  if (!FindKey(lpszSection, lpszKey, lpszPath, line, value)) return nDefault;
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

  char16_t line[kLineCapacity];
  char16_t* value = nullptr;
  if (!FindKey(lpszSection, lpszKey, lpszPath, line, value))
    return static_cast<DWORD>(Length(lpszBuffer));
  DWORD n = 0;
  for (; n < last && value[n] && value[n] != u';'; ++n) lpszBuffer[n] = value[n];
  lpszBuffer[n] = 0;
  TrimWhiteSpace(lpszBuffer);
  return static_cast<DWORD>(Length(lpszBuffer));
}
