// The help screen's text.
#include "app/orvela_app.h"
#include "viewer/orvela_view.h"

// Builds the help text anew on each call, one string per row: a title, two rows about the settings
// file, then the fixed key table in its own order.
std::vector<CString> COrvelaView::HelpLines() const {
  // Short enough for the default window of 17 rows.
  static const char16_t* const kKeys[] = {
      u"Down j / Up k                    one line down / up",
      u"PageDown Space / PageUp b        one page down / up",
      u"Home g Ctrl+PageUp               first line",
      u"End G Ctrl+PageDown              last page",
      u"Left / Right, Ctrl+Left          a column, the first column",
      u":                                go to line N, N% or $",
      u"#                                line numbers on or off",
      u"=                                where am I (status line off)",
      u"F                                follow a growing file",
      u"h F1                             this help",
      u"Escape q                         quit",
  };
  std::vector<CString> lines;
  lines.emplace_back(u"Orvela keys (any key closes this help)");
  // The path is read from the running application object, so this needs that object to exist and
  // to be a COrvelaApp; the cast checks neither.
  lines.push_back(CString(u"Settings file: ") + static_cast<COrvelaApp*>(AfxGetApp())->m_strIniPath);
  lines.emplace_back(u"  [View] StatusLine=1 LineNumbers=1 Follow=1");
  // Three rows above plus 11 keys make 14, so each key added here brings the text nearer the
  // 17-row limit.
  for (const char16_t* line : kKeys) lines.emplace_back(line);
  return lines;
}
