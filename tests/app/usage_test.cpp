// `orvela --help` lists every setting of the settings table with its default.
#include <gtest/gtest.h>

#include "app/usage.h"
#include "framework/string.h"
#include "settings/settings_table.h"

TEST(Usage, ListsEverySettingWithItsDefault) {
  const std::string usage = UsageText();
  for (const SettingRow& row : SettingRows()) {
    // Builds the exact help line, such as "[Tab] NumSpaces=4  tab width". The newline in the
    // searched text makes the test fail if anything follows the meaning on that line.
    const std::string entry = std::string("[").append(CString(row.section).ToUtf8()) + "] " + CString(row.key).ToUtf8() + "=" +
                              std::string(row.shownDefault) + "  " + std::string(row.meaning) + "\n";
    EXPECT_NE(usage.find(entry), std::string::npos) << entry;
  }
  EXPECT_TRUE(usage.starts_with("Usage: orvela FILE [TITLE]\n"));
}
