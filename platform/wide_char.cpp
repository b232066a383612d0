/*
 * Classifies UTF-16 units as spaces and parses decimal text that saturates instead of wrapping;
 * the parser uses the classifier to skip leading space.
 */
#include "platform/wide_char.h"

#include <climits>
#include <cwctype>

namespace orvela::platform {

bool IsWideSpace(char16_t ch) {
  if (ch >= 0xD800 && ch <= 0xDFFF) return false;  // half a character has no class
  return std::iswspace(static_cast<wint_t>(ch)) != 0;
}

int WideToInt(const char16_t* text) {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p && IsWideSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  long long value = 0;
  bool overflow = false;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    if (!overflow) {
      value = value * 10 + (*p - u'0');
      // The limit is INT_MAX + 1 so that "-2147483648" fits before the sign is applied; past it,
      // digits are only skipped, so value itself cannot overflow.
      if (value > static_cast<long long>(INT_MAX) + 1) overflow = true;
    }
  }
  if (negative) {
    value = -value;
    return overflow || value < INT_MIN ? INT_MIN : static_cast<int>(value);
  }
  return overflow || value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace orvela::platform
