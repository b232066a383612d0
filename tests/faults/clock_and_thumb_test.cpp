// Scripts that drive the viewer's clock and scroll bar to their extremes: a
// reading of the clock that costs as much as the timer's interval or more
// must not keep the viewer from its next command, and a thumb position far
// outside the bar's range must land on a page of the file.
#include <climits>
#include <string>
#include <vector>

#include "tests/faults/fault_check.h"
#include "tests/support/scripted_viewer.h"

namespace {

using testsupport::Json;
using testsupport::Rows;
using testsupport::ScriptedViewer;

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

struct Cost {
  const char* ms;
  // Whether ten minutes of ticks index the whole file. A cost of 4294967295
  // moves the 32-bit counter a whole wrap less 1 ms at every reading, which
  // the program sees as the clock going back 1 ms: the timer never falls due.
  bool indexesAll;
};

class ReadCost : public ::testing::TestWithParam<Cost> {};

// Every command returns: each prints its state, and the timer runs only
// while a tick lets time pass or the clock's own readings move it on.
TEST_P(ReadCost, EveryCommandReturns) {
  ScriptedViewer v;
  auto file = v.writeFile("data.txt", Lines(3000));
  testsupport::ProcessOptions options;
  options.env = {{"ORVELA_HEADLESS_READ_COST_MS", GetParam().ms}};
  options.timeout = std::chrono::seconds(120);
  auto r = v.run({file.string()}, "dump\ntick 1000\ndump\nkey End\ndump\nkey Home\ndump\ntick 600000\ndump\n",
                 options);
  faults::ExpectShown(r);
  auto states = r.of("state");
  ASSERT_EQ(states.size(), 5u) << r.process.out;
  for (std::size_t i = 1; i < states.size(); ++i)
    EXPECT_GE(states[i]["view"]["line_count"].asInt(), states[i - 1]["view"]["line_count"].asInt());
  // The last page of the lines indexed when End was handled (the timer may
  // have indexed more before the state was printed).
  const Json& end = states[2];
  const long long top = end["view"]["top_line"].asInt();
  auto rows = Rows(end);
  ASSERT_FALSE(rows.empty());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].empty()) {
      EXPECT_EQ(rows[i], "line " + std::to_string(top + i));
    }
  }
  if (end["view"]["line_count"].asInt() > 0) {
    EXPECT_EQ(rows[0], "line " + std::to_string(top));
    EXPECT_EQ(Rows(states[3])[0], "line 0");
  }
  if (GetParam().indexesAll) {
    EXPECT_EQ(states[4]["view"]["line_count"].asInt(), 3000);
  }
}

INSTANTIATE_TEST_SUITE_P(Costs, ReadCost,
                         ::testing::Values(Cost{"0", true}, Cost{"1", true}, Cost{"199", true},
                                           Cost{"200", true}, Cost{"500", true}, Cost{"2000", true},
                                           Cost{"4294967295", false}),
                         [](const auto& info) { return std::string("cost_") + info.param.ms; });

struct Thumb {
  const char* position;
  bool last;  // the last full page, else the first
};

class ThumbPosition : public ::testing::TestWithParam<Thumb> {};

// The mapping multiplies the line count by the position (its low 16 bits,
// as the message carries it): with a million lines a position of 65535 (a
// -1) gives a line beyond any int, which is limited to the last page before
// it is converted.
TEST_P(ThumbPosition, LandsOnAPageOfTheFile) {
  constexpr int kLines = 1000000;
  ScriptedViewer v;
  v.setSettings("[Alloc]\nMaxNumLines=1100000\n");
  std::string numbers;
  for (int i = 0; i < kLines; ++i) numbers += std::to_string(i) + "\n";
  auto file = v.writeFile("data.txt", numbers);
  auto r = v.run({file.string()}, std::string("scroll 4 ") + GetParam().position + "\ndump\n");
  faults::ExpectShown(r);
  const Json& s = r.lastState();
  ASSERT_EQ(s["view"]["line_count"].asInt(), kLines);
  const long long top = GetParam().last ? kLines - s["view"]["visible_rows"].asInt() : 0;
  EXPECT_EQ(s["view"]["top_line"].asInt(), top);
  EXPECT_EQ(Rows(s)[0], std::to_string(top));
}

INSTANTIATE_TEST_SUITE_P(Positions, ThumbPosition,
                         ::testing::Values(Thumb{"-1", true}, Thumb{"65535", true},
                                           Thumb{"30000", true}, Thumb{"-2147483648", false},
                                           Thumb{"0", false}),
                         [](const auto& info) {
                           std::string name = info.param.position;
                           for (char& c : name)
                             if (c == '-') c = 'm';
                           return "at_" + name;
                         });

}  // namespace
