// The user-interface locale name, in the form language-REGION ("de-DE").
#pragma once
#include <string>
#include <string_view>

namespace orvela::platform {

// Converts a POSIX locale name: the codeset (".UTF-8") and modifier ("@euro")
// are dropped and "_" becomes "-", so "de_DE.UTF-8@euro" gives "de-DE" and
// "de" gives "de". "C", "POSIX" and names that cannot be a language tag (any
// character other than letters, digits, "_" and "-") give the empty name.
std::string LocaleNameFromPosix(std::string_view posixName);

// The name from the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty; empty when none is.
std::string UiLocaleName();

}  // namespace orvela::platform
