#include "platform/term/cell_layout.h"

#include <cwchar>

#include "platform/utf8.h"

namespace orvela::platform::term {
namespace {

// The format characters that draw nothing of their own but change how the
// terminal orders or joins the text around them: bidirectional embeddings,
// overrides, isolates and marks, zero-width spaces and joiners, line and
// paragraph separators, the byte-order mark, invisible operators, tags.
// Passed on raw they would let a line display in another order than its
// characters; they are shown like control characters instead.
bool IsFormatCharacter(char32_t c) {
  return c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F);
}

// -1: unprintable, 0: rides on the previous cell, 1 or 2: columns.
int CharacterWidth(char32_t c) {
  if (c == 0 || IsSurrogate(c) || IsFormatCharacter(c)) return -1;
  int w = ::wcwidth(static_cast<wchar_t>(c));
  return w > 2 ? -1 : w;
}

}  // namespace

char32_t SubstituteCharacter() { return ::wcwidth(0xFFFD) == 1 ? U'\uFFFD' : U'?'; }

CellReader::CellReader(std::u16string_view text) : text_(text), substitute_(SubstituteCharacter()) {}

char32_t CellReader::decode() { return NextCodePoint(text_, pos_); }

char32_t CellReader::peek() {
  std::size_t saved = pos_;
  char32_t c = decode();
  pos_ = saved;
  return c;
}

bool CellReader::next(Cell& cell) {
  if (pos_ >= text_.size()) return false;
  char32_t c = decode();
  cell.column = column_;
  cell.chars.clear();
  int w = CharacterWidth(c);
  if (w < 0) {
    cell.chars.push_back(substitute_);
    cell.width = 1;
  } else if (w == 0) {
    // A combining character with nothing to combine with: on a blank cell.
    cell.chars.push_back(U' ');
    cell.chars.push_back(c);
    cell.width = 1;
  } else {
    cell.chars.push_back(c);
    cell.width = w;
  }
  while (pos_ < text_.size() && CharacterWidth(peek()) == 0) {
    char32_t mark = decode();
    if (static_cast<int>(cell.chars.size()) <= kMaxCombining) cell.chars.push_back(mark);
  }
  column_ += cell.width;
  return true;
}

int CellsWidth(std::u16string_view text) {
  CellReader reader(text);
  Cell cell;
  int width = 0;
  while (reader.next(cell)) width = cell.column + cell.width;
  return width;
}

std::vector<Cell> LayoutCells(std::u16string_view text, int limit) {
  std::vector<Cell> cells;
  CellReader reader(text);
  Cell cell;
  while (reader.next(cell)) {
    if (limit >= 0 && cell.column >= limit) break;
    cells.push_back(cell);
  }
  return cells;
}

std::u16string FitToColumns(std::u16string_view text, int maxColumns) {
  CellReader reader(text);
  Cell cell;
  std::size_t end = 0;
  while (reader.next(cell) && cell.column + cell.width <= maxColumns) end = reader.position();
  return std::u16string(text.substr(0, end));
}

}  // namespace orvela::platform::term
