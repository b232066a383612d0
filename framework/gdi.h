// Fonts and device contexts. Text is measured by the window system; what a
// paint device context draws is collected and handed to the window system in
// one piece when the paint ends.
#pragma once
#include <cstdint>

#include "framework/object.h"
#include "framework/string.h"
#include "framework/win_defs.h"
#include "platform/window_system.h"

class CWnd;

class CFont : public CObject {
  DECLARE_DYNAMIC(CFont)
 public:
  CFont() = default;
  ~CFont() override;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Fills the description (the face cut to 31 characters) and asks the window
  // system for the font. FALSE when it could not be made; the description is
  // kept either way. A font made before is deleted first.
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                  BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                  BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                  BYTE nPitchAndFamily, LPCTSTR lpszFacename);
  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  BOOL DeleteObject();

  HGDIOBJ GetSafeHandle() const;
  operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }
  // The description CreateFont filled in (zeros before any CreateFont).
  int GetLogFont(LOGFONT* pLogFont) const;
  const LOGFONT& GetDescription() const { return m_logFont; }

  // The window system's handle; 0 when there is no font.
  orvela::platform::FontHandle NativeHandle() const;

 private:
  LOGFONT m_logFont;
  orvela::platform::FontHandle m_handle = 0;
  std::uint64_t m_session = 0;  // the framework session that made the handle
};

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC() = default;
  ~CDC() override = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // Selects a font and returns the one selected before (null: the font a
  // fresh device context holds). A font without a handle changes nothing and
  // gives null.
  CFont* SelectObject(CFont* pFont);
  CFont* GetCurrentFont() const { return m_pFont; }

  BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  // Text with its top left corner at (x, y). With ETO_CLIPPED nothing outside
  // lpRect is drawn; otherwise the run is clipped to the client area. The
  // spacing array is not supported and ignored.
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                  LPINT lpDxWidths);
  BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
  // Text output from now on is drawn in the window system's selection
  // colours (TRUE) or plainly (FALSE, as a fresh device context draws);
  // gives the previous choice.
  BOOL SetHighlight(BOOL bHighlight);

  // What was drawn so far.
  const orvela::platform::ViewPaint& GetPaint() const { return m_paint; }

 protected:
  // Binds the device context to a window's client area.
  void Attach(CWnd* pWnd);

  CWnd* m_pWnd = nullptr;
  CFont* m_pFont = nullptr;
  orvela::platform::FontHandle m_font = 0;
  BOOL m_bHighlight = FALSE;
  orvela::platform::ViewPaint m_paint;
};

// The device context of a paint: validates the window and, when it ends,
// gives everything drawn to the window system as the window's new contents.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;

  HWND m_hWnd = nullptr;
};

// A device context of a window's client area, for measuring. What is drawn on
// it is not shown: the window's contents come from its paints.
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override = default;

  HWND m_hWnd = nullptr;
};
