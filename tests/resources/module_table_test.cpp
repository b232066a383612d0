// The module table: the executable's resources, loaded modules, the current
// resource module and the lookups in it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/resources.h"
#include "tests/resources/test_files.h"

namespace {

// Builds small modules in memory, encodes them with ToImage and checks what each lookup returns.
// The fixture installs one image as the executable's own and makes the executable current before
// every test. Tests then write other modules to a temporary folder, load them by path and move the
// current handle, which strings, menus and accelerators are looked up through. That handle
// outlives a test, so the fixture puts it back at the end.
CResourceModule ExecutableResources() {
  CResourceModule m;
  m.strings[101] = u"File not found !";
  m.strings[57344] = u"Folium";
  m.menus[104] = {MenuItem{u"&File", 0, {MenuItem{u"E&xit", 57665, {}}}}};
  m.accelerators[104] = {{0x03, 0x28, 32769}};
  return m;
}

// Overlaps the executable on purpose: menu 104 and string 57344 exist in both with different
// texts, string 100 exists only here, and string 101 and accelerator table 104 are left out, so
// finding either would reveal a fall-back.
CResourceModule GermanWithout101() {
  CResourceModule m;
  m.strings[100] = u"Dieses Programm ben\u00f6tigt einen Dateinamen als Parameter.";
  m.strings[57344] = u"Titel aus dem Modul";
  m.menus[104] = {MenuItem{u"&Datei", 0, {MenuItem{u"&Beenden", 57665, {}}}}};
  return m;
}

class ModuleTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The image lives only until SetUp returns, while the tests look things up later.
    std::vector<std::uint8_t> img = ExecutableResources().ToImage();
    AfxSetExecutableResources(img.data(), img.size());
    AfxSetResourceHandle(AfxGetInstanceHandle());
  }
  // UnloadedHandleFindsNothingAndIsNeverReused ends with a freed handle as the current one;
  // without this reset it would leak out of that test.
  void TearDown() override { AfxSetResourceHandle(AfxGetInstanceHandle()); }
  TempDir dir;
};

}  // namespace

TEST_F(ModuleTable, ExecutableIsTheFirstResourceModule) {
  HINSTANCE exe = AfxGetInstanceHandle();
  ASSERT_NE(exe, nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), exe);
  CString s;
  EXPECT_TRUE(AfxLoadString(101, s));
  EXPECT_EQ(s, u"File not found !");
  ASSERT_NE(AfxLoadAccelerators(104), nullptr);
  EXPECT_EQ(AfxLoadAccelerators(104)->at(0).cmd, 32769);
  ASSERT_NE(AfxLoadMenu(104), nullptr);
  EXPECT_EQ(AfxLoadMenu(104)->at(0).text, u"&File");
  // No table has id 105, and the expected answer is null, not an empty table.
  EXPECT_EQ(AfxLoadMenu(105), nullptr);
  EXPECT_EQ(AfxLoadAccelerators(105), nullptr);
}

TEST_F(ModuleTable, LookupsUseOnlyTheCurrentModule) {
  WriteModule(dir / "de.dll", GermanWithout101());
  HINSTANCE de = AfxLoadResourceModule(PathString(dir / "de.dll"));
  ASSERT_NE(de, nullptr);
  ASSERT_NE(de, AfxGetInstanceHandle());
  AfxSetResourceHandle(de);

  // Filled beforehand so that the check below proves a failed load clears the string.
  CString s(u"stale");
  EXPECT_FALSE(AfxLoadString(101, s));  // the executable has it; no fall-back
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(AfxLoadString(100, s));
  EXPECT_EQ(s, u"Dieses Programm ben\u00f6tigt einen Dateinamen als Parameter.");
  // Accelerators follow the same rule as strings: table 104 is only in the executable, so it is
  // out of reach here.
  EXPECT_EQ(AfxLoadAccelerators(104), nullptr);
  ASSERT_NE(AfxLoadMenu(104), nullptr);
  EXPECT_EQ(AfxLoadMenu(104)->at(0).text, u"&Datei");

  // The application title comes from the executable even though the module
  // carries a string under the same id.
  EXPECT_TRUE(AfxLoadExecutableString(57344, s));
  EXPECT_EQ(s, u"Folium");
  EXPECT_EQ(AfxGetModuleFileName(de), PathString(dir / "de.dll"));

  // The executable becomes current again before the module is freed, so the current handle does
  // not name an unloaded module.
  AfxSetResourceHandle(AfxGetInstanceHandle());
  EXPECT_TRUE(AfxLoadString(101, s));
  AfxFreeResourceModule(de);
}

