// The prompt line on its own: editing, history, progress and messages.
#include "viewer/prompt_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const CString& s) { return s.ToUtf8(); }

// A prompt with its callbacks wired to counters and a list, so that a test can check what was
// reported and how often. onChange captures this, so a Recorder has to stay where it was built: a
// copy would still count into the first one.
struct Recorder {
  CPromptLine prompt;
  std::vector<std::string> submitted;
  int cancelled = 0;
  int changes = 0;
  Recorder() {
    prompt.onChange = [this]() { ++changes; };
  }
  void open(const char16_t* kind = u"goto") {
    prompt.Open(CString(u"Go to line:"), kind, [this](const CString& t) { submitted.push_back(Utf8(t)); });
  }
  // Expects the prompt to take each character, so it suits an open prompt; a closed one refuses
  // them.
  void type(const std::u32string& text) {
    for (char32_t c : text) EXPECT_TRUE(prompt.OnChar(c));
  }
};

TEST(PromptLine, EditsAndSubmitsWithEnter) {
  Recorder r;
  EXPECT_FALSE(r.prompt.IsShown());
  EXPECT_EQ(Utf8(r.prompt.GetText()), "");
  r.open();
  EXPECT_EQ(r.prompt.GetState(), CPromptLine::State::Editing);
  EXPECT_EQ(Utf8(r.prompt.GetText()), "Go to line:");
  r.type(U"12x");
  // Back removes the x from 12x, so the 3 that follows makes 123.
  EXPECT_TRUE(r.prompt.OnKeyDown(VK_BACK));
  r.type(U"3");
  EXPECT_EQ(Utf8(r.prompt.GetText()), "Go to line:123");
  EXPECT_TRUE(r.prompt.OnKeyDown(VK_RETURN));
  EXPECT_FALSE(r.prompt.IsShown());
  // The callback gets the edited text alone, without the label that GetText puts before it.
  EXPECT_EQ(r.submitted, std::vector<std::string>{"123"});
  EXPECT_GT(r.changes, 0);
}

TEST(PromptLine, EscapeClosesAndDoesNothingElse) {
  Recorder r;
  r.open();
  r.type(U"42");
  EXPECT_TRUE(r.prompt.OnKeyDown(VK_ESCAPE));
  EXPECT_FALSE(r.prompt.IsShown());
  EXPECT_TRUE(r.submitted.empty());
  // Closed, it takes nothing.
  EXPECT_FALSE(r.prompt.OnKeyDown(VK_ESCAPE));
  EXPECT_FALSE(r.prompt.OnChar(U'x'));
}

TEST(PromptLine, KeysWhileEditing) {
  // Keys that type nothing are kept from the page; keys that type come back
  // as characters and are left alone here.
  struct Case {
    UINT vk;
    BOOL taken;
  } cases[] = {{VK_PRIOR, TRUE}, {VK_NEXT, TRUE}, {VK_HOME, TRUE}, {VK_END, TRUE},  {VK_LEFT, TRUE},
               {VK_RIGHT, TRUE}, {VK_TAB, TRUE},  {VK_F1, TRUE},   {VK_DELETE, TRUE}, {'A', FALSE},
               {'7', FALSE},     {VK_SPACE, FALSE}, {0xBA, FALSE}};
  // A fresh prompt for each key, so that an earlier key cannot change the state in which the next
  // one is judged.
  for (const Case& c : cases) {
    Recorder r;
    r.open();
    EXPECT_EQ(r.prompt.OnKeyDown(c.vk), c.taken) << c.vk;
    EXPECT_EQ(r.prompt.GetState(), CPromptLine::State::Editing) << c.vk;
  }
}

