// The settings look-ups: one table of files and look-ups, run on the same text
// stored as UTF-16 with its mark, as 8-bit text in a single-byte code page and
// as 8-bit text in UTF-8.
#include <chrono>
#include <climits>
#include <clocale>
#include <thread>

#include <gtest/gtest.h>

#include "framework/file.h"
#include "settings/ini_reader.h"
#include "tests/platform/test_files.h"

using namespace orvela::testing;

namespace {

// Writes small settings files and checks what ReadIniInt and ReadIniString return for them.
// Cases() pairs each text with look-ups built by Int and Str; the first test stores every text in
// every storage form and passes each look-up to RunLookup. The code page has to be set before a
// text is encoded and stay set while it is read, since 8-bit files depend on it at both ends. The
// remaining tests cover marks, locks, re-reading after a change, buffer padding, the locale and
// TrimWhiteSpace.
struct Lookup {
  // Selects the fields that count: intDefault and intExpected when true, the string fields and
  // capacity when false.
  bool integer;
  // A bare pointer, so that a case can pass null; the text must outlive the table.
  const char16_t* section;
  std::u16string key;
  int intDefault = 0;
  std::u16string strDefault;
  // Counted in characters with the terminator: 7 leaves room for "Lucida", and 8 gives the same
  // result because the blank that would come seventh is trimmed.
  DWORD capacity = 0;
  int intExpected = 0;
  std::u16string strExpected;
};

Lookup Int(const char16_t* section, std::u16string key, int def, int expected) {
  return {true, section, std::move(key), def, u"", 0, expected, u""};
}

Lookup Str(const char16_t* section, std::u16string key, std::u16string def, DWORD capacity,
           std::u16string expected) {
  return {false, section, std::move(key), 0, std::move(def), capacity, 0, std::move(expected)};
}

struct IniCase {
  const char* name;
  // Has to be representable in ISO-8859-1, because every text is also stored in that code page;
  // the U+00FC of the non-ASCII case is.
  std::u16string text;
  std::vector<Lookup> lookups;
};

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

// Integers and strings treat a value differently. An integer is read from the character right
// after the "=", so " 12", "-5" and "0x1A" all give 0, while an empty value gives the default. A
// string loses its comment and outer blanks, and an empty value stays empty instead of giving the
// default. Numbers above INT_MAX are held at INT_MAX, and only 15 digits are read: fourteen zeros
// and "42" give 4.
std::vector<IniCase> Cases() {
  // Static because a Lookup keeps only the pointer from c_str(), which would dangle after the
  // return if these were plain locals.
  static const std::u16string s250 = Repeat(u's', 250);
  // One character more than the longest section name that is found: with 250 the key is read, with
  // 251 the look-up gives its default of 0 although the file says 2.
  static const std::u16string t251 = Repeat(u't', 251);
  // Some rows turn on how lines are cut. A line is read up to 1023 characters and the rest counts
  // as a new line, so "zz=77" behind 1023 x's is a key of its own and "[other]" there closes the
  // section. "FaceName=a=b" splits at the last "=", which makes the key "FaceName=a". A leading
  // ";" hides a line, whereas "#a" is an ordinary key.
  return {
      {"plain sections and keys",
       u"[Tab]\r\nNumSpaces=8\r\n[Font]\r\nnSize=14\r\nFaceName=Courier New\r\n",
       {Int(u"Tab", u"NumSpaces", 4, 8), Int(u"Font", u"nSize", 12, 14),
        Str(u"Font", u"FaceName", u"x", 128, u"Courier New"), Int(u"Font", u"nWeight", 500, 500),
        Int(u"Missing", u"nSize", 7, 7), Str(u"Missing", u"FaceName", u"Courier New", 128, u"Courier New")}},
      {"blanks around the key",
       u"[Font]\n  nSize   =16\n\tnWeight\t=700\n",
       {Int(u"Font", u"nSize", 12, 16), Int(u"Font", u"nWeight", 500, 700)}},
      {"the value's start is not trimmed for integers",
       u"[Font]\nnSize= 12\nnWeight=-5\nx=+5\ny=\t3\nz=0x1A\n",
       {Int(u"Font", u"nSize", 12, 0), Int(u"Font", u"nWeight", 500, 0), Int(u"Font", u"x", 9, 0),
        Int(u"Font", u"y", 9, 0), Int(u"Font", u"z", 9, 0)}},
      {"digits followed by a comment",
       u"[Alloc]\nMaxNumLines=1234567 ; many\n",
       {Int(u"Alloc", u"MaxNumLines", 1, 1234567), Str(u"Alloc", u"MaxNumLines", u"64000", 32, u"1234567")}},
      {"string values: comment cut, then trimmed",
       u"[Font]\nFaceName=  Lucida Console   ; the font\n[Alloc]\nMaxNumLines=  +64000  \n",
       {Str(u"Font", u"FaceName", u"x", 128, u"Lucida Console"),
        Str(u"Alloc", u"MaxNumLines", u"64000", 32, u"+64000")}},
      {"empty values",
       u"[Font]\nFaceName=\nnSize=\n[Other]\nFaceName=   ; only a comment\n",
       {Str(u"Font", u"FaceName", u"Courier New", 128, u""), Int(u"Font", u"nSize", 12, 12),
        Str(u"Other", u"FaceName", u"Courier New", 128, u"")}},
      {"header in other letter case with blanks outside the brackets",
       u"  [fOnT]\t \nNSIZE=20\n",
       {Int(u"Font", u"nSize", 12, 20)}},
      {"blank inside the brackets", u"[ Font]\nnSize=20\n", {Int(u"Font", u"nSize", 12, 12)}},
      {"comment after the header", u"[Font] ; fonts\nnSize=20\n", {Int(u"Font", u"nSize", 12, 12)}},
      {"only the first section of a name is searched",
       u"[Font]\nnWeight=300\n[Tab]\nNumSpaces=2\n[Font]\nnSize=30\n",
       {Int(u"Font", u"nSize", 12, 12), Int(u"Font", u"nWeight", 500, 300), Int(u"Tab", u"NumSpaces", 4, 2)}},
      {"keys above the first header belong to no section",
       u"nSize=40\n[Font]\nnWeight=1\n",
       {Int(u"Font", u"nSize", 12, 12), Int(u"Font", u"nWeight", 500, 1)}},
      {"a line is split at its last =",
       u"[Font]\nFaceName=a=b\n",
       {Str(u"Font", u"FaceName", u"Courier New", 128, u"Courier New"), Str(u"Font", u"FaceName=a", u"", 128, u"b")}},
      {"the first matching key line wins", u"[Font]\nnSize=1\nnSize=2\n", {Int(u"Font", u"nSize", 12, 1)}},
      {"comments, number signs and lines without =",
       u"[K]\n;a=1\n#a=2\n\n   \njust words\na=3\n",
       {Int(u"K", u"a", 9, 3), Int(u"K", u"#a", 9, 2), Int(u"K", u";a", 9, 9)}},
      {"integers out of range and the 15-digit limit",
       u"[N]\nbig=2147483647\nover=2147483648\nhuge=9999999999999999999\nzeros=0000000000000042\n"
       u"near=2147483646\n",
       {Int(u"N", u"big", 0, INT_MAX), Int(u"N", u"over", 0, INT_MAX), Int(u"N", u"huge", 0, INT_MAX),
        Int(u"N", u"zeros", 0, 4), Int(u"N", u"near", 0, 2147483646)}},
      {"a long line does not hide what follows; its rest is a line of its own",
       u"[S]\n" + Repeat(u'x', 1023) + u"zz=77\nkey=5\n",
       {Int(u"S", u"zz", 0, 77), Int(u"S", u"key", 0, 5)}},
      {"the rest of a long line can end the section",
       u"[S]\n" + Repeat(u'x', 1023) + u"[other]\nkey=5\n",
       {Int(u"S", u"key", 0, 0)}},
      {"CRs anywhere are dropped", u"[T\rab]\r\r\nNum\rSpaces=\r6\r\n", {Int(u"Tab", u"NumSpaces", 4, 6)}},
      {"capacity of the string buffer",
       u"[Font]\nFaceName=Lucida Console\n",
       {Str(u"Font", u"FaceName", u"Courier New", 1, u""), Str(u"Missing", u"FaceName", u"Courier New", 1, u""),
        Str(u"Missing", u"FaceName", u"Courier New", 5, u"Cour"), Str(u"Font", u"FaceName", u"x", 7, u"Lucida"),
        Str(u"Font", u"FaceName", u"x", 8, u"Lucida")}},
      {"section names of 250 and 251 characters",
       std::u16string(u"[").append(Repeat(u's', 250)) + u"]\nk=1\n[" + Repeat(u't', 251) + u"]\nk=2\n",
       {Int(s250.c_str(), u"k", 0, 1), Int(t251.c_str(), u"k", 0, 0)}},
      {"a null section gives the default", u"[Font]\nnSize=20\n", {Int(nullptr, u"nSize", 12, 12)}},
      {"non-ASCII text", u"[Font]\nFaceName=D\u00FCsseldorf Sans\n", {Str(u"Font", u"FaceName", u"", 128, u"D\u00FCsseldorf Sans")}},
      {"last line without LF", u"[Tab]\nNumSpaces=3", {Int(u"Tab", u"NumSpaces", 4, 3)}},
  };
}

struct Storage {
  const char* name;
  const char* codePage;
  // True stores the text through Utf16Bytes; false converts it with the system code page, which is
  // codePage at that moment.
  bool utf16;
};

const Storage kStorages[] = {
    {"UTF-16 with mark", "ISO-8859-1", true},
    {"8-bit, single-byte code page", "ISO-8859-1", false},
    {"8-bit, UTF-8 code page", "UTF-8", false},
};

void RunLookup(const Lookup& l, const CString& path) {
  SCOPED_TRACE(CString(std::u16string_view(l.key)).ToUtf8());
  if (l.integer) {
    EXPECT_EQ(ReadIniInt(l.section, l.key.c_str(), l.intDefault, path), l.intExpected);
    return;
  }
  // One element longer than the capacity passed on, and filled with '#', so that a write past the
  // end shows in the last element.
  std::vector<char16_t> buf(l.capacity + 1, u'#');
  DWORD n = ReadIniString(l.section, l.key.c_str(), l.strDefault.c_str(), buf.data(), l.capacity, path);
  EXPECT_EQ(std::u16string(buf.data()), l.strExpected) << CString(std::u16string_view(buf.data())).ToUtf8();
  // The returned length leaves out the terminator and describes the text after cutting: 6 for
  // "Lucida" with a capacity of 7.
  EXPECT_EQ(n, l.strExpected.size());
  EXPECT_EQ(buf[l.capacity], u'#');  // nothing written beyond the capacity
}

}  // namespace

