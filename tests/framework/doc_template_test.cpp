// The single-document template: document, frame and view from their run-time
// classes, the order of their creation, the frame's resources and title.
#include <gtest/gtest.h>

#include "tests/framework/test_app.h"

namespace fwtest {
namespace {

using DocTemplate = FrameworkTest;

// The template is given only run-time classes, so the test checks the concrete type of each object
// and then the links between them: view to frame, view to document, and frame to document through
// its active view.
TEST_F(DocTemplate, CreatesDocumentFrameAndViewThroughTheirRuntimeClasses) {
  ASSERT_TRUE(Start());
  CFrameWnd* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CTestFrame)));
  CView* view = frame->GetActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CTestView)));
  EXPECT_EQ(view->GetParent(), frame);
  ASSERT_NE(view->GetDocument(), nullptr);
  EXPECT_TRUE(view->GetDocument()->IsKindOf(RUNTIME_CLASS(CTestDoc)));
  EXPECT_EQ(frame->GetActiveDocument(), view->GetDocument());
  EXPECT_EQ(Rec().viewsAlive, 1);
  EXPECT_EQ(Rec().framesAlive, 1);
  EXPECT_EQ(Rec().docsAlive, 1);
}

TEST_F(DocTemplate, FirstUpdateRunsWithTheMainWindowSetAndTheFrameStillHidden) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Rec().initialUpdates, 1);
  // Without this check the comparison below would also pass if both pointers were null.
  ASSERT_NE(Rec().mainWndAtInitialUpdate, nullptr);
  EXPECT_EQ(Rec().mainWndAtInitialUpdate, Rec().parentFrameAtInitialUpdate);
  EXPECT_FALSE(Rec().frameVisibleAtInitialUpdate);
  // Shown after the first update.
  EXPECT_TRUE(Frame()->IsWindowVisible());
  EXPECT_TRUE(fake->frame().state.visible);
}

// Nothing is pumped here, so the title is still the bare "Folium"; the document's name joins it
// only when the frame becomes idle.
TEST_F(DocTemplate, FrameIsLoadedWithTitleMenuAndAcceleratorsOfItsResource) {
  ASSERT_TRUE(Start());
  CFrameWnd* frame = Frame();
  EXPECT_EQ(frame->m_strTitle, u"Folium");  // first field of the document string
  EXPECT_EQ(fake->frame().state.title, u"Folium");
  EXPECT_TRUE(fake->frame().state.hasMenu);
  ASSERT_NE(frame->GetMenu(), nullptr);
  ASSERT_EQ(frame->GetMenu()->GetItems().size(), 1u);
  EXPECT_EQ(frame->GetMenu()->GetItems()[0].text, u"&File");
  EXPECT_TRUE(frame->m_bHasAccelTable);
  EXPECT_EQ(frame->m_accelTable.size(), 6u);
  // The frame's PreCreateWindow took the decorations away; FWS_ADDTOTITLE stays.
  EXPECT_EQ(frame->GetStyle() & ~WS_VISIBLE, FWS_ADDTOTITLE);
  // The document's default title: the template names none.
  EXPECT_EQ(Rec().docTitlesSet, std::vector<CString>{CString(u"Untitled")});
}

// The caption is the one expected after pumping. With the style replaced it stays at the frame's
// own title.
struct TitleCase {
  const char* name;
  bool replaceFrameStyle;
  const char16_t* caption;
};

class FrameTitle : public FrameworkTest, public ::testing::WithParamInterface<TitleCase> {};

// The caption is composed from the document's title once the waiting
// messages are handled, and only while the style still asks for it.
TEST_P(FrameTitle, FollowsTheStyleWhenTheFrameBecomesIdle) {
  // Has to be set before Start(), which creates the frame and with it the style.
  Rec().replaceFrameStyle = GetParam().replaceFrameStyle;
  ASSERT_TRUE(Start());
  CString text;
  // Before the pump both cases read the same, since composing the caption waits for idle time.
  Frame()->GetWindowText(text);
  EXPECT_EQ(text, u"Folium");
  Pump();
  Frame()->GetWindowText(text);
  EXPECT_EQ(text, GetParam().caption);
  EXPECT_EQ(fake->frame().state.title, GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Styles, FrameTitle,
                         ::testing::Values(TitleCase{"style kept", false, u"Folium - Untitled"},
                                           TitleCase{"style replaced", true, u"Folium"}),
                         NameOf<TitleCase>);

TEST_F(DocTemplate, SetWindowTextReachesTheWindowSystemAndStays) {
  // With the style kept, the idle update would compose the caption again and overwrite the text
  // set below.
  Rec().replaceFrameStyle = true;
  ASSERT_TRUE(Start());
  Frame()->SetWindowText(u"My title");
  Pump();
  CString text;
  Frame()->GetWindowText(text);
  EXPECT_EQ(text, u"My title");
  EXPECT_EQ(fake->frame().state.title, u"My title");
  char16_t buffer[4];
  // Four places hold three characters and the terminator, so "My title" is cut to "My " and 3 is
  // returned.
  EXPECT_EQ(Frame()->GetWindowText(buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"My ");
}

TEST_F(DocTemplate, DocumentTitleRefreshesTheCaption) {
  ASSERT_TRUE(Start());
  // Lets the first caption, "Folium - Untitled", be composed, so that the second pump has to
  // notice the changed title.
  Pump();
  Frame()->GetActiveDocument()->SetTitle(u"notes");
  // SetTitle is followed by a pump because the caption is refreshed at idle time. The frame's own
  // title stays in front, and only the document's part changes.
  Pump();
  CString text;
  Frame()->GetWindowText(text);
  EXPECT_EQ(text, u"Folium - notes");
}

TEST_F(DocTemplate, ClosingTheFrameDestroysViewAndDocument) {
  ASSERT_TRUE(Start());
  Pump();
  // Plays the user closing the window. The pump below then handles the destruction and reports the
  // end of the loop with code 0.
  Client().onCloseRequest(fake->lastFrame);
  int code = -1;
  EXPECT_FALSE(AfxPumpPendingMessages(&code));
  EXPECT_EQ(code, 0);
  // The fake only marks a destroyed frame and keeps its entry, so it can still be read after the
  // frame object is gone.
  EXPECT_TRUE(fake->frame().destroyed);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  // The counts show that closing the frame also deletes the view and the document; the test
  // deletes nothing itself.
  EXPECT_EQ(Rec().viewsAlive, 0);
  EXPECT_EQ(Rec().framesAlive, 0);
  EXPECT_EQ(Rec().docsAlive, 0);
}

}  // namespace
}  // namespace fwtest