TEST(PromptLine, CharactersBeyondTheBasicPlaneAndControlCharacters) {
  Recorder r;
  r.open();
  r.type(U"a\U0001F600\u00e9");
  EXPECT_EQ(Utf8(r.prompt.GetEditText()), "a\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_TRUE(r.prompt.OnChar(0x07));  // taken, not added
  // The length counts UTF-16 units: one for a, two for the surrogate pair and one for the accented
  // e make 4. The control character added none.
  EXPECT_EQ(r.prompt.GetEditText().GetLength(), 4);
  r.prompt.OnKeyDown(VK_BACK);
  r.prompt.OnKeyDown(VK_BACK);  // the surrogate pair goes as one
  EXPECT_EQ(Utf8(r.prompt.GetEditText()), "a");
  r.prompt.OnKeyDown(VK_BACK);
  r.prompt.OnKeyDown(VK_BACK);  // nothing left: stays open
  EXPECT_EQ(r.prompt.GetState(), CPromptLine::State::Editing);
  EXPECT_EQ(Utf8(r.prompt.GetText()), "Go to line:");
}

TEST(PromptLine, HistoryPerKind) {
  Recorder r;
  // The goto history gets 10, 20, 20 and 30; the walk further down shows the second 20 merged into
  // the first.
  for (const char32_t* t : {U"10", U"20", U"20", U"30"}) {
    r.open();
    r.type(t);
    r.prompt.OnKeyDown(VK_RETURN);
  }
  r.open(u"search");
  r.type(U"error");
  r.prompt.OnKeyDown(VK_RETURN);
  // Reopened under its own kind, the search prompt recalls error and none of the numbers entered
  // under goto.
  r.open(u"search");
  r.prompt.OnKeyDown(VK_UP);
  EXPECT_EQ(Utf8(r.prompt.GetEditText()), "error");
  r.prompt.OnKeyDown(VK_UP);  // the oldest stays
  EXPECT_EQ(Utf8(r.prompt.GetEditText()), "error");
  r.prompt.OnKeyDown(VK_ESCAPE);

  r.open();
  // An unfinished text, written before the walk starts, which has to survive the trip through the
  // history.
  r.type(U"4");
  // Walking: a repeated entry is kept once; Down past the newest gives back
  // the text being written.
  const char* walk[][2] = {{"up", "30"}, {"up", "20"}, {"up", "10"}, {"up", "10"}, {"down", "20"},
                           {"down", "30"}, {"down", "4"}, {"down", "4"}};
  for (auto& step : walk) {
    r.prompt.OnKeyDown(std::string(step[0]) == "up" ? VK_UP : VK_DOWN);
    EXPECT_EQ(Utf8(r.prompt.GetEditText()), step[1]) << step[0];
  }
  // From the unfinished 4 one Up recalls 30 again, and Enter submits the recalled text just as if
  // it had been typed.
  r.prompt.OnKeyDown(VK_UP);
  r.prompt.OnKeyDown(VK_RETURN);
  EXPECT_EQ(r.submitted.back(), "30");
}

TEST(PromptLine, ProgressIsCancelledByEscapeOnly) {
  Recorder r;
  // SetProgress needs no Open before it: it shows the line itself and puts the prompt in the Busy
  // state.
  r.prompt.SetProgress(CString(u"Go to line 900: 10%"), [&r]() { ++r.cancelled; });
  EXPECT_EQ(r.prompt.GetState(), CPromptLine::State::Busy);
  // While busy, keys and characters are swallowed, so the page cannot move under a running job,
  // yet they do not cancel it.
  EXPECT_TRUE(r.prompt.OnKeyDown(VK_NEXT));
  EXPECT_TRUE(r.prompt.OnChar(U'q'));
  EXPECT_EQ(r.cancelled, 0);
  const int before = r.changes;
  r.prompt.SetProgress(CString(u"Go to line 900: 10%"), [&r]() { ++r.cancelled; });
  EXPECT_EQ(r.changes, before);  // the same text repaints nothing
  r.prompt.SetProgress(CString(u"Go to line 900: 20%"), [&r]() { ++r.cancelled; });
  EXPECT_EQ(Utf8(r.prompt.GetText()), "Go to line 900: 20%");
  // Escape runs the cancel callback once and closes the line. The callback replaced twice by later
  // SetProgress calls is not run for each of them.
  EXPECT_TRUE(r.prompt.OnKeyDown(VK_ESCAPE));
  EXPECT_EQ(r.cancelled, 1);
  EXPECT_FALSE(r.prompt.IsShown());
}

TEST(PromptLine, MessageGoesWithTheNextKeyWhichStillCounts) {
  struct Case {
    bool character;
    UINT key;
    BOOL taken;
  } cases[] = {{false, VK_NEXT, FALSE}, {false, 'Q', FALSE}, {false, VK_ESCAPE, TRUE}, {true, U'q', FALSE}};
  // Any of these keys clears the message. Escape is used up by that, while the others come back as
  // not taken, so that the caller can still act on them.
  for (const Case& c : cases) {
    Recorder r;
    r.prompt.SetMessage(CString(u"Pattern not found"));
    EXPECT_EQ(Utf8(r.prompt.GetText()), "Pattern not found");
    EXPECT_EQ(c.character ? r.prompt.OnChar(c.key) : r.prompt.OnKeyDown(c.key), c.taken) << c.key;
    EXPECT_FALSE(r.prompt.IsShown());
  }
}

}  // namespace
