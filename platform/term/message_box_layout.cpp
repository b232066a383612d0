#include "platform/term/message_box_layout.h"

#include <algorithm>

#include "platform/term/cell_layout.h"

namespace orvela::platform::term {
namespace {

// Appends one paragraph (no line breaks in it) to lines.
void WrapParagraph(std::u16string_view para, int width, std::vector<std::u16string>& lines) {
  std::u16string line;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
  };
  std::size_t pos = 0;
  bool any = false;
  while (pos <= para.size()) {
    std::size_t blank = para.find(u' ', pos);
    std::u16string_view word =
        para.substr(pos, blank == std::u16string_view::npos ? std::u16string_view::npos : blank - pos);
    pos = blank == std::u16string_view::npos ? para.size() + 1 : blank + 1;
    if (word.empty()) continue;
    any = true;
    int lineWidth = CellsWidth(line);
    int wordWidth = CellsWidth(word);
    if (!line.empty() && lineWidth + 1 + wordWidth <= width) {
      line += u' ';
      line += word;
      continue;
    }
    if (!line.empty()) flush();
    // A word wider than a line is cut into pieces of whole cells.
    while (CellsWidth(word) > width) {
      std::u16string piece = FitToColumns(word, width);
      if (piece.empty()) piece = std::u16string(word.substr(0, 1));  // wider than the box
      lines.push_back(piece);
      word.remove_prefix(piece.size());
    }
    line = std::u16string(word);
  }
  if (!line.empty() || !any) flush();
}

}  // namespace

std::vector<std::u16string> WrapText(std::u16string_view text, int width) {
  std::vector<std::u16string> lines;
  width = std::max(width, 1);
  std::size_t pos = 0;
  while (true) {
    std::size_t nl = text.find(u'\n', pos);
    std::u16string_view para = text.substr(pos, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - pos);
    std::u16string clean;
    for (char16_t c : para)
      if (c != u'\r') clean += c;
    WrapParagraph(clean, width, lines);
    if (nl == std::u16string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

MessageBoxLayout LayoutMessageBox(std::u16string_view caption, std::u16string_view text,
                                  int screenColumns, int screenRows) {
  MessageBoxLayout out;
  // Border and one blank column on either side.
  const int chrome = 4;
  int maxContent = std::max(screenColumns - chrome, 1);
  out.lines = WrapText(text, maxContent);
  int content = CellsWidth(kOkButton);
  for (const auto& l : out.lines) content = std::max(content, CellsWidth(l));
  // The caption sits in the top border: corner, line, blank, caption, blank,
  // at least one line, corner.
  content = std::max(content, std::min(CellsWidth(caption) + 2, maxContent));
  content = std::min(content, maxContent);
  out.caption = FitToColumns(caption, std::max(content - 2, 0));

  // Top border, blank, text, blank, button, bottom border.
  int maxLines = std::max(screenRows - 5, 0);
  if (static_cast<int>(out.lines.size()) > maxLines) out.lines.resize(maxLines);
  int width = content + chrome;
  int height = static_cast<int>(out.lines.size()) + 5;
  int left = std::max((screenColumns - width) / 2, 0);
  int top = std::max((screenRows - height) / 2, 0);
  out.box = {left, top, left + width, top + height};
  out.captionLeft = left + 3;
  out.textLeft = left + 2;
  out.textTop = top + 2;
  out.okTop = out.textTop + static_cast<int>(out.lines.size()) + 1;
  out.okLeft = left + (width - CellsWidth(kOkButton)) / 2;
  return out;
}

}  // namespace orvela::platform::term
