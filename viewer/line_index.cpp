// The line index: the read position of every line, built by a first pass of
// about two seconds and then by timer ticks between the user's actions.
#include <cstdlib>
#include <cwctype>

#include "app/orvela_app.h"
#include "app/resource.h"
#include "settings/ini_reader.h"
#include "viewer/orvela_view.h"

namespace {

constexpr DWORD kFirstPassMs = 2000;
constexpr DWORD kTickWorkMs = 100;
constexpr UINT kTimerEvent = 1;
constexpr UINT kTimerIntervalMs = 200;

COrvelaApp* App() { return static_cast<COrvelaApp*>(AfxGetApp()); }

// The platform's decimal conversion: leading white space, one sign, then the
// digits up to the first other character; no digits give 0. Out-of-range
// values saturate.
long long ParseCapacity(const char16_t* s) {
  while (*s && std::iswspace(static_cast<wint_t>(*s))) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = (*s++ == u'-');
  long long value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    value = value * 10 + (*s - u'0');
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return value;
}

}  // namespace

BOOL COrvelaView::AllocateLineIndex() {
  char16_t text[32];
  ReadIniString(u"Alloc", u"MaxNumLines", u"64000", text, 32, App()->m_strIniPath);
  const long long capacity = ParseCapacity(text);
  // A negative capacity cannot be honoured; it is treated like an allocation
  // that failed. The size is computed in 64 bits so it can never wrap.
  void* block = nullptr;
  if (capacity >= 0) {
    m_nMaxLines = static_cast<UINT>(capacity);
    block = std::malloc((static_cast<std::size_t>(capacity) + 1) * sizeof(ULONGLONG));
  }
  if (!block) {
    AfxMessageBox(IDS_OUT_OF_MEMORY, MB_OK, static_cast<UINT>(-1));
    CWnd* frame = AfxGetMainWnd();
    ::PostMessage(frame ? frame->GetSafeHwnd() : nullptr, WM_DESTROY, 0, 0);
    return FALSE;
  }
  m_pLinePos = static_cast<ULONGLONG*>(block);
  return TRUE;
}

void COrvelaView::RunFirstIndexPass() {
  CTSMStdioFile* file = App()->m_pTextFile;
  char16_t line[kReadCapacity + 1];
  const DWORD t0 = ::GetTickCount();
  bool outOfTime = false;
  for (;;) {
    if (static_cast<DWORD>(::GetTickCount() - t0) >= kFirstPassMs) {
      outOfTime = true;
      break;
    }
    if (m_nLineCount >= m_nMaxLines) {
      AfxMessageBox(IDS_MAX_LINES_OVERFLOW, MB_OK, static_cast<UINT>(-1));
      break;
    }
    const ULONGLONG p = file->GetReadPosition();
    m_nextIndexPos = p;
    if (!file->ReadString(line, kReadCapacity)) break;
    m_pLinePos[m_nLineCount++] = p;
  }
  m_nextIndexPos = file->GetReadPosition();
  if (outOfTime) m_nTimerId = SetTimer(kTimerEvent, kTimerIntervalMs, nullptr);
}

void COrvelaView::OnTimer(UINT_PTR /*nIDEvent*/) {
  CTSMStdioFile* file = App()->m_pTextFile;
  char16_t line[kReadCapacity + 1];
  const DWORD t0 = ::GetTickCount();
  // Composition moves the read position between ticks.
  file->Seek(static_cast<LONGLONG>(m_nextIndexPos), CFile::begin);
  auto stopWhenFull = [&]() {
    if (m_nLineCount < m_nMaxLines) return false;
    // Stopped before the box, so no tick runs inside the box's own loop.
    KillTimer(m_nTimerId);
    m_nTimerId = 0;
    AfxMessageBox(IDS_MAX_LINES_OVERFLOW, MB_OK, static_cast<UINT>(-1));
    return true;
  };
  if (!stopWhenFull()) {
    for (;;) {
      const ULONGLONG p = file->GetReadPosition();
      m_nextIndexPos = p;
      if (!file->ReadString(line, kReadCapacity)) break;
      m_pLinePos[m_nLineCount++] = p;
      UpdateScrollBar();
      if (static_cast<DWORD>(::GetTickCount() - t0) > kTickWorkMs) {
        m_nextIndexPos = file->GetReadPosition();
        break;
      }
      if (stopWhenFull()) break;
    }
  }
  Default();
}
