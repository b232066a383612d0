// How text occupies character cells: one cell per ordinary character, two for
// a wide one (as wcwidth says in the current locale), combining characters
// stacked on the cell before them, and a substitute for anything that cannot
// be shown (control characters, lone surrogates, the invisible format
// characters such as bidirectional overrides), so that nothing written to the
// terminal can move its cursor, change its modes or reorder the text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orvela::platform::term {

// At most this many combining characters ride on one cell (the curses cell
// holds five characters including the base).
inline constexpr int kMaxCombining = 4;

struct Cell {
  int column = 0;        // first column, counted from the start of the text
  int width = 1;         // 1 or 2
  std::u32string chars;  // the base character, then its combining characters
};

// The character drawn in place of an unprintable one: U+FFFD where the locale
// can show it, else '?'.
char32_t SubstituteCharacter();

// Walks a UTF-16 text cell by cell.
class CellReader {
 public:
  explicit CellReader(std::u16string_view text);
  // The next cell; false at the end of the text.
  bool next(Cell& cell);
  // UTF-16 units consumed so far: the end of the last cell returned.
  std::size_t position() const { return pos_; }

 private:
  char32_t decode();  // the next code point (a lone surrogate decodes as itself)
  char32_t peek();

  std::u16string_view text_;
  std::size_t pos_ = 0;
  int column_ = 0;
  char32_t substitute_;
};

// The number of columns the text takes.
int CellsWidth(std::u16string_view text);

// The cells that start before column limit (all of them when limit < 0).
std::vector<Cell> LayoutCells(std::u16string_view text, int limit = -1);

// Cuts the text so that it takes at most maxColumns columns; a wide character
// that would cross the limit is left out.
std::u16string FitToColumns(std::u16string_view text, int maxColumns);

}  // namespace orvela::platform::term
