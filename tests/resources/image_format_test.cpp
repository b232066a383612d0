// The binary resource image: what ToImage writes, FromImage reads back, and
// anything malformed is refused without touching memory outside the data.
#include <gtest/gtest.h>

#include <functional>

#include "framework/resources.h"

namespace {

// The base for the tests below, with edge cases built in: an empty string, a surrogate pair,
// popups inside popups and an empty accelerator table. The corruptions address strings by position
// in ascending id order (1, 100, 104, 200, 57344), so adding or removing an id shifts their
// targets.
CResourceModule SampleModule() {
  CResourceModule m;
  m.strings[1] = u"";
  m.strings[100] = u"File not found !";
  m.strings[104] = u"Folium\n\nOrvela\n\n\nOrvela.Document\nOrvela Document";
  m.strings[200] = u"Gr\u00fc\u00dfe \U0001F600\ttab";  // a surrogate pair included
  m.strings[57344] = u"Folium";
  m.menus[104] = {MenuItem{u"&File", 0, {MenuItem{u"E&xit", 57665, {}}}}};
  m.menus[300] = {MenuItem{u"&A", 0, {MenuItem{u"&B", 0, {MenuItem{u"C", 3, {}}}}, MenuItem{u"D", 4, {}}}},
                  MenuItem{u"E", 5, {}}};
  m.accelerators[104] = {{0x03, 0x28, 32769}, {0x0B, 0x22, 32772}};
  m.accelerators[105] = {};
  return m;
}

void ExpectSame(const CResourceModule& a, const CResourceModule& b) {
  EXPECT_EQ(a.strings, b.strings);
  EXPECT_EQ(a.menus, b.menus);
  EXPECT_EQ(a.accelerators, b.accelerators);
}

// Reads a little-endian value. The top byte is cast before the shift because moving a set high bit
// into the sign of an int would give a negative value.
std::uint32_t Get32(const std::vector<std::uint8_t>& v, std::size_t at) {
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<std::uint32_t>(v[at + 3]) << 24);
}
// The counterpart of Get32: lowest byte first, overwriting in place without changing the image's
// size.
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
  v[at] = static_cast<std::uint8_t>(x);
  v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}

// Header fields and directory layout, as docs/RESOURCE_FORMAT.md gives them.
constexpr std::size_t kStringDirOffset = 12, kStringCount = 16, kMenuDirOffset = 20, kAccelDirOffset = 28;

// Position of the i-th entry in the string directory. An entry takes 12 bytes: the id at 0, the
// offset of the text at 4 and its length in bytes at 8. The directory's own offset is read from
// the header, so the result holds only while that field is intact.
std::size_t StringEntry(const std::vector<std::uint8_t>& img, std::size_t i) {
  return Get32(img, kStringDirOffset) + 12 * i;
}

bool Loads(const std::vector<std::uint8_t>& img, std::string* why = nullptr) {
  return CResourceModule::FromImage(img.data(), img.size(), why) != nullptr;
}

}  // namespace

// Compares the resources after one round trip and then the bytes after a second write. The empty
// module shows that an image without any resources is still valid.
TEST(ResourceImage, RoundTripKeepsEveryResource) {
  CResourceModule m = SampleModule();
  std::vector<std::uint8_t> img = m.ToImage();
  std::string why;
  auto back = CResourceModule::FromImage(img.data(), img.size(), &why);
  ASSERT_NE(back, nullptr) << why;
  ExpectSame(*back, m);
  EXPECT_EQ(back->ToImage(), img);  // the layout is deterministic

  CResourceModule empty;
  std::vector<std::uint8_t> emptyImg = empty.ToImage();
  auto e = CResourceModule::FromImage(emptyImg.data(), emptyImg.size());
  ASSERT_NE(e, nullptr);
  ExpectSame(*e, empty);
}

// Cuts the image at each possible length. The plain cut can be caught by the size field alone, so
// the second attempt corrects that field and leaves the refusal to the remaining checks.
TEST(ResourceImage, EveryTruncationIsRefused) {
  std::vector<std::uint8_t> img = SampleModule().ToImage();
  for (std::size_t n = 0; n < img.size(); ++n) {
    std::vector<std::uint8_t> cut(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Loads(cut)) << "prefix of " << n << " bytes";
    // Also with the size field telling the truth about the shorter data.
    if (n >= 12) {
      Put32(cut, 8, static_cast<std::uint32_t>(n));
      EXPECT_FALSE(Loads(cut)) << "prefix of " << n << " bytes, size field adjusted";
    }
  }
  EXPECT_FALSE(CResourceModule::FromImage(nullptr, 0));
}

