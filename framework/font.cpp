/*
 * Makes and releases window system fonts from a LOGFONT description. CreateFont packs its
 * arguments into a description for CreateFontIndirect, which stores it and asks the current
 * session for a handle. The handle counts only in the session that made it, so users of the handle
 * go through NativeHandle, which checks this.
 */
#include <algorithm>

#include "framework/afx_session.h"
#include "framework/gdi.h"

IMPLEMENT_DYNAMIC(CFont, CObject)

CFont::~CFont() { DeleteObject(); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  LOGFONT lf;
  lf.lfHeight = nHeight;
  lf.lfWidth = nWidth;
  lf.lfEscapement = nEscapement;
  lf.lfOrientation = nOrientation;
  lf.lfWeight = nWeight;
  lf.lfItalic = bItalic;
  lf.lfUnderline = bUnderline;
  lf.lfStrikeOut = cStrikeOut;
  lf.lfCharSet = nCharSet;
  lf.lfOutPrecision = nOutPrecision;
  lf.lfClipPrecision = nClipPrecision;
  lf.lfQuality = nQuality;
  lf.lfPitchAndFamily = nPitchAndFamily;
  // The description holds 31 characters of the face and a terminator.
  if (lpszFacename) {
    int n = 0;
    while (n < LF_FACESIZE - 1 && lpszFacename[n] != 0) {
      lf.lfFaceName[n] = lpszFacename[n];
      ++n;
    }
    lf.lfFaceName[n] = 0;
  }
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
  if (!lpLogFont) return FALSE;
  DeleteObject();
  m_logFont = *lpLogFont;
  // The caller's face may fill the whole array; the string built from it below needs a terminator.
  m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  afx::Session* s = afx::Current();
  // Without a session there is no handle, but the description is already stored for GetLogFont.
  if (!s) return FALSE;

  orvela::platform::FontSpec wanted;
  wanted.face = std::u16string(m_logFont.lfFaceName);
  wanted.height = m_logFont.lfHeight;
  wanted.weight = m_logFont.lfWeight;
  wanted.italic = m_logFont.lfItalic != 0;
  m_handle = s->ws().createFont(wanted);
  // Remembered even if the handle is 0; NativeHandle tests both.
  m_session = s->id;
  return m_handle != 0 ? TRUE : FALSE;
}

BOOL CFont::DeleteObject() {
  // Must come before the fields are cleared, because NativeHandle reads them. A handle from an
  // earlier session gives 0 and is just forgotten.
  const orvela::platform::FontHandle handle = NativeHandle();
  m_handle = 0;
  m_session = 0;
  if (handle == 0) return FALSE;
  // A nonzero result from NativeHandle means that a current session exists.
  afx::Current()->ws().destroyFont(handle);
  return TRUE;
}

orvela::platform::FontHandle CFont::NativeHandle() const {
  // A handle of a window system that has since been released is no font.
  afx::Session* s = afx::Current();
  return (m_handle != 0 && s && s->id == m_session) ? m_handle : 0;
}

HGDIOBJ CFont::GetSafeHandle() const {
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(NativeHandle()));
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
  if (!pLogFont) return 0;
  *pLogFont = m_logFont;
  return static_cast<int>(sizeof(LOGFONT));
}
