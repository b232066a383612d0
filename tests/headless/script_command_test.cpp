/*
 * Checks the parser that turns one line of a headless script into a ScriptCommand, without running
 * it. Each case gives a line and the expected command as text: Describe flattens the parsed
 * result, so one table can cover every kind and compare exact error messages. An invalid line is
 * an ordinary result whose message sits in the error field, and the headless window system prints
 * that same message as an error event.
 */
#include "platform/headless/script_command.h"

#include <gtest/gtest.h>

namespace orvela::platform {
namespace {

// Prints only the fields that belong to the kind, so a stray value in another field goes unnoticed
// here. The brackets around text and title make blanks at either end visible in a comparison.
std::string Describe(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  // There is no default branch, so a compiler that warns about unhandled enumerators points here
  // when a kind is added.
  switch (c.kind) {
    case Kind::Empty: return "empty";
    case Kind::Key: return "key " + std::to_string(c.vk) + " " + std::to_string(c.modifiers);
    case Kind::Type: return "type [" + c.text + "]";
    case Kind::Scroll: return "scroll " + std::to_string(c.code) + " " + std::to_string(c.pos);
    case Kind::Resize: return "resize " + std::to_string(c.width) + " " + std::to_string(c.height);
    case Kind::Tick: return "tick " + std::to_string(c.ms);
    case Kind::Host: return "host [" + c.title + "]";
    case Kind::Close: return "close";
    case Kind::Dump: return "dump";
    case Kind::Invalid: return "invalid: " + c.error;
  }
  // Reached only by a value that is none of the listed kinds.
  return "?";
}

struct LineCase {
  const char* line;
  const char* expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ScriptLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLineTest, Parses) { EXPECT_EQ(Describe(ParseScriptCommand(GetParam().line)), GetParam().expected); }

// Blanks and tabs separate words, and a carriage return at the end is dropped, so files with
// Windows line ends work. The two commands with free text differ: type gives up just one separator
// and keeps every other blank, so two blanks before "a b " leave " a b ", while host trims both
// ends and keeps only the inner blanks. Key results are decimal: PageDown is 0x22 = 34, with Ctrl
// as 2. Numbers are tried at their limits, such as 4294967295 for a tick, the largest unsigned
// 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Valid, ScriptLineTest,
    ::testing::Values(LineCase{"", "empty"}, LineCase{"   \t ", "empty"}, LineCase{"\r", "empty"},
                      LineCase{"key PageDown", "key 34 0"}, LineCase{"key Ctrl+PageDown", "key 34 2"},
                      LineCase{"  key\tShift+Alt+Up  \r", "key 38 5"}, LineCase{"scroll 4 17", "scroll 4 17"},
                      LineCase{"scroll 1", "scroll 1 0"}, LineCase{"scroll 0 -3", "scroll 0 -3"},
                      LineCase{"scroll 8 2147483647", "scroll 8 2147483647"},
                      LineCase{"resize 300 200", "resize 300 200"}, LineCase{"resize 0 100000", "resize 0 100000"},
                      LineCase{"tick 0", "tick 0"}, LineCase{"tick 4294967295", "tick 4294967295"},
                      LineCase{"host Gantry", "host [Gantry]"}, LineCase{"host   My  host \r", "host [My  host]"},
                      LineCase{"close", "close"}, LineCase{"dump", "dump"}, LineCase{"dump\r", "dump"},
                      LineCase{"key F1", "key 112 0"}, LineCase{"key Shift+F12", "key 123 1"},
                      LineCase{"key Backspace", "key 8 0"}, LineCase{"key Delete", "key 46 0"},
                      LineCase{"type :120", "type [:120]"}, LineCase{"type  a b \r", "type [ a b ]"},
                      LineCase{"  type\t50%", "type [50%]"}, LineCase{"type \xc3\xa9", "type [\xc3\xa9]"}));

// The command word must match as a whole and in case, so neither Dump nor typed is known. The
// number of arguments has its own message, apart from the one for a bad value. A number that is
// too large gets the same message as text that is no number, so 2147483648 is "not a whole number"
// for a position just like x. Messages quote the offending word, which for resize may be the
// second one, and a leading plus sign is refused. Changing any wording here also changes what
// scripts print in their error events.
INSTANTIATE_TEST_SUITE_P(
    Invalid, ScriptLineTest,
    ::testing::Values(
        LineCase{"jump", "invalid: unknown command \"jump\""},
        LineCase{"Dump", "invalid: unknown command \"Dump\""},
        LineCase{"key", "invalid: key: one key name is needed, e.g. key Ctrl+PageDown"},
        LineCase{"key Up Down", "invalid: key: one key name is needed, e.g. key Ctrl+PageDown"},
        LineCase{"key F13", "invalid: key: unknown key name \"F13\""},
        LineCase{"key F0", "invalid: key: unknown key name \"F0\""},
        LineCase{"key F01", "invalid: key: unknown key name \"F01\""},
        LineCase{"type", "invalid: type: the characters to type are needed, e.g. type :120"},
        LineCase{"type ", "invalid: type: the characters to type are needed, e.g. type :120"},
        LineCase{"typed x", "invalid: unknown command \"typed\""},
        LineCase{"scroll", "invalid: scroll: CODE [POS] is needed"},
        LineCase{"scroll 1 2 3", "invalid: scroll: CODE [POS] is needed"},
        LineCase{"scroll 9", "invalid: scroll: the code must be a number from 0 to 8, not \"9\""},
        LineCase{"scroll -1", "invalid: scroll: the code must be a number from 0 to 8, not \"-1\""},
        LineCase{"scroll 1 x", "invalid: scroll: the position must be a whole number, not \"x\""},
        LineCase{"scroll 1 2147483648", "invalid: scroll: the position must be a whole number, not \"2147483648\""},
        LineCase{"resize 300", "invalid: resize: WIDTH HEIGHT is needed"},
        LineCase{"resize -1 10", "invalid: resize: the size must be a number from 0 to 100000, not \"-1\""},
        LineCase{"resize 10 100001", "invalid: resize: the size must be a number from 0 to 100000, not \"100001\""},
        LineCase{"resize 10 +5", "invalid: resize: the size must be a number from 0 to 100000, not \"+5\""},
        LineCase{"tick", "invalid: tick: MS is needed"},
        LineCase{"tick 1.5", "invalid: tick: the milliseconds must be a number from 0 to 4294967295, not \"1.5\""},
        LineCase{"tick 4294967296",
                 "invalid: tick: the milliseconds must be a number from 0 to 4294967295, not \"4294967296\""},
        LineCase{"tick -1", "invalid: tick: the milliseconds must be a number from 0 to 4294967295, not \"-1\""},
        LineCase{"host", "invalid: host: a window title is needed"},
        LineCase{"host   ", "invalid: host: a window title is needed"},
        LineCase{"close now", "invalid: close: takes no arguments"},
        LineCase{"dump all", "invalid: dump: takes no arguments"}));

}  // namespace
}  // namespace orvela::platform
