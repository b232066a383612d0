#include "app/script_report.h"

#include <string>

#include "app/orvela_app.h"
#include "platform/headless/headless_window_system.h"
#include "platform/headless/json_writer.h"
#include "viewer/orvela_view.h"

namespace {

COrvelaView* FindView() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  return frame ? dynamic_cast<COrvelaView*>(frame->GetActiveView()) : nullptr;
}

std::string Quoted(const CString& s) { return orvela::platform::JsonString(s.view()); }

std::string ViewReport() {
  COrvelaView* v = FindView();
  if (!v) return {};
  std::string out;
  auto member = [&](const char* name, const std::string& value) {
    if (!out.empty()) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += value;
  };
  member("top_line", std::to_string(v->m_nTopLine));
  member("first_column", std::to_string(v->m_nFirstColumn));
  member("visible_rows", std::to_string(v->m_nVisibleRows));
  member("line_count", std::to_string(v->m_nLineCount));
  member("max_lines", std::to_string(v->m_nMaxLines));
  member("tab_size", std::to_string(v->m_nTabSize));
  member("timer", v->m_nTimerId != 0 ? "true" : "false");
  const CTSMStdioFile* file = static_cast<COrvelaApp*>(AfxGetApp())->m_pTextFile;
  member("read_error", file && file->ReadFailed() ? "true" : "false");
  const LOGFONT& lf = v->m_font.GetDescription();
  member("font", "{\"face\":" + Quoted(CString(lf.lfFaceName)) + ",\"height\":" +
                     std::to_string(lf.lfHeight) + ",\"weight\":" + std::to_string(lf.lfWeight) + "}");
  std::string rows = "[";
  const int n = v->m_nVisibleRows < COrvelaView::kRowCount ? v->m_nVisibleRows : COrvelaView::kRowCount;
  for (int r = 0; r < n; ++r) {
    if (r) rows += ',';
    rows += Quoted(v->m_rowText[r]);
  }
  member("rows", rows + "]");
  member("prompt", v->m_prompt.IsShown() ? Quoted(v->m_prompt.GetText()) : "null");
  return out;
}

}  // namespace

void InstallScriptReport(orvela::platform::WindowSystem& windowSystem) {
  orvela::platform::HeadlessWindowSystem::SetStateReportHook(&windowSystem, ViewReport);
}
