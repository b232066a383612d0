#include "app/usage.h"

#include "framework/string.h"
#include "settings/settings_table.h"

std::string UsageText() {
  std::string text =
      "Usage: orvela FILE [TITLE]\n"
      "Shows FILE, a plain-text file of any size, one screenful at a time.\n"
      "Keys: Up, Down, PageUp, PageDown, Home, End, Ctrl+PageUp, Ctrl+PageDown,\n"
      "Left, Right, Ctrl+Left; Escape ends the viewer.\n"
      "Settings are read from Orvela.INI beside the executable:\n";
  for (const SettingRow& row : SettingRows()) {
    text += "  [" + CString(row.section).ToUtf8() + "] " + CString(row.key).ToUtf8() + "=";
    text += std::string(row.shownDefault) + "  " + std::string(row.meaning) + "\n";
  }
  text +=
      "Environment: ORVELA_UI=x11|terminal|headless chooses the window system;\n"
      "ORVELA_CHARSET names the character set of 8-bit files.\n";
  return text;
}