TEST_F(ModuleTable, UnloadedHandleFindsNothingAndIsNeverReused) {
  WriteModule(dir / "m.dll", GermanWithout101());
  HINSTANCE first = AfxLoadResourceModule(PathString(dir / "m.dll"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(AfxModuleResources(first), nullptr);
  // Made current before it is freed, so the lookups below go through a dead handle. String 100 and
  // menu 104 were in that module, so their absence comes from the unloading.
  AfxSetResourceHandle(first);
  AfxFreeResourceModule(first);
  EXPECT_EQ(AfxModuleResources(first), nullptr);
  CString s;
  EXPECT_FALSE(AfxLoadString(100, s));
  EXPECT_EQ(AfxLoadMenu(104), nullptr);
  EXPECT_TRUE(AfxGetModuleFileName(first).IsEmpty());

  HINSTANCE second = AfxLoadResourceModule(PathString(dir / "m.dll"));
  ASSERT_NE(second, nullptr);
  // The same file gets a new handle, so an old copy of the first one cannot start to name the
  // second module.
  EXPECT_NE(second, first);
  EXPECT_EQ(AfxModuleResources(first), nullptr);
  AfxFreeResourceModule(second);
}

TEST_F(ModuleTable, FreeingTheExecutableOrNullChangesNothing) {
  AfxFreeResourceModule(AfxGetInstanceHandle());
  AfxFreeResourceModule(nullptr);
  CString s;
  EXPECT_TRUE(AfxLoadString(101, s));
  EXPECT_EQ(AfxModuleResources(nullptr), nullptr);
  EXPECT_FALSE(AfxGetModuleFileName(AfxGetInstanceHandle()).IsEmpty());
}

TEST_F(ModuleTable, FilesThatAreNotModulesDoNotLoad) {
  // Missing, a directory, empty, text, a truncated module, a FIFO (must not
  // block) and a file beyond the size limit.
  std::filesystem::create_directories(dir / "adir");
  WriteBytes(dir / "empty.dll", {});
  WriteBytes(dir / "text.dll", {'h', 'e', 'l', 'l', 'o'});
  std::vector<std::uint8_t> img = GermanWithout101().ToImage();
  // One byte short at the end; everything before it is still a valid image.
  img.pop_back();
  WriteBytes(dir / "cut.dll", img);
  // A plain blocking open of a FIFO for reading waits for a writer, and none comes here.
  ASSERT_EQ(::mkfifo((dir / "fifo.dll").c_str(), 0600), 0);
  {
    std::vector<std::uint8_t> big = GermanWithout101().ToImage();
    WriteBytes(dir / "big.dll", big);
    // Extends the file to one byte over the limit; its beginning remains a valid image.
    ASSERT_EQ(::truncate((dir / "big.dll").c_str(), static_cast<off_t>(kResourceModuleMaxSize + 1)), 0);
  }
  for (const char* name : {"missing.dll", "adir", "empty.dll", "text.dll", "cut.dll", "fifo.dll", "big.dll"}) {
    EXPECT_EQ(AfxLoadResourceModule(PathString(dir / name)), nullptr) << name;
  }
  EXPECT_EQ(AfxLoadResourceModule(CString()), nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
}

TEST_F(ModuleTable, DamagedExecutableImageLeavesEmptyResources) {
  std::vector<std::uint8_t> img = ExecutableResources().ToImage();
  // Spoils the very first byte. String 101 must then be gone, so the good image from SetUp does
  // not survive the failed one, yet the executable keeps a non-null entry in the table.
  img[0] = 'X';
  testing::internal::CaptureStderr();
  AfxSetExecutableResources(img.data(), img.size());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("damaged"), std::string::npos);
  CString s;
  EXPECT_FALSE(AfxLoadString(101, s));
  ASSERT_NE(AfxModuleResources(AfxGetInstanceHandle()), nullptr);
}
