// JSON output for the headless scripting mode, one event object a line. The
// application uses it too, for the members it adds to the state event.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::platform {

// A quoted JSON string of UTF-16 text, in UTF-8. Quotes, backslashes and the
// control characters below U+0020 are escaped (\b \f \n \r \t, else \u00XX);
// a surrogate pair becomes its 4-byte UTF-8 character; a lone surrogate, which
// UTF-8 cannot carry and strict parsers refuse even as an escape, is written
// as U+FFFD.
std::string JsonString(std::u16string_view text);
// The same for UTF-8 input (script lines, file names); each byte that is not
// valid UTF-8 comes out as U+FFFD.
std::string JsonStringUtf8(std::string_view text);
// Whether the text holds a surrogate that is half of no pair.
bool HasLoneSurrogate(std::u16string_view text);
// The text's UTF-16 units as a JSON array of numbers.
std::string JsonUnits(std::u16string_view text);
// A 32-bit word as a quoted hex string: "0x00880000" (upper-case digits).
std::string JsonHex32(std::uint32_t value);
// A JSON array of already written values.
std::string JsonArray(const std::vector<std::string>& values);

// The members of an object, comma separated, in the order added. members()
// gives them without braces (to splice into another object), object() with.
class JsonMembers {
 public:
  JsonMembers& number(std::string_view name, std::int64_t value);
  JsonMembers& unsignedNumber(std::string_view name, std::uint64_t value);
  JsonMembers& boolean(std::string_view name, bool value);
  JsonMembers& string(std::string_view name, std::u16string_view value);
  JsonMembers& stringUtf8(std::string_view name, std::string_view value);
  // value must already be JSON text (an object, an array, a quoted string).
  JsonMembers& raw(std::string_view name, std::string_view json);
  // Splices members text such as "a":1,"b":2 (no braces); empty adds nothing.
  JsonMembers& splice(std::string_view members);

  const std::string& members() const { return text_; }
  std::string object() const { return "{" + text_ + "}"; }

 private:
  void name(std::string_view name);
  std::string text_;
};

}  // namespace orvela::platform
