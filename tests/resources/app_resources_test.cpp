// The program's own resources (app/orvela.rc, linked into this test as into
// the executable) and the German module built beside the executable.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/resource.h"
#include "framework/afxres.h"
#include "framework/resources.h"
#include "framework/win_defs.h"

namespace {

// One expected entry; ctrl decides which of two flag values the comparison asks for.
struct ExpectedKey {
  const char* key;
  WORD vk;
  bool ctrl;
  WORD cmd;
};

// The viewer's keys, in the order of the table's entries: each press sends its
// command; every entry is a virtual key that highlights no menu.
const ExpectedKey kViewerKeys[] = {
    {"Down", VK_DOWN, false, ID_KEY_DOWN},
    {"End", VK_END, false, ID_KEY_END},
    {"Escape", VK_ESCAPE, false, ID_KEY_ESCAPE},
    {"Home", VK_HOME, false, ID_KEY_HOME},
    {"Left", VK_LEFT, false, ID_KEY_LEFT},
    {"Ctrl+Left", VK_LEFT, true, ID_KEY_CTRL_LEFT},
    {"PageDown", VK_NEXT, false, ID_KEY_PAGEDOWN},
    {"Ctrl+PageDown", VK_NEXT, true, ID_KEY_CTRL_PAGEDOWN},
    {"PageUp", VK_PRIOR, false, ID_KEY_PAGEUP},
    {"Ctrl+PageUp", VK_PRIOR, true, ID_KEY_CTRL_PAGEUP},
    {"Right", VK_RIGHT, false, ID_KEY_RIGHT},
    {"Ctrl+Right", VK_RIGHT, true, ID_KEY_CTRL_RIGHT},
    {"Up", VK_UP, false, ID_KEY_UP},
};

// Compares by position, so the order of the entries counts as well as their content. The size
// check returns from this helper before the loop could index past kViewerKeys, though the calling
// test goes on after it.
void ExpectViewerAccelerators(const std::vector<AccelEntry>& table) {
  ASSERT_EQ(table.size(), std::size(kViewerKeys));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ExpectedKey& e = kViewerKeys[i];
    SCOPED_TRACE(std::string("entry ") + std::to_string(i + 1) + " " + e.key);
    EXPECT_EQ(table[i].key, e.vk);
    // 0x03 is FVIRTKEY (0x01) with FNOINVERT (0x02); a Ctrl entry adds FCONTROL (0x08), which
    // makes 0x0B.
    EXPECT_EQ(table[i].fVirt, e.ctrl ? 0x0B : 0x03);
    EXPECT_EQ(table[i].cmd, e.cmd);
  }
}

// Throws instead of asserting: ASSERT macros need a function that returns void, and a reference
// cannot stand for a missing module. GoogleTest reports the exception as a failure of the running
// test.
const CResourceModule& Executable() {
  const CResourceModule* m = AfxModuleResources(AfxGetInstanceHandle());
  if (!m) throw std::runtime_error("no executable resources");
  return *m;
}

// Returns a copy owned by the caller, or null when the module cannot be loaded, which both callers
// assert against. The copy has to be taken before the handle is freed, because the resources it is
// made from are reached through that handle.
std::unique_ptr<CResourceModule> GermanModule() {
  HINSTANCE h = AfxLoadResourceModule(CString::FromUtf8(ORVELA_DE_MODULE));
  if (!h) return nullptr;
  auto copy = std::make_unique<CResourceModule>(*AfxModuleResources(h));
  AfxFreeResourceModule(h);
  return copy;
}

int CountNewlines(const std::u16string& s) { return static_cast<int>(std::count(s.begin(), s.end(), u'\n')); }

}  // namespace

TEST(AppResources, StringsAreTheProgramsTexts) {
  CString s;
  const std::pair<UINT, const char16_t*> expected[] = {
      {100, u"This program needs a filename like parameter."},
      {101, u"File not found !"},
      {102, u"Max number of lines overflow !"},
      {103, u"Out of memory!"},
      {104, u"Folium\n\nOrvela\n\n\nOrvela.Document\nOrvela Document"},
      {AFX_IDS_APP_TITLE, u"Folium"},
      {AFX_IDP_FAILED_TO_CREATE_DOC, u"Failed to create empty document."},
  };
  for (const auto& [id, text] : expected) {
    EXPECT_TRUE(AfxLoadExecutableString(id, s)) << id;
    EXPECT_EQ(s, text) << id;
  }
}

TEST(AppResources, MenuHasTheFileExitItem) {
  std::vector<MenuItem> menu{MenuItem{u"&File", 0, {MenuItem{u"E&xit", ID_APP_EXIT, {}}}}};
  EXPECT_EQ(Executable().menus.at(104), menu);
  // The expected menu above uses ID_APP_EXIT itself, so this literal is what notices a change of
  // the constant's value.
  EXPECT_EQ(Executable().menus.at(104)[0].children[0].id, 57665u);  // the framework's exit command
}

TEST(AppResources, EveryViewerKeySendsItsCommand) {
  ExpectViewerAccelerators(Executable().accelerators.at(104));
}

TEST(GermanModule, TranslatesEveryResourceButTheTitle) {
  auto de = GermanModule();
  ASSERT_NE(de, nullptr) << ORVELA_DE_MODULE;
  const CResourceModule& en = Executable();
  for (const auto& [id, text] : en.strings) {
    // The loop over the German ids accepts the title if it is there, so the module may carry it or
    // leave it out.
    if (id == AFX_IDS_APP_TITLE) continue;
    // Stops the test before at() below would throw std::out_of_range for a missing id.
    ASSERT_TRUE(de->strings.count(id)) << "string " << id << " missing";
    EXPECT_FALSE(de->strings.at(id).empty()) << id;
  }
  for (const auto& entry : de->strings) EXPECT_TRUE(en.strings.count(entry.first)) << "unknown id " << entry.first;
  EXPECT_EQ(de->strings.at(101), u"Datei nicht gefunden !");
  // The document string keeps its seven fields and the file type id.
  const std::u16string& doc = de->strings.at(104);
  // Seven fields need six separators, which stand as 2 + 3 + 1 in the executable's text.
  EXPECT_EQ(CountNewlines(doc), CountNewlines(en.strings.at(104)));
  // 16 code units cover both names and the newlines after them: 6 + 2 + 6 + 2.
  EXPECT_EQ(doc.substr(0, 16), u"Folium\n\nOrvela\n\n");
  EXPECT_NE(doc.find(u"\nOrvela.Document\n"), std::u16string::npos);
  EXPECT_NE(de->strings.at(103), en.strings.at(103));
}

TEST(GermanModule, MenuIsTranslatedAndAcceleratorsUnchanged) {
  auto de = GermanModule();
  ASSERT_NE(de, nullptr);
  std::vector<MenuItem> menu{MenuItem{u"&Datei", 0, {MenuItem{u"&Beenden", ID_APP_EXIT, {}}}}};
  EXPECT_EQ(de->menus.at(104), menu);
  ExpectViewerAccelerators(de->accelerators.at(104));
  // The module carries the executable's one key table.
  EXPECT_EQ(de->accelerators, Executable().accelerators);
}
