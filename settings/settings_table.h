// Every setting the viewer reads, in one table: its section and key, how it
// is read, its default and what it means. The code that needs a value reads
// it through its row, when it needs it (each read still opens, scans and
// closes the file); --help, the README and the tests list the same rows.
//
// Adding a setting is adding its row here (and its entry to the manual page
// dist/orvela.1 and the shipped dist/Orvela.INI, which the install tests keep
// in step with this table) and reading it where it is needed:
//   ReadSetting(Setting(u"View", u"LineNumbers"), path)
// Setting() looks the row up while compiling, so a key that has no row does
// not build.
#pragma once
#include <span>
#include <string_view>

#include "framework/afx_types.h"

enum class SettingType {
  kInt,     // ReadIniInt: the digits after "="
  kString,  // ReadIniString into a buffer of `capacity` characters, ";" ends it
};

struct SettingRow {
  const char16_t* section;
  const char16_t* key;
  SettingType type;
  int intDefault;                // kInt
  const char16_t* textDefault;   // kString
  DWORD capacity;                // kString: the buffer, terminator included
  std::string_view shownDefault;  // the default as the documentation says it
  std::string_view meaning;
};

inline constexpr SettingRow kSettingRows[] = {
    // section, key, type, int default, text default, capacity, shown default, meaning
    {u"Tab", u"NumSpaces", SettingType::kInt, 4, nullptr, 0, "4", "tab width"},
    {u"Window", u"Titlebar", SettingType::kInt, 0, nullptr, 0, "0", "not 0: a title bar"},
    {u"Font", u"nSize", SettingType::kInt, 12, nullptr, 0, "12", "character height"},
    {u"Font", u"nWeight", SettingType::kInt, 500, nullptr, 0, "500", "weight (400 normal, 700 bold)"},
    {u"Font", u"FaceName", SettingType::kString, 0, u"Courier New", 128, "Courier New", "font face"},
    {u"ScreenPosition", u"x", SettingType::kInt, 100, nullptr, 0, "100", "frame's left edge"},
    {u"ScreenPosition", u"y", SettingType::kInt, 100, nullptr, 0, "100", "frame's top edge"},
    {u"ScreenPosition", u"Width", SettingType::kInt, 400, nullptr, 0, "400", "frame width, decorations included"},
    {u"ScreenPosition", u"Height", SettingType::kInt, 250, nullptr, 0, "250", "frame height, decorations included"},
    {u"Alloc", u"MaxNumLines", SettingType::kString, 0, u"64000", 32, "64000", "how many lines are indexed at most"},
    // The frame's place once the view has moved it; the default is where it is.
    {u"Window", u"PosX", SettingType::kInt, 0, nullptr, 0, "the frame's place", "left edge, applied last"},
    {u"Window", u"PosY", SettingType::kInt, 0, nullptr, 0, "the frame's place", "top edge, applied last"},
    {u"Desktop", u"HideTaskBar", SettingType::kInt, 1, nullptr, 0, "1", "not 0: the window stays on top"},
    // Where one is in the file and how the file is followed; off by default.
    {u"View", u"StatusLine", SettingType::kInt, 0, nullptr, 0, "0", "not 0: a status line at the bottom"},
    {u"View", u"LineNumbers", SettingType::kInt, 0, nullptr, 0, "0", "not 0: line numbers before the text (#)"},
    {u"View", u"Follow", SettingType::kInt, 0, nullptr, 0, "0", "not 0: follow the end of a growing file (F)"},
    // Standard input ("-") and compressed files, read through a spool.
    {u"Input", u"Decompress", SettingType::kInt, 1, nullptr, 0, "1", "0: compressed files are shown as they are"},
    {u"Input", u"MaxSpoolMB", SettingType::kInt, 0, nullptr, 0, "0",
     "more than 0: input read through the spool stops after this many MiB (0: no limit but the disk's)"},
    // How many threads measure a file's lines (ORVELA_INDEX_THREADS, when set, wins).
    {u"Index", u"Threads", SettingType::kInt, 0, nullptr, 0, "0",
     "threads that index a file: 0 one per processor (at most 16), 1 the viewer's alone"},
};

std::span<const SettingRow> SettingRows();

namespace settings_detail {
constexpr bool Same(const char16_t* a, std::u16string_view b) { return std::u16string_view(a) == b; }
// Not a constant expression: reached only for a key without a row.
inline const SettingRow& SettingHasNoRowInTheTable() { return kSettingRows[0]; }
}  // namespace settings_detail

// The row of a setting, found while compiling.
consteval const SettingRow& Setting(std::u16string_view section, std::u16string_view key) {
  for (const SettingRow& row : kSettingRows) {
    if (settings_detail::Same(row.section, section) && settings_detail::Same(row.key, key)) return row;
  }
  return settings_detail::SettingHasNoRowInTheTable();  // a key without a row does not compile
}

// A number setting with its row's default.
int ReadSetting(const SettingRow& row, LPCTSTR lpszPath);
// A number setting whose default is known only at run time.
int ReadSetting(const SettingRow& row, int nDefault, LPCTSTR lpszPath);
// A text setting into a buffer of at least row.capacity characters; returns
// its length.
DWORD ReadSetting(const SettingRow& row, LPTSTR lpszBuffer, LPCTSTR lpszPath);
