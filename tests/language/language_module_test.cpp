// Finding and loading the language resource module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/language_module.h"
#include "framework/resources.h"
#include "platform/ui_locale.h"
#include "tests/resources/test_files.h"

namespace {

// Builds a module whose only string is number 101. The tests give each module file its own text,
// so reading that one string back shows which file was loaded.
CResourceModule ModuleSaying(const char16_t* text) {
  CResourceModule m;
  m.strings[101] = text;
  return m;
}

// The text of string 101 in a module; "<none>" when the handle has none.
std::u16string Text101(HINSTANCE h) {
  const CResourceModule* m = AfxModuleResources(h);
  // The two markers keep two misses apart: a handle with no resources, such as an unloaded module,
  // and a live module that lacks the string.
  if (!m) return u"<none>";
  auto it = m->strings.find(101);
  return it == m->strings.end() ? u"<missing>" : it->second;
}

// Each test starts with a fresh directory and an executable whose string 101 is "File not found
// !". The tests then write module files, call Load and look at which handle ended up in slot.
class LanguageModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The executable's strings go through the same binary image form that a module file holds, and
    // must be set before the tests read string 101 from the exe handle.
    std::vector<std::uint8_t> img = ModuleSaying(u"File not found !").ToImage();
    AfxSetExecutableResources(img.data(), img.size());
    exe = AfxGetInstanceHandle();
    AfxSetResourceHandle(exe);
  }
  // Frees whatever module the test left in slot, so that it doesn't stay loaded for the next test
  // in this process. A test that has already unloaded leaves slot null, which the call accepts.
  void TearDown() override { UnloadLanguageModule(exe, slot); }

  // Runs the lookup for an executable at dir/exeName.
  void Load(const std::string& exeName, const char16_t* locale = u"") {
    LoadLanguageModule(exe, slot, PathString(dir / exeName), locale);
  }

  TempDir dir;
  HINSTANCE exe = nullptr;
  // Null until the first load. After a load it holds either the module's handle or, when none was
  // loaded, the same value as exe.
  HINSTANCE slot = nullptr;
};

}  // namespace

// The last dot splits the name. If exe, dll or ocx follows in any case, the dot becomes a hyphen
// and the extension small letters: "viewer.oCx" gives "viewer-ocx" plus "-mui.dll". Any other name
// gets "-mui.dll" appended unchanged.
TEST(LanguageModuleName, FollowsTheNameRule) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"orvela", u"orvela-mui.dll"},
      {u"orvela.exe", u"orvela-exe-mui.dll"},
      {u"Orvela.EXE", u"Orvela-exe-mui.dll"},  // extension in capitals, taken in small letters
      {u"viewer.Dll", u"viewer-dll-mui.dll"},
      {u"viewer.oCx", u"viewer-ocx-mui.dll"},
      {u"my.viewer.v2.exe", u"my.viewer.v2-exe-mui.dll"},  // only the last dot counts
      {u"orvela.exe.txt", u"orvela.exe.txt-mui.dll"},      // another extension stays whole
      {u"orvela.bin", u"orvela.bin-mui.dll"},
      {u"orvela.", u"orvela.-mui.dll"},
      {u".txt", u".txt-mui.dll"},
      {u"orvela.exe.", u"orvela.exe.-mui.dll"},
      {u".exe", u""},  // only a dot and an extension: no module is looked for
      {u".OCX", u""},
      {u"", u""},
  };
  for (const auto& [exeName, module] : cases) {
    EXPECT_EQ(LanguageModuleName(exeName), module) << CString(exeName).ToUtf8();
  }
}

// The part from the first "." or "@" is dropped and "_" becomes "-", so "de_DE.UTF-8@euro" ends as
// "de-DE". The result serves as a directory name in the module lookup, so a value with a slash
// must give an empty name.
TEST(UiLocale, PosixNamesBecomeLanguageRegion) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8@euro", "de-DE"}, {"de_DE.UTF-8", "de-DE"}, {"de_DE@euro", "de-DE"},
      {"pt_BR", "pt-BR"},            {"de", "de"},             {"en_US.UTF-8", "en-US"},
      {"sr_RS@latin", "sr-RS"},      {"C", ""},                {"POSIX", ""},
      {"C.UTF-8", ""},               {"", ""},                 {"../../etc", ""},
      {"de/DE", ""},
  };
  for (const auto& [posix, name] : cases) {
    EXPECT_EQ(orvela::platform::LocaleNameFromPosix(posix), name) << posix;
  }
}

