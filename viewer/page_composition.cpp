// Composition: the lines on screen read afresh through the index, the
// horizontal offset dropped and tabs expanded.
#include "app/orvela_app.h"
#include "viewer/orvela_view.h"

void COrvelaView::ComposePage() {
  if (m_rowText.GetSize() < m_nVisibleRows) m_rowText.SetSize(m_nVisibleRows);
  for (int r = 0; r < m_nVisibleRows; ++r) m_rowText[r].Empty();

  CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile;
  char16_t line[kReadCapacity + 1];
  UINT i = static_cast<UINT>(m_nTopLine);
  const UINT count = m_lineIndex.Count();
  for (int r = 0; i < count && r < m_nVisibleRows; ++i, ++r) {
    file->Seek(static_cast<LONGLONG>(m_lineIndex.At(i)), CFile::begin);
    UINT read = 0;
    file->ReadString(line, kReadCapacity, read);
    const int length = static_cast<int>(read);
    CString& row = m_rowText[r];
    UINT column = 0;
    for (int k = m_nFirstColumn; k < length && row.GetLength() < kMaxRowLength; ++k) {
      if (line[k] == u'\t') {
        // The next tab stop strictly beyond the column; a width of 0 gives
        // no spaces at all.
        const UINT fill = m_nTabSize == 0 ? 0 : m_nTabSize - column % m_nTabSize;
        const UINT room = static_cast<UINT>(kMaxRowLength - row.GetLength());
        row.AppendChar(u' ', static_cast<int>(fill < room ? fill : room));
        column += fill;
      } else {
        row += line[k];
        ++column;
      }
    }
    MarkMatches(r, std::u16string_view(line, read));
  }
  // Rows without a line show no match.
  const int composed = static_cast<int>(i - static_cast<UINT>(m_nTopLine));
  for (int r = composed < 0 ? 0 : composed; r < static_cast<int>(m_search.rowSpans.size()); ++r)
    m_search.rowSpans[static_cast<std::size_t>(r)].clear();
  if (NumberingWanted()) NumberRows();
  Invalidate(TRUE);
}
