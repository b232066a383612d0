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
//   END
//
// Keywords are upper case; "{" and "}" may stand for BEGIN and END; commas
// between fields are optional. docs/RESOURCE_FORMAT.md describes it in full.
#pragma once
#include <string>
#include <string_view>

#include "framework/resources.h"

namespace orvela::rescomp {

// Parses a whole description into `out`. On failure returns false and sets
// `error` to "LINE: message".
bool ParseDescription(std::string_view text, CResourceModule& out, std::string& error);

}  // namespace orvela::rescomp