namespace {

// Sets or unsets one environment variable for a scope and puts the earlier state back in the
// destructor, also when a failed assertion leaves the test early.
class ScopedEnv {
 public:
  // A null value unsets the variable, while "" sets it to empty; the cases below need both. The
  // name pointer is kept as it is, so it must outlive the object, as a string literal does.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied into a string because the pointer from getenv may no longer be valid once setenv or
    // unsetenv has run.
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Tests whether there was a value, not whether it was empty, so a variable that was set to ""
    // comes back as "" and not as unset.
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

}  // namespace

// The order is LC_ALL, LC_MESSAGES, LANG. In the second case the empty LC_ALL is skipped and
// "fr_FR.UTF-8" decides, so LANG's "it_IT" is not reached.
TEST(UiLocale, FirstSetAndNonEmptyVariableWins) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_FR", "it_IT", "de-DE"},
      {"", "fr_FR.UTF-8", "it_IT", "fr-FR"},  // empty counts as not set
      {nullptr, nullptr, "pt_BR", "pt-BR"},
      {nullptr, "", "", ""},
      {"C", "de_DE", "de_DE", ""},  // the first set one decides, even when it is C
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // All three variables are controlled in each round, since one left over from the outer
    // environment could decide the result. They are restored at the end of the round.
    ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
    EXPECT_EQ(orvela::platform::UiLocaleName(), c.expected) << (c.lcAll ? c.lcAll : "-") << " "
                                                            << (c.lcMessages ? c.lcMessages : "-") << " "
                                                            << (c.lang ? c.lang : "-");
  }
}

// The directories are created step by step, so the same "de-DE" query gives nothing, then "de",
// then "de-DE". The order of the steps matters.
TEST(LocaleDirectory, RegionDirectoryFirstThenLanguage) {
  TempDir dir;
  CString d = PathString(dir.path());
  EXPECT_EQ(FindLocaleDirectory(d, u"de-DE"), u"");
  std::filesystem::create_directories(dir / "de");
  EXPECT_EQ(FindLocaleDirectory(d, u"de-DE"), u"de");
  EXPECT_EQ(FindLocaleDirectory(d, u"de"), u"de");
  std::filesystem::create_directories(dir / "de-DE");
  EXPECT_EQ(FindLocaleDirectory(d, u"de-DE"), u"de-DE");
  // There is no "de-AT" directory, so the part before the hyphen is tried and "de" is found.
  EXPECT_EQ(FindLocaleDirectory(d, u"de-AT"), u"de");
  EXPECT_EQ(FindLocaleDirectory(d, u"fr-FR"), u"");
  EXPECT_EQ(FindLocaleDirectory(d, u""), u"");
  WriteBytes(dir / "pt-BR", {'x'});  // a file is not a directory
  EXPECT_EQ(FindLocaleDirectory(d, u"pt-BR"), u"");
}

TEST_F(LanguageModule, ModuleBesideTheExecutableIsLoaded) {
  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"beside"));
  Load("orvela");
  ASSERT_NE(slot, exe);
  EXPECT_EQ(Text101(slot), u"beside");
}

// The file name must match the built name exactly where the file system tells capitals apart:
// "Orvela" keeps its capital, "EXE" becomes "exe".
TEST_F(LanguageModule, ExtensionInSmallLettersIsPartOfTheName) {
  WriteModule(dir / "Orvela-exe-mui.dll", ModuleSaying(u"exe"));
  Load("Orvela.EXE");
  EXPECT_EQ(Text101(slot), u"exe");
}

TEST_F(LanguageModule, NoModuleLeavesTheExecutable) {
  Load("orvela");
  // Slot receives the executable's handle rather than null, so it can be used for loading strings
  // either way.
  EXPECT_EQ(slot, exe);
  // Without any separator in the path nothing is looked for.
  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"beside"));
  LoadLanguageModule(exe, slot, u"orvela", u"");
  EXPECT_EQ(slot, exe);
}

// The two files carry the names that the rule would build from an empty base name. Were ".exe" not
// treated specially, one of them would be loaded.
TEST_F(LanguageModule, EmptyBaseNameLooksForNothing) {
  WriteModule(dir / "-exe-mui.dll", ModuleSaying(u"x"));
  WriteModule(dir / "-mui.dll", ModuleSaying(u"y"));
  Load(".exe");
  EXPECT_EQ(slot, exe);
}

TEST_F(LanguageModule, MalformedModuleLeavesTheExecutable) {
  std::vector<std::uint8_t> img = ModuleSaying(u"broken").ToImage();
  // Cutting three bytes off the end leaves an incomplete image. The file exists and is found, but
  // loading it fails and the result is the same as with no module.
  img.resize(img.size() - 3);
  WriteBytes(dir / "orvela-mui.dll", img);
  Load("orvela");
  EXPECT_EQ(slot, exe);
}

TEST_F(LanguageModule, SecondCallUnloadsTheLoadedModule) {
  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"first"));
  Load("orvela");
  // The handle is saved because the next Load overwrites slot, and the test must still ask whether
  // the old module is gone.
  HINSTANCE first = slot;
  ASSERT_NE(first, exe);
  ASSERT_NE(AfxModuleResources(first), nullptr);

  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"second"));
  Load("orvela");
  EXPECT_EQ(AfxModuleResources(first), nullptr);  // unloaded
  ASSERT_NE(slot, exe);
  EXPECT_NE(slot, first);
  EXPECT_EQ(Text101(slot), u"second");

  // Unloaded too when the second call finds nothing.
  HINSTANCE second = slot;
  std::filesystem::remove(dir / "orvela-mui.dll");
  Load("orvela");
  EXPECT_EQ(slot, exe);
  EXPECT_EQ(AfxModuleResources(second), nullptr);
}