// A named edit that turns a valid image into a malformed one. It works in place and may also
// change the length, as TrailingBytes does.
struct Corruption {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class MalformedImage : public ::testing::TestWithParam<Corruption> {};

TEST_P(MalformedImage, IsRefusedWithAReason) {
  std::vector<std::uint8_t> img = SampleModule().ToImage();
  // Makes sure the untouched image loads, so that the refusal further down can be put down to the
  // edit.
  ASSERT_TRUE(Loads(img));
  GetParam().apply(img);
  std::string why;
  EXPECT_FALSE(Loads(img, &why));
  EXPECT_FALSE(why.empty());
}

// String 1 is empty, string 100 ("File not found !") is entry 1, string 200
// (with the surrogate pair at code units 6 and 7) is entry 3.
INSTANTIATE_TEST_SUITE_P(
    Corruptions, MalformedImage,
    ::testing::Values(
        Corruption{"WrongMagic", [](auto& v) { v[0] = 'X'; }},
        Corruption{"WrongVersion", [](auto& v) { Put16(v, 4, 2); }},
        Corruption{"VersionZero", [](auto& v) { Put16(v, 4, 0); }},
        Corruption{"WrongHeaderSize", [](auto& v) { Put16(v, 6, 44); }},
        Corruption{"SizeFieldTooLarge", [](auto& v) { Put32(v, 8, static_cast<std::uint32_t>(v.size() + 1)); }},
        Corruption{"TrailingBytes", [](auto& v) { v.push_back(0); }},
        Corruption{"ReservedHeaderField", [](auto& v) { Put32(v, 36, 1); }},
        Corruption{"StringRunsPastTheEnd",
                   [](auto& v) {
                     // Offset plus the new length comes to the image size plus 2, so the text ends
                     // two bytes beyond the data.
                     std::size_t e = StringEntry(v, 1);
                     Put32(v, e + 8, static_cast<std::uint32_t>(v.size() - Get32(v, e + 4) + 2));
                   }},
        Corruption{"StringOffsetOutOfBounds",
                   [](auto& v) { Put32(v, StringEntry(v, 1) + 4, static_cast<std::uint32_t>(v.size() + 2)); }},
        Corruption{"StringOffsetWrapsAround",
                   [](auto& v) { Put32(v, StringEntry(v, 1) + 4, 0xFFFFFFFEu); }},
        Corruption{"StringLengthHuge", [](auto& v) { Put32(v, StringEntry(v, 1) + 8, 0xFFFFFFFEu); }},
        Corruption{"OddLengthUtf16",
                   [](auto& v) {
                     // The text has 16 code units, 32 bytes; one less gives 31, which cannot be
                     // divided into UTF-16 units.
                     std::size_t e = StringEntry(v, 1);
                     Put32(v, e + 8, Get32(v, e + 8) - 1);
                   }},
        Corruption{"LoneHighSurrogate",
                   [](auto& v) { Put16(v, Get32(v, StringEntry(v, 1) + 4), 0xD800); }},
        Corruption{"LoneLowSurrogate",
                   [](auto& v) { Put16(v, Get32(v, StringEntry(v, 1) + 4), 0xDC00); }},
        Corruption{"SurrogatePairReversed",
                   [](auto& v) {
                     // Code units 6 and 7 lie at bytes 12 and 14 of the text. Writing DE00 before
                     // D83D leaves two valid halves in the wrong order.
                     std::size_t text = Get32(v, StringEntry(v, 3) + 4);
                     Put16(v, text + 12, 0xDE00);
                     Put16(v, text + 14, 0xD83D);
                   }},
        Corruption{"PairCutByTheLength",
                   [](auto& v) {  // the string ends right after the high surrogate
                     // 14 bytes are 7 code units, so unit 6, the high surrogate, becomes the last
                     // one and loses its partner.
                     std::size_t e = StringEntry(v, 3);
                     Put32(v, e + 8, 14);
                   }},
        Corruption{"NulCharacter", [](auto& v) { Put16(v, Get32(v, StringEntry(v, 1) + 4), 0); }},
        Corruption{"StringsOverlap",
                   [](auto& v) { Put32(v, StringEntry(v, 2) + 4, Get32(v, StringEntry(v, 1) + 4)); }},
        Corruption{"StringOverlapsHeader", [](auto& v) { Put32(v, StringEntry(v, 1) + 4, 8); }},
        Corruption{"IdsNotAscending", [](auto& v) { Put32(v, StringEntry(v, 2), 50); }},
        Corruption{"DuplicateId", [](auto& v) { Put32(v, StringEntry(v, 2), 100); }},
        Corruption{"StringCountHuge", [](auto& v) { Put32(v, kStringCount, 0x40000000u); }},
        Corruption{"DirectoryOutOfBounds",
                   [](auto& v) { Put32(v, kStringDirOffset, static_cast<std::uint32_t>(v.size() - 4)); }},
        Corruption{"MenuRecordsOutOfBounds",
                   [](auto& v) { Put32(v, Get32(v, kMenuDirOffset) + 8, 0x10000000u); }},
        Corruption{"PopupClaimsTooManyItems",
                   [](auto& v) {  // menu 104's popup "&File"
                     // The menu directory entry holds the offset of the menu's records at 4. In a
                     // record the command id is at 0, the number of children at 4 and the text
                     // offset at 8. "&File" has one child, and the 2 written here promises an item
                     // that does not exist.
                     std::size_t records = Get32(v, Get32(v, kMenuDirOffset) + 4);
                     Put32(v, records + 4, 2);
                   }},
        Corruption{"PopupWithCommandId",
                   [](auto& v) {
                     // A popup sends no command, so its id has to be 0; any other value in a
                     // record with children is an error.
                     std::size_t records = Get32(v, Get32(v, kMenuDirOffset) + 4);
                     Put32(v, records, 57665);
                   }},
        Corruption{"MenuTextOutOfBounds",
                   [](auto& v) {
                     std::size_t records = Get32(v, Get32(v, kMenuDirOffset) + 4);
                     Put32(v, records + 8, 0xFFFFFFF0u);
                   }},
        Corruption{"AcceleratorUnknownFlag",
                   [](auto& v) { Put16(v, Get32(v, Get32(v, kAccelDirOffset) + 4), 0x23); }},
        Corruption{"AcceleratorReservedField",
                   [](auto& v) { Put16(v, Get32(v, Get32(v, kAccelDirOffset) + 4) + 6, 1); }},
        Corruption{"StringOverlapsMenuText",
                   [](auto& v) {
                     // Points string 100 at the bytes of the menu's text. The offset is inside the
                     // image, so a bounds check alone would not notice that two resources claim
                     // the same data.
                     std::size_t records = Get32(v, Get32(v, kMenuDirOffset) + 4);
                     Put32(v, StringEntry(v, 1) + 4, Get32(v, records + 8));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceImage, DeeplyNestedMenuIsRefused) {
  // 40 nested popups: each record a popup with one child, the last an item.
  CResourceModule m;
  MenuItem item{u"x", 1, {}};
  // Each pass wraps the menu built so far in a new popup, from the inside out, so the item ends up
  // below 40 levels. ToImage still writes this, which leaves the refusal to FromImage.
  for (int i = 0; i < 40; ++i) item = MenuItem{u"p", 0, {item}};
  m.menus[1] = {item};
  std::vector<std::uint8_t> img = m.ToImage();
  std::string why;
  EXPECT_FALSE(Loads(img, &why));
  EXPECT_NE(why.find("deep"), std::string::npos) << why;
}

TEST(ResourceImage, OversizedImageIsRefused) {
  std::vector<std::uint8_t> img = SampleModule().ToImage();
  img.resize(kResourceModuleMaxSize + 1);
  // The size field is made to agree with the enlarged data, so a mismatch between the two cannot
  // be the reason for the refusal.
  Put32(img, 8, static_cast<std::uint32_t>(img.size()));
  EXPECT_FALSE(Loads(img));
}

// Every single-byte change is either refused or yields a module that
// serialises into an image that loads again; never a crash (the sanitizer
// build checks the memory accesses).
TEST(ResourceImage, ByteFlipsNeverCrash) {
  // Kept constant and copied for each trial, so that exactly one byte differs from the valid image
  // every time.
  const std::vector<std::uint8_t> img = SampleModule().ToImage();
  for (std::size_t i = 0; i < img.size(); ++i) {
    // The masks flip the lowest bit, the highest bit and all eight bits: a byte 0x03 becomes 0x02,
    // 0x83 and 0xFC.
    for (std::uint8_t x : {0x01, 0x80, 0xFF}) {
      std::vector<std::uint8_t> v = img;
      v[i] ^= x;
      auto m = CResourceModule::FromImage(v.data(), v.size());
      // A changed byte may still give a valid image, for instance one with a different letter in a
      // text. What was accepted must then be written out as an image that FromImage accepts too.
      if (m) {
        std::vector<std::uint8_t> again = m->ToImage();
        EXPECT_TRUE(Loads(again)) << "byte " << i;
      }
    }
  }
}
