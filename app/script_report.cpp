/*
 * Describes the viewer's current state as JSON members for the scripting mode. The window system
 * holds the ViewerReport that main installed and calls viewMembers, which passes on to ViewReport.
 * That function finds the active view through the main window, then reads the view, the
 * application's file and, if there is one, its spool. It changes none of them, so what it reports
 * is the state the view last computed.
 */
#include "app/script_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/input_opening.h"
#include "app/orvela_app.h"
#include "platform/headless/json_writer.h"
#include "viewer/orvela_view.h"

namespace {

COrvelaView* FindView() {
  // A null main window passes through dynamic_cast as null, so before the frame exists, or with
  // another kind of view active, the result is null and the report is empty.
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  return frame ? dynamic_cast<COrvelaView*>(frame->GetActiveView()) : nullptr;
}

std::string ViewReport() {
  COrvelaView* v = FindView();
  if (!v) return {};
  using orvela::platform::JsonMembers;
  // Null when no file is open, for instance after a failed opening or after ExitInstance; both
  // uses below test for it.
  const CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile;
  const LOGFONT& lf = v->m_font.GetDescription();
  std::vector<std::string> rows;
  // The screen may have room for more rows than there is text, so the smaller count bounds every
  // index into m_rowText. The same n is used for the highlights and line numbers, which keeps
  // those arrays in step with the rows.
  const int n = static_cast<int>(std::min<long long>(v->m_nVisibleRows, v->m_rowText.GetSize()));
  std::vector<std::string> rowUnits;  // the raw units of rows that JSON cannot carry whole
  for (int r = 0; r < n; ++r) {
    const std::u16string_view row = v->m_rowText[r].view();
    rows.push_back(orvela::platform::JsonString(row));
    // A surrogate without its partner, such as D800 alone, is no valid character. Such a row is
    // listed again by row number with its raw units, so a script can still compare it exactly.
    if (orvela::platform::HasLoneSurrogate(row))
      rowUnits.push_back(
          orvela::platform::JsonMembers().number("row", r).raw("units", orvela::platform::JsonUnits(row)).object());
  }
  JsonMembers out;
  out.number("top_line", v->m_nTopLine)
      .number("first_column", v->m_nFirstColumn)
      .number("visible_rows", v->m_nVisibleRows)
      .unsignedNumber("line_count", v->m_lineIndex.Count())
      .unsignedNumber("max_lines", v->m_nMaxLines)
      .unsignedNumber("tab_size", v->m_nTabSize)
      .boolean("timer", v->m_nTimerId != 0)
      .boolean("read_error", file && file->ReadFailed())
      .raw("font", JsonMembers()
                       .string("face", CString(lf.lfFaceName).view())
                       .number("height", lf.lfHeight)
                       .number("weight", lf.lfWeight)
                       .object())
      .raw("rows", orvela::platform::JsonArray(rows))
      .raw("row_units", orvela::platform::JsonArray(rowUnits));
  if (v->m_prompt.IsShown()) {
    out.string("prompt", v->m_prompt.GetText().view());
  } else {
    out.raw("prompt", "null");
  }
  // A run that never searched reports as it always has.
  const orvela::viewer::ViewSearch& s = v->m_search;
  // Without a search the two members are left out altogether, whereas prompt, status and
  // line_numbers are written as null when off.
  if (s.state != orvela::viewer::SearchState::none) {
    out.raw("search", JsonMembers()
                          .string("pattern", s.typed.view())
                          .stringUtf8("direction", s.backward ? "backward" : "forward")
                          .stringUtf8("state", orvela::viewer::SearchStateName(s.state))
                          .string("message", s.message.view())
                          .object());
    // The highlighted columns [begin, end) of each row shown.
    std::vector<std::string> highlights;
    for (int r = 0; r < n; ++r) {
      std::vector<std::string> spans;
      // Rows beyond the stored spans, or without a match, still get an empty array, so entry r
      // belongs to row r. A span written as [4,7] covers columns 4, 5 and 6.
      if (static_cast<std::size_t>(r) < s.rowSpans.size())
        for (const auto& [b, e] : s.rowSpans[static_cast<std::size_t>(r)])
          spans.push_back("[" + std::to_string(b) + "," + std::to_string(e) + "]");
      highlights.push_back(orvela::platform::JsonArray(spans));
    }
    out.raw("highlights", orvela::platform::JsonArray(highlights));
  }
  if (v->m_bStatusLine) {
    out.string("status", v->m_strStatus.view());
  } else {
    out.raw("status", "null");
  }
  if (v->m_bLineNumbers) {
    // The number shown on each row, null for a continuation piece.
    std::vector<std::string> numbers;
    for (int r = 0; r < n; ++r) {
      const std::size_t at = static_cast<std::size_t>(r);
      // Zero stands for no number here, and is also used when m_rowLine is shorter than the rows.
      const ULONGLONG line = at < v->m_rowLine.size() ? v->m_rowLine[at] : 0;
      numbers.push_back(line != 0 ? std::to_string(line) : "null");
    }
    out.raw("line_numbers", orvela::platform::JsonArray(numbers));
  } else {
    out.raw("line_numbers", "null");
  }
  out.boolean("follow", v->m_bFollow != FALSE).boolean("help", v->m_bHelp != FALSE);
  // Only input that arrives through a spool has more to say.
  if (file && file->Spool()) {
    const orvela::textfile::InputSpool& spool = *file->Spool();
    // One copy serves all three status members, so they come from the same call even while the
    // spool is still taking input.
    const orvela::textfile::InputSpool::Status status = spool.CurrentStatus();
    out.raw("input", JsonMembers()
                         .stringUtf8("source", InputSourceName(spool))
                         .stringUtf8("state", orvela::textfile::StopName(status.stop))
                         .unsignedNumber("spooled", status.spooled)
                         .unsignedNumber("taken", status.sourceOffset)
                         .object());
  }
  return out.members();
}

class ViewerReport : public orvela::platform::RunReport {
 public:
  std::string viewMembers() override { return ViewReport(); }
};

}  // namespace

orvela::platform::RunReport& ViewerRunReport() {
  // Created on the first call and kept until the process exits, so the address that main hands to
  // the window system stays valid throughout the run.
  static ViewerReport report;
  return report;
}