// A slot equal to exe means that no module is loaded. The lookup must then free neither the
// executable's own resources nor a module loaded by someone else.
TEST_F(LanguageModule, SecondCallWithTheExecutableUnloadsNothing) {
  WriteModule(dir / "other.dll", ModuleSaying(u"other"));
  HINSTANCE other = AfxLoadResourceModule(PathString(dir / "other.dll"));
  ASSERT_NE(other, nullptr);
  slot = exe;
  Load("orvela");
  EXPECT_EQ(slot, exe);
  EXPECT_EQ(Text101(exe), u"File not found !");
  EXPECT_EQ(Text101(other), u"other");
  // This module was never in slot, so TearDown would not free it.
  AfxFreeResourceModule(other);
}

TEST_F(LanguageModule, LocaleDirectoryHoldsTheModule) {
  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"beside"));
  WriteModule(dir / "de" / "orvela-mui.dll", ModuleSaying(u"de"));
  WriteModule(dir / "de-DE" / "orvela-mui.dll", ModuleSaying(u"de-DE"));
  std::filesystem::create_directories(dir / "fr-FR");

  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"de-DE", u"de-DE"},   {u"de-AT", u"de"},  {u"de", u"de"},
      {u"it-IT", u"beside"},  // no directory: the module beside the executable
      {u"", u"beside"},
  };
  // Slot is carried from one round to the next, so each Load also replaces the module of the round
  // before.
  for (const auto& [locale, text] : cases) {
    Load("orvela", locale);
    EXPECT_EQ(Text101(slot), text) << CString(locale).ToUtf8();
  }
  // An existing directory without a module ends the search: the executable.
  Load("orvela", u"fr-FR");
  EXPECT_EQ(slot, exe);
}

// Both the "en-US" directory and the module beside the executable are passed over, and the
// comparison ignores case, as "EN-us" shows.
TEST_F(LanguageModule, UsEnglishMeansTheExecutable) {
  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"beside"));
  WriteModule(dir / "en-US" / "orvela-mui.dll", ModuleSaying(u"en-US"));
  for (const char16_t* locale : {u"en-US", u"EN-us"}) {
    Load("orvela", locale);
    EXPECT_EQ(slot, exe) << CString(locale).ToUtf8();
  }
  // Neither "en-GB" nor "en" exists as a directory here, so the search ends at the module beside
  // the executable.
  Load("orvela", u"en-GB");  // another English is looked for as usual
  EXPECT_EQ(Text101(slot), u"beside");
}

TEST_F(LanguageModule, ModuleLackingAStringGivesEmptyText) {
  CResourceModule without101;
  without101.strings[100] = u"Hundert";
  WriteModule(dir / "orvela-mui.dll", without101);
  Load("orvela");
  ASSERT_NE(slot, exe);
  // AfxLoadString reads from the current resource handle, so the module has to be made current
  // first.
  AfxSetResourceHandle(slot);
  // Starts with a text so that the failed load can be seen to clear it. The executable does have
  // string 101, but it is not used as a fallback.
  CString text(u"stale");
  EXPECT_FALSE(AfxLoadString(101, text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(AfxLoadString(100, text));
  EXPECT_EQ(text, u"Hundert");
}

TEST_F(LanguageModule, UnloadRestoresTheExecutable) {
  WriteModule(dir / "orvela-mui.dll", ModuleSaying(u"beside"));
  Load("orvela");
  HINSTANCE module = slot;
  // Makes the module current, so that the unload has to set the resource handle back to the
  // executable and not leave it on a freed module.
  AfxSetResourceHandle(slot);
  UnloadLanguageModule(exe, slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), exe);
  EXPECT_EQ(AfxModuleResources(module), nullptr);
  UnloadLanguageModule(exe, slot);  // nothing left to unload
  // The second unload with a null slot must not touch the executable's own resources.
  EXPECT_NE(AfxModuleResources(exe), nullptr);
}

TEST_F(LanguageModule, DefaultsComeFromTheProcess) {
  // This test binary has no module beside it; the lookup uses its own path
  // and the environment and leaves the executable in the slot.
  ScopedEnv a("LC_ALL", "de_DE.UTF-8");
  // Without path and locale arguments, the lookup takes the path of the running binary and the
  // locale from the environment. LC_ALL outranks the other variables, so setting it alone fixes
  // the locale.
  LoadLanguageModule(exe, slot);
  EXPECT_EQ(slot, exe);
  EXPECT_NE(AfxGetModuleFileName(exe).Find(u"language_tests"), -1) << AfxGetModuleFileName(exe).ToUtf8();
}
