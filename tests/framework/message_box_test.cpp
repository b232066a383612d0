// Message boxes: text from the resources, caption the application title, and
// a nested loop that keeps messages, timers and painting going.
#include <gtest/gtest.h>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

using MessageBox = FrameworkTest;

TEST_F(MessageBox, TextComesFromTheStringTableAndTheCaptionIsTheTitle) {
  EXPECT_EQ(AfxMessageBox(100, MB_OK, static_cast<UINT>(-1)), IDOK);
  ASSERT_EQ(fake->boxes.size(), 1u);
  EXPECT_EQ(fake->boxes[0].caption, u"Folium");
  EXPECT_EQ(fake->boxes[0].text, u"This program needs a filename like parameter.");
  EXPECT_EQ(fake->boxes[0].type, MB_OK);
  EXPECT_EQ(fake->boxes[0].owner, 0u);  // no frame yet

  AfxMessageBox(4242);  // no such string
  ASSERT_EQ(fake->boxes.size(), 2u);
  EXPECT_EQ(fake->boxes[1].text, u"");
}

TEST_F(MessageBox, BelongsToTheMainFrameOnceThereIsOne) {
  ASSERT_TRUE(Start());
  AfxMessageBox(100);
  EXPECT_EQ(fake->boxes.back().owner, fake->lastFrame);
}

TEST_F(MessageBox, TheNestedLoopRunsMessagesTimersAndPainting) {
  ASSERT_TRUE(Start());
  Pump();
  Rec().log.clear();
  fake->boxWaits = 5;  // each wait lets the time asked for pass
  View()->SetTimer(1, 200);
  View()->PostMessage(kUserMessage, 8);
  View()->Invalidate();
  AfxMessageBox(100);
  ASSERT_GE(Rec().log.size(), 3u);
  EXPECT_EQ(Rec().log[0], "user:8");
  EXPECT_EQ(Rec().log[1], "paint");
  int timers = 0;
  for (const std::string& e : Rec().log) timers += e == "timer:1";
  // One tick per wait; the box closes during its last wait.
  EXPECT_EQ(timers, 4);
}

TEST_F(MessageBox, AQuitTakenInsideTheBoxEndsTheLoopAfterIt) {
  ASSERT_TRUE(Start());
  Pump();
  Rec().log.clear();
  fake->boxWaits = 2;
  ::PostQuitMessage(4);
  View()->PostMessage(kUserMessage, 1);
  AfxMessageBox(100);
  EXPECT_EQ(Rec().log.front(), "user:1");  // handled inside the box
  int code = -1;
  EXPECT_FALSE(AfxPumpPendingMessages(&code));
  EXPECT_EQ(code, 4);
}

TEST_F(MessageBox, InputToTheFrameIsIgnoredWhileTheBoxIsOpen) {
  ASSERT_TRUE(Start());
  Pump();
  fake->boxWaits = 1;
  fake->script.push_back([this] {
    Client().onKey(fake->lastFrame, VK_NEXT, 0);
    Client().onCloseRequest(fake->lastFrame);
  });
  AfxMessageBox(100);
  EXPECT_TRUE(fake->script.empty());
  Pump();
  EXPECT_TRUE(Rec().commands.empty());
  EXPECT_FALSE(fake->frame().destroyed);
  // The same input without a box does arrive.
  Client().onKey(fake->lastFrame, VK_NEXT, 0);
  Pump();
  EXPECT_EQ(Rec().commands, std::vector<UINT>{kCmdPageDown});
}

}  // namespace
}  // namespace fwtest
