// Strict UTF-8 decoding of file contents and the detection of a sequence cut
// off by the end of the bytes at hand.
#include <gtest/gtest.h>

#include "platform/utf8.h"

using orvela::platform::DecodeUtf8;
using orvela::platform::Utf8CutTail;
using orvela::platform::Utf8Kind;

namespace {
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }
}  // namespace

TEST(Utf8Decode, KindsLengthsAndCodePoints) {
  struct Case {
    std::string bytes;
    Utf8Kind kind;
    std::size_t length;
    char32_t cp;
  };
  const Case cases[] = {
      {"A", Utf8Kind::valid, 1, U'A'},
      {"\xC3\xA9", Utf8Kind::valid, 2, U'\u00E9'},
      {"\xE4\xB8\xAD", Utf8Kind::valid, 3, U'\u4E2D'},
      {"\xF0\x9F\x98\x80", Utf8Kind::valid, 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", Utf8Kind::valid, 4, U'\U0010FFFF'},
      {"\x80", Utf8Kind::invalid, 1, 0xFFFD},              // stray continuation
      {"\xC0\x80", Utf8Kind::invalid, 1, 0xFFFD},          // overlong
      {"\xE0\x80\x80", Utf8Kind::invalid, 1, 0xFFFD},      // overlong
      {"\xF0\x80\x80\x80", Utf8Kind::invalid, 1, 0xFFFD},  // overlong
      {"\xED\xA0\x80", Utf8Kind::invalid, 1, 0xFFFD},      // a surrogate
      {"\xF4\x90\x80\x80", Utf8Kind::invalid, 1, 0xFFFD},  // above U+10FFFF
      {"\xF5\x80\x80\x80", Utf8Kind::invalid, 1, 0xFFFD},
      {"\xE4\x41", Utf8Kind::invalid, 1, 0xFFFD},          // interrupted
      {"\xE4\xB8", Utf8Kind::incomplete, 2, 0xFFFD},
      {"\xF0\x9F\x98", Utf8Kind::incomplete, 3, 0xFFFD},
      {"\xC3", Utf8Kind::incomplete, 1, 0xFFFD},
  };
  for (const Case& c : cases) {
    auto s = DecodeUtf8(U(c.bytes.c_str()), c.bytes.size());
    EXPECT_EQ(s.kind, c.kind) << testing::PrintToString(c.bytes);
    EXPECT_EQ(s.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(s.codePoint, c.cp) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8Decode, CutTail) {
  struct Case {
    std::string bytes;
    std::size_t tail;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"ab\xC3", 1},
      {"ab\xE4\xB8", 2},
      {"\xF0\x9F\x98", 3},
      {"a\xF0\x9F\x98\x80", 0},  // complete
      {"a\xE4\xB8\xAD", 0},
      {"a\x80\x80", 0},          // no lead within reach
      {"a\xE0\x80", 0},          // not the start of any valid sequence
      {"a\xED\xA0", 0},          // would be a surrogate
      {"a\xC3\xA9\xE4", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8CutTail(U(c.bytes.c_str()), c.bytes.size()), c.tail) << testing::PrintToString(c.bytes);
}