TEST(IniLookup, EveryRuleInEveryEncoding) {
  const std::vector<IniCase> cases = Cases();
  for (const Storage& storage : kStorages) {
    // Covers both the encoding of the text and the look-ups, which must agree on the code page.
    CodePageScope scope(storage.codePage);
    for (const IniCase& c : cases) {
      SCOPED_TRACE(std::string(storage.name) + ": " + c.name);
      // A new folder for each case, so that no look-up meets the file of the case before.
      TempDir dir;
      std::string bytes = storage.utf16 ? Utf16Bytes(c.text)
                                        : orvela::platform::SystemCodePage().FromUnicode(c.text);
      CString path = Wide(dir.Write("Orvela.INI", bytes));
      for (const Lookup& l : c.lookups) RunLookup(l, path);
    }
  }
}

TEST(IniLookup, Utf8MarkBecomesPartOfTheFirstLine) {
  for (const char* codePage : {"ISO-8859-1", "UTF-8"}) {
    CodePageScope scope(codePage);
    TempDir dir;
    // The mark stands directly before "[Font]", so that line is no header, the section is missing
    // and the default 12 comes back.
    CString first = Wide(dir.Write("a.ini", "\xEF\xBB\xBF[Font]\nnSize=9\n"));
    EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, first), 12) << codePage;
    // Here the mark has the first line to itself, so the header on the second line is found and 9
    // is read.
    CString later = Wide(dir.Write("b.ini", "\xEF\xBB\xBF\n[Font]\nnSize=9\n"));
    EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, later), 9) << codePage;
  }
}

