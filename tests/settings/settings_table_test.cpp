// The settings table: each row is read by its own rules, with its own
// default, and the README's settings table lists exactly its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "settings/settings_table.h"
#include "tests/platform/test_files.h"

using namespace orvela::testing;

namespace {

// Checks the settings table from three sides: the rows themselves, the values that ReadSetting
// returns for them, and the copy of the table in the README. The tests walk SettingRows() instead
// of naming rows, so a new row is covered as soon as it is added. Section and key names are UTF-16
// and are turned into UTF-8 for trace labels, for the generated settings file and for the README
// comparison.
std::string Utf8(const char16_t* s) { return CString(s).ToUtf8(); }

std::string RowName(const SettingRow& row) { return std::string("[").append(Utf8(row.section)).append("] ").append(Utf8(row.key)); }

TEST(SettingsTable, EveryRowIsOneKeyWithADefaultOfItsType) {
  std::set<std::pair<std::u16string, std::u16string>> seen;
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(RowName(row));
    EXPECT_TRUE(seen.emplace(row.section, row.key).second) << "twice in the table";
    EXPECT_FALSE(row.meaning.empty());
    if (row.type == SettingType::kString) {
      ASSERT_NE(row.textDefault, nullptr);
      // Strictly greater, since the buffer must also hold the terminating null: a default of 4
      // characters needs a capacity of at least 5.
      EXPECT_GT(row.capacity, CString(row.textDefault).GetLength());
      EXPECT_EQ(row.shownDefault, Utf8(row.textDefault));
    } else if (row.shownDefault.find_first_not_of("-0123456789") == std::string_view::npos) {
      // Only a default shown purely in digits and minus signs is compared; one shown in words
      // passes unchecked.
      EXPECT_EQ(row.shownDefault, std::to_string(row.intDefault));
    }
  }
}

TEST(SettingsTable, EachRowReadsItsKeyAndFallsBackToItsDefault) {
  TempDir dir;
  // Each section once (a look-up reads the first of its name), all its keys set.
  std::string ini;
  std::vector<std::u16string> sections;
  for (const SettingRow& row : SettingRows()) {
    if (std::find(sections.begin(), sections.end(), row.section) != sections.end()) continue;
    sections.push_back(row.section);
    ini.append("[").append(Utf8(row.section)).append("]\n");
    for (const SettingRow& key : SettingRows()) {
      if (std::u16string_view(key.section) != row.section) continue;
      // The string value carries a trailing comment, which the reader must cut together with the
      // blank before it. A key "Abc" is written as "Abc=text Abc ; comment" and must read back as
      // "text Abc", 8 characters: 5 for "text " and 3 for the key.
      ini += Utf8(key.key) + "=" + (key.type == SettingType::kString ? "text " + Utf8(key.key) + " ; comment" : "7321") +
             "\n";
    }
  }
  const CString path = CString::FromUtf8(dir.Write("Orvela.INI", ini));
  const CString missing = CString::FromUtf8(dir.Path("missing.INI"));
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(RowName(row));
    if (row.type == SettingType::kInt) {
      EXPECT_EQ(ReadSetting(row, path), 7321);
      EXPECT_EQ(ReadSetting(row, missing), row.intDefault);
      // A default given by the caller takes the place of the row's own.
      EXPECT_EQ(ReadSetting(row, -5, missing), -5);
    } else {
      std::u16string buffer(row.capacity, u'#');
      EXPECT_EQ(ReadSetting(row, buffer.data(), path), 5 + CString(row.key).GetLength());
      EXPECT_EQ(CString(buffer.c_str()), CString(u"text ") + CString(row.key));
      ReadSetting(row, buffer.data(), missing);
      EXPECT_EQ(CString(buffer.c_str()), CString(row.textDefault));
    }
  }
}

TEST(SettingsTable, TheReadmesSettingsTableMirrorsIt) {
  std::ifstream in(ORVELA_SOURCE_DIR "/README.md");
  ASSERT_TRUE(in) << "README.md";
  std::string line;
  while (std::getline(in, line) && line != "| Section | Key | Default | Meaning |") {
  }
  // Takes the separator line under the heading. When the heading was never found the stream is
  // already at its end, so this read fails and reports the absent table.
  ASSERT_TRUE(std::getline(in, line)) << "no settings table in README.md";
  std::vector<std::string> readme;
  while (std::getline(in, line) && line.starts_with("| ")) readme.push_back(line);
  std::vector<std::string> table;
  for (const SettingRow& row : SettingRows()) {
    table.push_back("| " + Utf8(row.section) + " | " + Utf8(row.key) + " | " + std::string(row.shownDefault) + " | " +
                    std::string(row.meaning) + " |");
  }
  // Compares whole lines in order, so a moved row or a changed blank fails as well as a wrong
  // value.
  EXPECT_EQ(readme, table);
}

}  // namespace
