// The resource description language (an .rc-like text, UTF-8):
//
//   // comment            /* comment */
//   STRINGTABLE
//   BEGIN
//     100 "This program needs a filename like parameter."
//     104, "Folium\n\nOrvela"        (escapes: \n \t \r \\ \" \uXXXX)
//   END
//   MENU 104
//   BEGIN
//     POPUP "&File"
//     BEGIN
//       MENUITEM "E&xit", 57665
//     END
//   END
//   ACCELERATORS 104
//   BEGIN
//     0x28, 0x03, 32769              (key code, flags, command id)
//     VK_NEXT, VIRTKEY | NOINVERT | CONTROL, ID_KEY_CTRL_PAGEDOWN
//   END
//   #include "resource.h"            (a header: its #define NAME NUMBER lines)
//   #include "accelerators.rc"       (a description: parsed in place)
//   #define NAME 42
//
// Keywords are upper case; "{" and "}" may stand for BEGIN and END; commas
// between fields are optional; wherever a number stands, a name or names
// joined by '|' may stand. docs/RESOURCE_FORMAT.md describes it in full.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "framework/resources.h"

namespace orvela::rescomp {

// Parses a whole description into `out`. On failure returns false and sets
// `error` to "LINE: message".
bool ParseDescription(std::string_view text, CResourceModule& out, std::string& error);

// Reads the file that `#include "name"` names in the file `from` (the path
// ParseDescription was given, or one this loader returned): fills text and
// the file's path, or returns false with the reason in why.
using IncludeLoader = std::function<bool(const std::string& from, const std::string& name, std::string& text,
                                         std::string& path, std::string& why)>;

// The same for the description in the file `path`, with its includes read
// through loader.
bool ParseDescription(std::string_view text, const std::string& path, const IncludeLoader& loader,
                      CResourceModule& out, std::string& error);

}  // namespace orvela::rescomp
