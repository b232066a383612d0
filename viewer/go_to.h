// What the go-to prompt understands: a line number N, N% of the file's
// bytes, or $ for the end.
#pragma once
#include <cstdint>
#include <optional>

#include "framework/string.h"

struct GoToTarget {
  enum class Kind { Line, Percent, End };
  Kind kind = Kind::Line;
  std::uint64_t value = 0;  // the line (from 1; 0 counts as 1) or the percentage (0 to 100)
  bool operator==(const GoToTarget&) const = default;
};

// Blanks around the text are ignored. Nothing for anything else (an empty
// text, a sign, a fraction, a percentage above 100, a number beyond 19
// digits).
std::optional<GoToTarget> ParseGoTo(const CString& text);
