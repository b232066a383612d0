/*
 * Parses one script line by splitting it into words and matching the first against the known
 * verbs. Branches that take counted arguments check the count before they index the words, and
 * kind is set only after the values have passed. A failure returns a fresh command from Invalid,
 * so values already parsed don't leak out with it. The host and type branches go back to the line
 * itself, because splitting loses the blanks inside their text.
 */
#include "platform/headless/script_command.h"

#include <charconv>
#include <limits>
#include <vector>

#include "platform/headless/key_names.h"

namespace orvela::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The views point into the text behind s and must not outlive it; ParseScriptCommand copies what
// it keeps into strings.
std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    // Trailing blanks bring start to the end of s, and no empty word may be added for them.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// A whole word as a decimal integer in [min, max].
template <typename T>
bool ParseNumber(std::string_view word, T min, T max, T& value) {
  // Parsed in a wider type so that the range is checked before narrowing: for tick, 4294967296 and
  // -1 both parse and are then refused instead of wrapping.
  long long parsed = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), parsed);
  // The end test refuses words with a tail, such as 12x; ec covers words without digits and
  // numbers too large for long long. On failure value keeps what it had.
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  if (parsed < static_cast<long long>(min) || parsed > static_cast<long long>(max)) return false;
  value = static_cast<T>(parsed);
  return true;
}

ScriptCommand Invalid(std::string text) {
  ScriptCommand command;
  command.kind = ScriptCommand::Kind::Invalid;
  command.error = std::move(text);
  return command;
}

std::string Quoted(std::string_view word) {
  std::string out;
  out.reserve(word.size() + 2);
  out += '"';
  out.append(word);
  out += '"';
  return out;
}

}  // namespace

ScriptCommand ParseScriptCommand(std::string_view line) {
  // Has to come before the verbs are handled, or type would take the carriage return of a CRLF
  // line as a character to type.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> words = SplitWords(line);
  ScriptCommand command;
  if (words.empty()) return command;
  std::string_view verb = words[0];
  std::size_t arguments = words.size() - 1;

  if (verb == "host") {
    // The first Trim brings the verb to the front, so that substr cuts off exactly the verb; the
    // second drops the blanks around the title but keeps those inside it.
    std::string_view rest = Trim(line);
    rest = Trim(rest.substr(verb.size()));
    if (rest.empty()) return Invalid("host: a window title is needed");
    command.kind = ScriptCommand::Kind::Host;
    command.title = std::string(rest);
    return command;
  }
  if (verb == "type") {
    std::string_view rest = line;
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    rest.remove_prefix(verb.size());
    // Here rest starts right after the verb, so it needs one separating blank and at least one
    // character. With two blanks before a, the text is a blank and a; a line ending in a single
    // blank after type is refused.
    if (rest.size() < 2 || !IsBlank(rest.front()))
      return Invalid("type: the characters to type are needed, e.g. type :120");
    command.kind = ScriptCommand::Kind::Type;
    command.text = std::string(rest.substr(1));
    return command;
  }
  if (verb == "close" || verb == "dump") {
    if (arguments != 0) return Invalid(std::string(verb) + ": takes no arguments");
    command.kind = verb == "close" ? ScriptCommand::Kind::Close : ScriptCommand::Kind::Dump;
    return command;
  }
  if (verb == "key") {
    if (arguments != 1) return Invalid("key: one key name is needed, e.g. key Ctrl+PageDown");
    std::optional<KeyPress> key = ParseKeyName(words[1]);
    if (!key) return Invalid("key: unknown key name " + Quoted(words[1]));
    command.kind = ScriptCommand::Kind::Key;
    command.vk = key->vk;
    command.modifiers = key->modifiers;
    return command;
  }
  if (verb == "scroll") {
    if (arguments < 1 || arguments > 2) return Invalid("scroll: CODE [POS] is needed");
    if (!ParseNumber(words[1], 0, 8, command.code))
      return Invalid("scroll: the code must be a number from 0 to 8, not " + Quoted(words[1]));
    // Without a second argument pos stays at its default, 0.
    if (arguments == 2 && !ParseNumber(words[2], std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max(), command.pos))
      return Invalid("scroll: the position must be a whole number, not " + Quoted(words[2]));
    command.kind = ScriptCommand::Kind::Scroll;
    return command;
  }
  if (verb == "resize") {
    if (arguments != 2) return Invalid("resize: WIDTH HEIGHT is needed");
    for (int i = 0; i < 2; ++i) {
      int& target = i == 0 ? command.width : command.height;
      if (!ParseNumber(words[1 + i], 0, kMaxScriptFrameSize, target))
        return Invalid("resize: the size must be a number from 0 to " +
                       std::to_string(kMaxScriptFrameSize) + ", not " + Quoted(words[1 + i]));
    }
    command.kind = ScriptCommand::Kind::Resize;
    return command;
  }
  if (verb == "tick") {
    if (arguments != 1) return Invalid("tick: MS is needed");
    // The bounds are spelled as std::uint32_t because min, max and value must all deduce the same
    // T; a plain 0 would be an int and not compile.
    if (!ParseNumber(words[1], std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max(), command.ms))
      return Invalid("tick: the milliseconds must be a number from 0 to 4294967295, not " +
                     Quoted(words[1]));
    command.kind = ScriptCommand::Kind::Tick;
    return command;
  }
  // Verbs are compared exactly, so Close with a capital ends up here.
  return Invalid("unknown command " + Quoted(verb));
}

}  // namespace orvela::platform
