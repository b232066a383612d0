// Drawing the screen: the frames with their decorations, views and scroll
// bars, then the message boxes on top. The whole screen is drawn anew into
// curses' buffer; curses sends only what changed.
#include <algorithm>
#include <cwchar>
#include <utility>

#include "platform/paint_mark.h"
#include "platform/term/cell_layout.h"
#include "platform/term/curses_include.h"
#include "platform/term/frame_geometry.h"
#include "platform/term/message_box_layout.h"
#include "platform/term/scroll_column.h"
#include "platform/term/terminal_backend.h"

namespace orvela::platform::term {
namespace {

void PutCell(int y, int x, const Cell& cell, attr_t attr) {
  wchar_t chars[CCHARW_MAX + 1] = {};
  int n = 0;
  for (char32_t c : cell.chars) {
    if (n == CCHARW_MAX) break;
    chars[n++] = static_cast<wchar_t>(c);
  }
  cchar_t cc;
  if (setcchar(&cc, chars, attr, 0, nullptr) == OK) mvwadd_wch(stdscr, y, x, &cc);
}

// Text on row y from column x, only whole cells within [clipLeft, clipRight).
void PutText(int y, int x, std::u16string_view text, int clipLeft, int clipRight, attr_t attr) {
  if (y < 0 || y >= LINES) return;
  clipLeft = std::max(clipLeft, 0);
  clipRight = std::min(clipRight, COLS);
  if (clipRight <= clipLeft) return;
  for (const Cell& cell : LayoutCells(text, clipRight - x)) {
    int at = x + cell.column;
    if (at >= clipLeft && at + cell.width <= clipRight) PutCell(y, at, cell, attr);
  }
}

void PutGlyph(int y, int x, const cchar_t* glyph, attr_t attr = A_NORMAL) {
  if (y < 0 || y >= LINES || x < 0 || x >= COLS) return;
  cchar_t cc = *glyph;
  wchar_t chars[CCHARW_MAX];
  attr_t oldAttr;
  short pair;
  if (getcchar(&cc, chars, &oldAttr, &pair, nullptr) != ERR &&
      setcchar(&cc, chars, oldAttr | attr, pair, nullptr) == OK)
    mvwadd_wch(stdscr, y, x, &cc);
}

void FillBlank(const Rect& r, attr_t attr = A_NORMAL) {
  Cell blank;
  blank.chars = U" ";
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, LINES); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, COLS); ++x) PutCell(y, x, blank, attr);
}

// A line box on the edge of r; the top line is left to the caller when
// withTop is false.
void DrawBox(const Rect& r, bool withTop) {
  if (r.width() < 2 || r.height() < 2) return;
  int right = r.right - 1, bottom = r.bottom - 1;
  for (int x = r.left + 1; x < right; ++x) {
    if (withTop) PutGlyph(r.top, x, WACS_HLINE);
    PutGlyph(bottom, x, WACS_HLINE);
  }
  for (int y = r.top + 1; y < bottom; ++y) {
    PutGlyph(y, r.left, WACS_VLINE);
    PutGlyph(y, right, WACS_VLINE);
  }
  if (withTop) {
    PutGlyph(r.top, r.left, WACS_ULCORNER);
    PutGlyph(r.top, right, WACS_URCORNER);
  }
  PutGlyph(bottom, r.left, WACS_LLCORNER);
  PutGlyph(bottom, right, WACS_LRCORNER);
}

// Scroll-bar glyphs: shades where the locale can show them, else the line
// drawing set's own (which curses replaces by plain characters where the
// terminal has none).
void PutScrollCell(int y, int x, bool thumb) {
  bool unicode = ::wcwidth(0x2588) == 1;
  if (unicode) {
    Cell cell;
    cell.chars = thumb ? U"\u2588" : U"\u2591";
    PutCell(y, x, cell, A_NORMAL);
  } else {
    PutGlyph(y, x, thumb ? WACS_BLOCK : WACS_CKBOARD);
  }
}

}  // namespace

void TerminalBackend::render() {
  werase(stdscr);
  for (const auto& [handle, frame] : frames_)
    if (frame.state.visible) drawFrame(frame);
  for (const Box& box : boxes_) drawBox(box);
  wnoutrefresh(stdscr);
  doupdate();
  dirty_ = false;
  if (std::exchange(paintPending_, false)) MarkPaint();
}

void TerminalBackend::drawFrame(const Frame& frame) {
  const Rect& outer = frame.state.outer;
  if (outer.width() <= 0 || outer.height() <= 0) return;
  FillBlank(outer);
  std::uint32_t style = frame.state.style;
  if (HasTitleBar(style)) {
    DrawBox(outer, false);
    // The title bar: the frame's top line in reverse video with its title.
    Rect bar{outer.left, outer.top, outer.right, outer.top + 1};
    FillBlank(bar, A_REVERSE);
    PutText(outer.top, outer.left + 1, frame.state.title, outer.left + 1, outer.right - 1, A_REVERSE);
  } else if ((style & kStyleBorder) != 0) {
    DrawBox(outer, true);
  }
  drawView(frame);
}

void TerminalBackend::drawView(const Frame& frame) {
  Rect client = ClientRect(frame.state.outer, frame.state.style);
  if (client.width() <= 0 || client.height() <= 0) return;
  Rect text = client;
  const ViewState& view = frame.view;
  if ((view.style & kStyleVScroll) != 0) {
    text.right = client.right - 1;
    int thumb = ThumbRow(view.scrollMin, view.scrollMax, view.scrollPos, client.height());
    for (int row = 0; row < client.height(); ++row)
      PutScrollCell(client.top + row, client.right - 1, row == thumb);
  }
  for (const TextRun& run : frame.paint.runs) {
    if (run.y < run.clip.top || run.y >= run.clip.bottom) continue;
    int y = text.top + run.y;
    if (y < text.top || y >= text.bottom) continue;
    int clipLeft = std::max(text.left, text.left + run.clip.left);
    int clipRight = std::min(text.right, text.left + run.clip.right);
    PutText(y, text.left + run.x, run.text, clipLeft, clipRight, run.highlight ? A_REVERSE : A_NORMAL);
  }
}

void TerminalBackend::drawBox(const Box& box) {
  MessageBoxLayout layout = LayoutMessageBox(box.caption, box.text, COLS, LINES);
  FillBlank(layout.box);
  DrawBox(layout.box, true);
  const Rect& r = layout.box;
  if (!layout.caption.empty()) {
    int width = CellsWidth(layout.caption);
    PutText(r.top, layout.captionLeft - 1, u" ", r.left + 1, r.right - 1, A_NORMAL);
    PutText(r.top, layout.captionLeft, layout.caption, r.left + 1, r.right - 1, A_NORMAL);
    PutText(r.top, layout.captionLeft + width, u" ", r.left + 1, r.right - 1, A_NORMAL);
  }
  for (std::size_t i = 0; i < layout.lines.size(); ++i)
    PutText(layout.textTop + static_cast<int>(i), layout.textLeft, layout.lines[i], r.left + 1,
            r.right - 1, A_NORMAL);
  PutText(layout.okTop, layout.okLeft, kOkButton, r.left + 1, r.right - 1, A_REVERSE);
}

}  // namespace orvela::platform::term
