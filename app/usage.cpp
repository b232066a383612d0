/*
 * Joins the fixed usage lines, one line for each row of the settings table and the environment
 * lines into a single string, so a setting added to that table appears in the help without a
 * change here.
 */
#include "app/usage.h"

#include "framework/string.h"
#include "settings/settings_table.h"

std::string UsageText() {
  std::string text =
      "Usage: orvela FILE [TITLE]\n"
      "Shows FILE, a plain-text file of any size, one screenful at a time.\n"
      "FILE - reads standard input (command | orvela -); ./- is a file named -.\n"
      "Files compressed with gzip, xz, zstd, bzip2 or lz4 show the text they hold.\n"
      "Keys: Up, Down, PageUp, PageDown, Home, End, Ctrl+PageUp, Ctrl+PageDown,\n"
      "Left, Right, Ctrl+Left; Escape ends the viewer.\n"
      "Options: --help shows this text, --version the version.\n"
      "Settings, with their defaults (the settings file is named below):\n";
  for (const SettingRow& row : SettingRows()) {
    // Gives a line of the form [section] key=default, then the meaning; ToUtf8 makes section and
    // key match the rest.
    text += "  [" + CString(row.section).ToUtf8() + "] " + CString(row.key).ToUtf8() + "=";
    text += std::string(row.shownDefault) + "  " + std::string(row.meaning) + "\n";
  }
  text +=
      "Environment: ORVELA_UI=x11|terminal|headless chooses the window system;\n"
      "ORVELA_CHARSET names the character set of 8-bit files; XDG_CONFIG_HOME and\n"
      "XDG_CONFIG_DIRS are searched for orvela/Orvela.INI.\n";
  return text;
}
