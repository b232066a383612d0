// Settings written by hand or broken: values far beyond every range, signs,
// numbers of 15 digits, overlong lines, binary garbage, a UTF-16 file of odd
// length. The viewer takes each value as the reading rules give it, or ends
// with its message, and never crashes or hangs.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/fault_check.h"
#include "tests/support/scripted_viewer.h"

namespace {

using testsupport::Json;
using testsupport::Rows;
using testsupport::ScriptedViewer;

// The viewed file: a tab at the start of a line, so that the tab width shows.
const char kViewed[] = "\tx\nsecond\n";
const char kScript[] = "dump\nkey Down\nkey End\nkey Right\ndump\n";

struct BadSettings {
  const char* name;
  std::string settings;
  std::function<void(const ScriptedViewer::Run&)> check;
};

std::string Utf16WithMark(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

Json First(const ScriptedViewer::Run& r) { return r.of("state").front(); }

// A tab width of 8 and a font of 16 at the end of comment lines that make
// the file exactly size bytes long.
std::string SettingsOfSize(std::size_t size) {
  const std::string keys = "[Tab]\nNumSpaces=8\n[Font]\nnSize=16\n";
  std::string text;
  while (text.size() + keys.size() + 100 < size) text.append(";").append(98, 'c').append("\n");
  const std::size_t fill = size - text.size() - keys.size() - 2;
  text.append(";").append(fill, 'c').append("\n");
  return text + keys;
}

// Composed rows stop here, whatever the tab width asks for.
constexpr std::size_t kMaxRow = 16384;

// The index could not be allocated: the message, then the end with status 1.
void ExpectOutOfMemory(const ScriptedViewer::Run& r) {
  faults::ExpectCleanEnd(r);
  auto boxes = r.of("messagebox");
  ASSERT_EQ(boxes.size(), 1u) << r.process.out;
  EXPECT_EQ(boxes[0]["text"].asString(), "Out of memory!");
  EXPECT_EQ(r.exitEventCode(), 1);
  EXPECT_EQ(r.process.exitCode, 1);
}

// A view whose row 0 is the tab expanded to n spaces (cut where composed rows
// are cut) and then "x".
std::function<void(const ScriptedViewer::Run&)> ExpectTabWidth(long long setting,
                                                                std::size_t spaces) {
  return [=](const ScriptedViewer::Run& r) {
    faults::ExpectShown(r);
    const Json s = First(r);
    EXPECT_EQ(s["view"]["tab_size"].asInt(), setting);
    auto rows = Rows(s);
    ASSERT_FALSE(rows.empty());
    std::string want = std::string(spaces, ' ') + "x";
    if (want.size() > kMaxRow) want.resize(kMaxRow);
    EXPECT_EQ(rows[0], want);
  };
}

std::vector<BadSettings> Table() {
  return {
      {"HugeTabWidth", "[Tab]\nNumSpaces=999999999\n", ExpectTabWidth(999999999, kMaxRow)},
      // 15 digits do not fit 32 bits: the reader gives the largest integer.
      {"FifteenDigitTabWidth", "[Tab]\nNumSpaces=999999999999999\n",
       ExpectTabWidth(INT_MAX, kMaxRow)},
      // A sign is no digit: the value reads as 0, and a tab then gives nothing.
      {"NegativeTabWidth", "[Tab]\nNumSpaces=-8\n", ExpectTabWidth(0, 0)},
      {"HugeFont", "[Font]\nnSize=100000\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["view"]["font"]["height"].asInt(), -100000);
         // One row is taller than the view: nothing fits, nothing is composed.
         EXPECT_EQ(s["view"]["visible_rows"].asInt(), 0);
         EXPECT_TRUE(Rows(s).empty());
       }},
      {"FifteenDigitFontAndWeight", "[Font]\nnSize=123456789012345\nnWeight=999999999999999\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["view"]["font"]["height"].asInt(), -INT_MAX);
         EXPECT_EQ(s["view"]["visible_rows"].asInt(), 0);
       }},
      {"NegativeFont", "[Font]\nnSize=-12\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         EXPECT_EQ(First(r)["view"]["font"]["height"].asInt(), 0);
       }},
      {"ZeroWidth", "[ScreenPosition]\nWidth=0\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["frame"]["width"].asInt(), 0);
         EXPECT_EQ(s["view"]["width"].asInt(), 0);
       }},
      {"ZeroHeight", "[ScreenPosition]\nHeight=0\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         EXPECT_EQ(First(r)["frame"]["height"].asInt(), 0);
       }},
      {"FifteenDigitGeometry",
       "[ScreenPosition]\nx=999999999999999\ny=123456789012345\nWidth=999999999999999\n"
       "Height=999999999999999\n[Window]\nPosX=999999999999999\nTitlebar=999999999999999\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         // Any value but 0 gives the title bar.
         EXPECT_EQ(std::stoul(s["frame"]["style"].asString(), nullptr, 16) & 0x00C00000u,
                   0x00C00000u);
         EXPECT_EQ(s["frame"]["x"].asInt(), INT_MAX);
       }},
      // The index cannot take a negative capacity: the viewer reports it as
      // memory it cannot have.
      {"NegativeCapacity", "[Alloc]\nMaxNumLines=-1\n",
       ExpectOutOfMemory},
      // 2^31 - 1 lines are 16 GiB of index: either the system grants it and
      // the view works, or the viewer says it has no memory.
      {"LargestCapacity", "[Alloc]\nMaxNumLines=2147483647\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectCleanEnd(r);
         if (!r.of("messagebox").empty()) {
           ExpectOutOfMemory(r);
           return;
         }
         faults::ExpectShown(r);
         EXPECT_EQ(First(r)["view"]["max_lines"].asInt(), INT_MAX);
         EXPECT_EQ(First(r)["view"]["line_count"].asInt(), 2);
       }},
      {"ZeroCapacity", "[Alloc]\nMaxNumLines=0\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectCleanEnd(r);
         auto boxes = r.of("messagebox");
         ASSERT_EQ(boxes.size(), 1u);
         EXPECT_EQ(boxes[0]["text"].asString(), "Max number of lines overflow !");
         EXPECT_EQ(First(r)["view"]["line_count"].asInt(), 0);
         EXPECT_EQ(r.exitEventCode(), 0);
       }},
      // A key line is cut after 1023 characters; the face name then to the
      // 127 characters of its buffer and to the 31 a font description holds.
      // The rest of a long line is judged as lines of its own.
      {"LinesOf5000Characters",
       "[Tab]\n" + std::string(5000, 'z') + "\nNumSpaces=8\n[Font]\nFaceName=" +
           std::string(5000, 'F') + "\nnSize=16\n",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["view"]["tab_size"].asInt(), 8);
         EXPECT_EQ(s["view"]["font"]["face"].asString(), std::string(31, 'F'));
         EXPECT_EQ(s["view"]["font"]["height"].asInt(), -16);
       }},
      // Bytes of every value but "[" (so that no section can begin): every
      // setting keeps its default.
      {"BinaryGarbage",
       [] {
         std::string g;
         for (int i = 0; i < 20000; ++i) {
           char c = static_cast<char>((i * 2654435761u) >> 24);
           g += c == '[' ? ']' : c;
         }
         return g;
       }(),
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["frame"]["x"].asInt(), 100);
         EXPECT_EQ(s["frame"]["width"].asInt(), 400);
         EXPECT_EQ(s["view"]["tab_size"].asInt(), 4);
         EXPECT_EQ(s["view"]["font"]["face"].asString(), "Courier New");
         EXPECT_EQ(s["view"]["max_lines"].asInt(), 64000);
       }},
      // Larger than 1 MiB: not read at all (a look-up would scan it whole,
      // thirteen times at start), the defaults apply and stderr says why,
      // once. Exactly 1 MiB is still read.
      {"LargerThanOneMiB", SettingsOfSize(1024 * 1024 + 1),
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["view"]["tab_size"].asInt(), 4);
         EXPECT_EQ(s["view"]["font"]["height"].asInt(), -12);
         const std::string& err = r.process.err;
         const std::string told = "is not read: it holds 1048577 bytes, more than 1048576";
         EXPECT_NE(err.find(told), std::string::npos) << err;
         EXPECT_EQ(err.find(told), err.rfind(told)) << "told more than once:\n" << err;
       }},
      {"OfOneMiB", SettingsOfSize(1024 * 1024),
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["view"]["tab_size"].asInt(), 8);
         EXPECT_EQ(s["view"]["font"]["height"].asInt(), -16);
         EXPECT_EQ(r.process.err, "");
       }},
      // The odd byte at the end forms no character and is dropped.
      {"Utf16OfOddLength",
       Utf16WithMark("[Tab]\r\nNumSpaces=8\r\n[Font]\r\nnSize=16\r\n") + "\x41",
       [](const ScriptedViewer::Run& r) {
         faults::ExpectShown(r);
         const Json s = First(r);
         EXPECT_EQ(s["view"]["tab_size"].asInt(), 8);
         EXPECT_EQ(s["view"]["font"]["height"].asInt(), -16);
       }},
  };
}

void PrintTo(const BadSettings& c, std::ostream* os) { *os << c.name; }

class BadSettingsTest : public ::testing::TestWithParam<BadSettings> {};

TEST_P(BadSettingsTest, TakenAsReadOrReportedNeverCrashes) {
  const BadSettings& c = GetParam();
  ScriptedViewer v;
  v.setSettings(c.settings);
  auto file = v.writeFile("viewed.txt", kViewed);
  c.check(v.run({file.string()}, kScript));
}

INSTANTIATE_TEST_SUITE_P(Settings, BadSettingsTest, ::testing::ValuesIn(Table()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
