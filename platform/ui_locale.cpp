/*
 * Takes the first non-empty locale variable and reduces it to a hyphenated name, so de_DE.UTF-8
 * gives de-DE.
 */
#include "platform/ui_locale.h"

#include <cstdlib>

namespace orvela::platform {

std::string LocaleNameFromPosix(std::string_view posixName) {
  std::string_view base = posixName.substr(0, posixName.find_first_of(".@"));
  if (base == "C" || base == "POSIX") return {};
  std::string name;
  for (char c : base) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c == '_' || c == '-') {
      name += '-';
    } else if (alnum) {
      name += c;
    } else {
      return {};  // the name ends up in a path; "/" or ".." must never get there
    }
  }
  return name;
}

std::string UiLocaleName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // The first non-empty variable decides even when its result is empty: LC_ALL=C gives no name
    // although LANG is de_DE.
    if (value && *value) return LocaleNameFromPosix(value);
  }
  return {};
}

}  // namespace orvela::platform
