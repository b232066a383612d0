/*
 * Passes a row's section, key and default to the INI reader, so callers need not repeat them.
 */
#include "settings/settings_table.h"

#include "settings/ini_reader.h"

std::span<const SettingRow> SettingRows() { return kSettingRows; }

int ReadSetting(const SettingRow& row, LPCTSTR lpszPath) { return ReadSetting(row, row.intDefault, lpszPath); }

int ReadSetting(const SettingRow& row, int nDefault, LPCTSTR lpszPath) {
  return ReadIniInt(row.section, row.key, nDefault, lpszPath);
}

// A kInt row has capacity 0, so this returns 0 and leaves the buffer untouched.
DWORD ReadSetting(const SettingRow& row, LPTSTR lpszBuffer, LPCTSTR lpszPath) {
  return ReadIniString(row.section, row.key, row.textDefault, lpszBuffer, row.capacity, lpszPath);
}
