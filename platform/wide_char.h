// Wide-character helpers under the locale the program adopted for character
// classification (LC_CTYPE).
#pragma once

namespace orvela::platform {

// The space class: tab, line feed, vertical tab, form feed, carriage return,
// blank, and whatever else the locale counts as a space.
bool IsWideSpace(char16_t ch);

// Decimal conversion of a NUL-terminated string: leading space, an optional
// sign, then digits; anything else ends the number (none gives 0). A value
// beyond the signed 32-bit range gives INT_MAX, or INT_MIN when negative.
int WideToInt(const char16_t* text);

}  // namespace orvela::platform
