// Window-system names with their classic values: messages, styles, flags,
// and the small geometry and description records the window classes use.
#pragma once
#include <cstdint>

#include "framework/afx_types.h"
#include "platform/window_system.h"

using SHORT = std::int16_t;
using INT = int;
using UINT_PTR = std::uintptr_t;
using LPINT = int*;
using LPVOID = void*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Left incomplete here, this tag only makes HMENU a pointer type of its own, so the compiler
// rejects an HMENU where an HFONT is wanted. HGDIOBJ is void* and accepts either.
struct HMENU__;
using HMENU = HMENU__*;
struct HFONT__;
using HFONT = HFONT__*;
using HGDIOBJ = void*;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Takes bits 0 to 15: 0x12345678 gives 0x5678. A signed argument converts to 64 bits without
// changing its low words.
constexpr WORD LOWORD(std::uint64_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31: 0x12345678 gives 0x1234. Anything above bit 31 is dropped.
constexpr WORD HIWORD(std::uint64_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The inverse of LOWORD and HIWORD: lo 0x5678 and hi 0x1234 give 0x12345678. Each half is masked
// first, so an oversized lo cannot spill into hi.
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) {
  return static_cast<WPARAM>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}
// A negative coordinate keeps only its low 16 bits: -5 is stored as 0xFFFB. The reader must cast
// the word to SHORT to get -5 back, as LOWORD alone gives 65531.
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
  return static_cast<LPARAM>((lo & 0xFFFFu) | ((hi & 0xFFFFu) << 16));
}

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
// lParam points to the CREATESTRUCT; CView reads its document from there.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
// wParam carries the exit code. PostMessage accepts this message even with a window handle it does
// not know.
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
// A typed character. Here wParam holds a whole Unicode code point.
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
// Programs number their private messages upwards from here. WM_INITIALUPDATE lies below it and so
// stays clear of them.
inline constexpr UINT WM_USER = 0x0400;
// The framework's own: a view's first update, sent by its frame.
inline constexpr UINT WM_INITIALUPDATE = 0x0364;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is bit 31, so a style holding it turns negative in a 32-bit LONG. Test such a style with a
// mask, not with a comparison against 0.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// Styles defined from platform constants must keep the platform's bits, because CView copies its
// style word into ViewState without translating it.
inline constexpr DWORD WS_CAPTION = orvela::platform::kStyleCaption;
inline constexpr DWORD WS_BORDER = orvela::platform::kStyleBorder;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = orvela::platform::kStyleVScroll;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                             WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Frame styles of the framework: compose the caption from the document title.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// Both title flags sit in the low 16 bits, apart from the numeric WS_ values above, so they can
// share one style word with them.
inline constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
// The style of a view the framework creates.
inline constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

// The one index GetWindowLong and SetWindowLong act on; GWL_EXSTYLE gets 0 from both.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

// The smallest 32-bit int, -2147483648, which no sensible position or size uses, so it can stand
// for "choose for me".
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The flags are separate bits and are joined with OR: SWP_NOSIZE | SWP_NOMOVE is 0x0003.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// A marker value, not a window: it must never be dereferenced. It is const rather than constexpr
// because a reinterpret_cast is not allowed in a constant expression.
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// WM_SIZE kinds.
inline constexpr UINT SIZE_RESTORED = 0;

// Scroll bars and their notification codes.
inline constexpr int SB_HORZ = 0;
// The bar whose range and position CView passes to the window system.
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr UINT SB_LINEUP = orvela::platform::kSbLineUp;
inline constexpr UINT SB_LINEDOWN = orvela::platform::kSbLineDown;
inline constexpr UINT SB_PAGEUP = orvela::platform::kSbPageUp;
inline constexpr UINT SB_PAGEDOWN = orvela::platform::kSbPageDown;
inline constexpr UINT SB_THUMBPOSITION = orvela::platform::kSbThumbPosition;
inline constexpr UINT SB_THUMBTRACK = orvela::platform::kSbThumbTrack;
inline constexpr UINT SB_TOP = orvela::platform::kSbTop;
inline constexpr UINT SB_BOTTOM = orvela::platform::kSbBottom;
inline constexpr UINT SB_ENDSCROLL = orvela::platform::kSbEndScroll;

// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
// The icon values are numbers in one 4-bit field, not flags: 0x30 equals MB_ICONHAND |
// MB_ICONQUESTION. Mask with 0xF0 and compare the result; testing single bits would confuse them.
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Text output options.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// Font weights.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// Virtual-key codes, from the window-system interface's one list.
#define ORVELA_USE_VIRTUAL_KEY(name, code) using orvela::platform::name;
// The list calls the macro once per key, and each call brings one name into the global namespace.
// A key added to the list appears here without an edit; its code is ignored at this point.
ORVELA_VIRTUAL_KEYS(ORVELA_USE_VIRTUAL_KEY)
#undef ORVELA_USE_VIRTUAL_KEY

// The framework's id of the one view pane of a frame.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Command notification code of a command message.
inline constexpr int CN_COMMAND = 0;

struct MSG {
  // Null is valid and means a message to the thread, as PostQuitMessage sends it.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};
using LPMSG = MSG*;

struct CREATESTRUCT {
  // An untyped pointer handed through to WM_CREATE. CView casts it to CCreateContext without a
  // check, so whoever creates a view must pass that type or null.
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  // The size and position run backwards, cy, cx, y, x, which matters to code that fills the record
  // by position.
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  // Signed, while the WS_ constants are unsigned, hence the cast in CView::PreCreateWindow when a
  // bit is masked out.
  LONG style = 0;
  LPCTSTR lpszName = nullptr;
  LPCTSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
};
using LPTEXTMETRIC = TEXTMETRIC*;

// A font description; the face name holds 31 characters and a terminator.
inline constexpr int LF_FACESIZE = 32;
struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  // Zero-filled, so a name of up to 31 units copied in is already terminated.
  WCHAR lfFaceName[LF_FACESIZE] = {};
};
using LPLOGFONT = LOGFONT*;

// Adds no data to SIZE, so converting either way loses nothing. The one-argument constructor is
// implicit, which lets a plain SIZE be passed where a CSize is expected.
class CSize : public SIZE {
 public:
  CSize() = default;
  CSize(int x, int y) { cx = x; cy = y; }
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CPoint : public POINT {
 public:
  CPoint() = default;
  CPoint(int px, int py) { x = px; y = py; }
};

class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) : RECT(r) {}
  // A null pointer gives a value-initialised rectangle instead of being read.
  CRect(LPCRECT r) : RECT(r ? *r : RECT{}) {}
  // The right edge is exclusive: left 10 and right 30 give 20. Edges are not put in order, so
  // swapped ones give -20.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Swapped edges count as empty too, not just equal ones.
  BOOL IsRectEmpty() const { return (right <= left || bottom <= top) ? TRUE : FALSE; }
  // The pointer refers to this object: a function that writes through it changes the rectangle,
  // and it is valid only as long as the rectangle lives.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const CRect& o) const {
    // Edges are compared, not areas, so two empty rectangles at different places are unequal.
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

#define afx_msg
