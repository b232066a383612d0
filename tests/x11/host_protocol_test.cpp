/*
 * Checks that host messages and replies packed into the long slots of an X client message decode
 * to the same values, and that UTF-16 text becomes code points with nothing ill-formed passed on.
 */
#include "platform/x11/host_protocol.h"

#include <gtest/gtest.h>

#include "platform/x11/code_points.h"

namespace orvela::platform::x11 {
namespace {

TEST(HostProtocol, EscapeNotificationSurvivesTheClientMessageSlots) {
  const HostMessage sent{0x0400, 27, 0xC0010001u, 7, 0x01200005u};
  const ClientData data = EncodeHostMessage(sent);
  // Slot 2, which carries lparam, is checked only after decoding, since its top bit is set and the
  // raw long may hold it widened either way.
  EXPECT_EQ(data[0], 0x0400);
  EXPECT_EQ(data[1], 27);
  EXPECT_EQ(data[3], 7);
  EXPECT_EQ(data[4], 0x01200005);
  const HostMessage got = DecodeHostMessage(data);
  EXPECT_EQ(got.message, 0x0400u);
  EXPECT_EQ(got.wparam, 27u);
  EXPECT_EQ(got.lparam, 0xC0010001u);
  EXPECT_EQ(got.serial, 7u);
  EXPECT_EQ(got.replyWindow, 0x01200005u);
}

TEST(HostProtocol, SlotsWidenedWithTheSignBitStillDecodeAs32Bits) {
  // A 32-bit server value with the top bit set may come back sign-extended in a 64-bit long.
  ClientData data{0x400, 27, static_cast<long>(static_cast<std::int32_t>(0xC0010001u)), 1, 2};
  EXPECT_EQ(DecodeHostMessage(data).lparam, 0xC0010001u);
  const HostReply reply = DecodeHostReply(EncodeHostReply({42, 1}));
  EXPECT_EQ(reply.serial, 42u);
  EXPECT_EQ(reply.result, 1u);
}

TEST(CodePoints, SurrogatePairsJoinAndLoneSurrogatesBecomeReplacements) {
  EXPECT_EQ(CodePointsFromUtf16(u"ab"), U"ab");
  EXPECT_EQ(CodePointsFromUtf16(u"\U0001F600x"), U"\U0001F600x");
  // 0xD800 has no low half after it and 0xDC00 no high half before it; the final 0 only ends the
  // array.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  EXPECT_EQ(CodePointsFromUtf16(lone), U"a\uFFFDb\uFFFD");
  const char16_t trailing[] = {u'a', 0xD83D, 0};
  EXPECT_EQ(CodePointsFromUtf16(trailing), U"a\uFFFD");
}

}  // namespace
}  // namespace orvela::platform::x11
