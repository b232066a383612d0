// Marks of the moments at which the view's paint reaches the display, for
// the benchmark and the display tests: with ORVELA_PAINT_MARK_FD set to an
// open descriptor, each one writes a line to it, the CLOCK_MONOTONIC time in
// nanoseconds. Unset (the normal case) nothing is written, and the variable
// is read only once.
#pragma once

namespace orvela::platform {

inline constexpr const char* kPaintMarkVariable = "ORVELA_PAINT_MARK_FD";

bool PaintMarksWanted();
// Writes the line; nothing when marks are not wanted or the write fails.
void MarkPaint();

}  // namespace orvela::platform