TEST(IniLookup, UnreadableFilesGiveTheDefault) {
  TempDir dir;
  char16_t buf[16];
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(dir.Path("missing.ini"))), 12);
  // The default is copied into the buffer as a found value would be, and its length, 11 for
  // "Courier New", is returned.
  EXPECT_EQ(ReadIniString(u"Font", u"FaceName", u"Courier New", buf, 16, Wide(dir.Path("missing.ini"))), 11u);
  EXPECT_EQ(std::u16string(buf), u"Courier New");
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(dir.Path(""))), 12);  // a directory
  // A file that a writer holds open cannot be opened: the default.
  std::string path = dir.Write("Orvela.INI", "[Font]\nnSize=20\n");
  {
    CFile writer;
    // Denies others access while it is open, so the look-up inside this block cannot open the
    // file.
    ASSERT_TRUE(writer.Open(Wide(path), CFile::modeReadWrite | CFile::shareDenyWrite));
    EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 12);
  }
  // The writer is gone at the end of its block; the earlier failure was not remembered, and the
  // value 20 is read.
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 20);
}

TEST(IniLookup, EachLookupOpensAndClosesTheFile) {
  TempDir dir;
  std::string path = dir.Write("Orvela.INI", "[Font]\nnSize=20\n");
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 20);
  {  // No lock outlives the look-up: a writer gets the file at once.
    CFile writer;
    ASSERT_TRUE(writer.Open(Wide(path), CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite));
    // 16 is the exact length of the text: 7 bytes for the header line and 9 for the key line,
    // without the terminator.
    writer.Write("[Font]\nnSize=33\n", 16);
  }
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 33);  // the change is seen
}

