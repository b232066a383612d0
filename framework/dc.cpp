/*
 * Records text output and measures text for a window. Drawing calls append runs to m_paint, each
 * with the font and highlight in force at that moment, and a CPaintDC sends the whole list to the
 * window's native host when it is destroyed. Measuring goes straight to the session's window
 * system and needs a running session.
 */
#include "framework/afx_session.h"
#include "framework/gdi.h"
#include "framework/wnd.h"

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

void CDC::Attach(CWnd* pWnd) {
  m_pWnd = pWnd;
  m_pFont = nullptr;
  m_font = 0;
}

CFont* CDC::SelectObject(CFont* pFont) {
  // A font without a native handle is refused and the current one stays selected. Null is also
  // returned when no font was selected before.
  if (!pFont || pFont->NativeHandle() == 0) return nullptr;
  CFont* previous = m_pFont;
  m_pFont = pFont;
  m_font = pFont->NativeHandle();
  return previous;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const {
  afx::Session* s = afx::Current();
  if (!lpMetrics || !s) return FALSE;
  const orvela::platform::TextMetrics m = s->ws().textMetrics(m_font);
  *lpMetrics = TEXTMETRIC{};
  lpMetrics->tmHeight = m.height;
  lpMetrics->tmAscent = m.ascent;
  lpMetrics->tmDescent = m.descent;
  lpMetrics->tmInternalLeading = m.internalLeading;
  lpMetrics->tmExternalLeading = m.externalLeading;
  lpMetrics->tmAveCharWidth = m.aveCharWidth;
  lpMetrics->tmMaxCharWidth = m.maxCharWidth;
  return TRUE;
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  afx::Session* s = afx::Current();
  if (!s) return CSize(0, 0);
  const std::size_t n = lpszString && nCount > 0 ? static_cast<std::size_t>(nCount) : 0;
  const orvela::platform::Size size = s->ws().textExtent(m_font, std::u16string_view(lpszString ? lpszString : u"", n));
  return CSize(size.cx, size.cy);
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     LPINT /*lpDxWidths*/) {
  // A null string with count 0 is accepted and records an empty run.
  if (!lpszString && nCount > 0) return FALSE;
  orvela::platform::TextRun run;
  run.x = x;
  run.y = y;
  if (lpszString) run.text.assign(lpszString, nCount);
  if ((nOptions & ETO_CLIPPED) && lpRect) {
    // The rectangle replaces the client area as clip; the two are not intersected.
    run.clip = {lpRect->left, lpRect->top, lpRect->right, lpRect->bottom};
  } else if (m_pWnd) {
    RECT client{};
    m_pWnd->GetClientRect(&client);
    run.clip = {client.left, client.top, client.right, client.bottom};
  }
  run.font = m_font;
  run.highlight = m_bHighlight != FALSE;
  m_paint.runs.push_back(std::move(run));
  return TRUE;
}

BOOL CDC::SetHighlight(BOOL bHighlight) {
  const BOOL old = m_bHighlight;
  m_bHighlight = bHighlight;
  return old;
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
  // A negative count becomes 0; cast directly, -1 would turn into 4294967295.
  return ExtTextOut(x, y, 0, nullptr, lpszString, nCount > 0 ? static_cast<UINT>(nCount) : 0, nullptr);
}

CPaintDC::CPaintDC(CWnd* pWnd) {
  Attach(pWnd);
  m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
  // Validated at the start, so an invalidation made during painting still leads to another paint.
  if (pWnd) pWnd->ValidateRect(nullptr);
}

CPaintDC::~CPaintDC() {
  afx::Session* s = afx::Current();
  // The window may have been destroyed while painting. The handle is looked up and the pointers
  // compared before m_pWnd is dereferenced.
  if (!s || !m_pWnd || s->Lookup(m_hWnd) != m_pWnd) return;
  if (const orvela::platform::NativeHandle host = m_pWnd->GetNativeHost())
    s->ws().paintView(host, m_paint);
}

CClientDC::CClientDC(CWnd* pWnd) {
  Attach(pWnd);
  m_hWnd = pWnd ? pWnd->m_hWnd : nullptr;
}
