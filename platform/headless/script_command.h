// One line of a headless script, parsed. Executing it is the window system's
// job; this only checks the words and numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orvela::platform {

struct ScriptCommand {
  enum class Kind { Empty, Key, Type, Scroll, Resize, Tick, Host, Close, Dump, Invalid };
  Kind kind = Kind::Empty;
  unsigned vk = 0, modifiers = 0;  // key
  int code = 0, pos = 0;           // scroll
  int width = 0, height = 0;       // resize
  std::uint32_t ms = 0;            // tick
  std::string title;               // host, UTF-8 as written
  std::string text;                // type: the characters, UTF-8 as written
  std::string error;               // Invalid: what is wrong, for the error event
};

// Largest outer size that resize accepts, in pixels.
inline constexpr int kMaxScriptFrameSize = 100000;

// Words are separated by blanks or tabs; a trailing carriage return is
// ignored; a blank line is Empty. The title of host is the rest of the line
// after the word, without leading and trailing blanks. The text of type is
// everything after the one blank that follows the word, blanks included.
ScriptCommand ParseScriptCommand(std::string_view line);

}  // namespace orvela::platform