// A start makes dozens of look-ups: a file whose last change is well past
// is read once, and read again once it changes.
TEST(IniLookup, ASettledFileIsReadOnceUntilItChanges) {
  TempDir dir;
  std::string path = dir.Write("Orvela.INI", "[Font]\nnSize=20\n");
  // Only a file changed at least 2 s before it was read is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  // Reads the file, by now old enough, and leaves its contents kept for the look-ups that follow.
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 20);
  {  // Kept: not opened again, which the writer's lock would refuse.
    CFile writer;
    ASSERT_TRUE(writer.Open(Wide(path), CFile::modeReadWrite | CFile::shareDenyWrite));
    // The file on disk is locked here, so 20 can only come from the kept contents; a refused open
    // would have given 12.
    EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 20);
  }
  {  // A change to the same length.
    CFile writer;
    ASSERT_TRUE(writer.Open(Wide(path), CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite));
    // Old and new text are both 16 bytes long, so comparing sizes alone would miss the change and
    // still give 20.
    writer.Write("[Font]\nnSize=33\n", 16);
  }
  EXPECT_EQ(ReadIniInt(u"Font", u"nSize", 12, Wide(path)), 33);
}

TEST(IniLookup, StringBufferIsPaddedWithTerminators) {
  TempDir dir;
  CString path = Wide(dir.Write("Orvela.INI", "[Font]\nFaceName=Ab\n"));
  char16_t buf[8];
  // Marks every element, so that the ones the look-up has set to zero can be told from untouched
  // ones.
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(ReadIniString(u"Missing", u"FaceName", u"xyz", buf, 8, path), 3u);
  // "xyz" fills elements 0 to 2; elements 3 to 7 must all be zero, not just the one that ends the
  // text.
  for (int k = 3; k < 8; ++k) EXPECT_EQ(buf[k], 0) << k;
  // Uses the same buffer again: the shorter "Ab" has to put its terminator where the z of the
  // default stood.
  EXPECT_EQ(ReadIniString(u"Font", u"FaceName", u"xyz", buf, 8, path), 2u);
  EXPECT_EQ(std::u16string(buf), u"Ab");
}

TEST(IniLookup, LocaleSpacesAreTrimmedToo) {
  // Copied into a string because a later setlocale call may overwrite the storage the returned
  // pointer refers to.
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  TempDir dir;
  // U+3000 and U+2003 are spaces only to a locale that knows them. They surround the header and
  // the value here, so without trimming them the section would not be found or the name would come
  // back longer than the 6 characters of "Mincho".
  CString path = Wide(dir.Write("Orvela.INI", Utf16Bytes(u"\u3000[Font]\u3000\nFaceName=\u2003Mincho\u3000;x\n")));
  char16_t buf[32];
  EXPECT_EQ(ReadIniString(u"Font", u"FaceName", u"", buf, 32, path), 6u);
  EXPECT_EQ(std::u16string(buf), u"Mincho");
  // The locale belongs to the whole process, so the saved one is put back for later tests.
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TrimWhiteSpace, InPlace) {
  struct Case {
    std::u16string in;
    std::u16string out;
  };
  // Text made only of blanks becomes empty, and blanks between other characters, as in "a b",
  // stay.
  const Case cases[] = {
      {u"", u""},
      {u"   ", u""},
      {u"  a b  ", u"a b"},
      {u"\t\r\n\v\fx\t\n", u"x"},
      {u"x", u"x"},
      {u"x  ", u"x"},
      {u"  x", u"x"},
  };
  for (const Case& c : cases) {
    // TrimWhiteSpace changes the text where it stands, so each case gets a writable copy.
    std::vector<char16_t> buf(c.in.begin(), c.in.end());
    buf.push_back(0);
    buf.push_back(u'#');  // the terminator is moved, nothing after it
    TrimWhiteSpace(buf.data());
    EXPECT_EQ(std::u16string(buf.data()), c.out);
    EXPECT_EQ(buf.back(), u'#');
  }
  // A null pointer is accepted and the call simply returns.
  TrimWhiteSpace(nullptr);
}
