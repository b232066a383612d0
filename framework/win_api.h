// The window functions of the platform by handle, as the program's code calls
// them with the global scope operator.
#pragma once
#include "framework/afx_types.h"
#include "framework/win_defs.h"

// Style word (GWL_STYLE) of one of the program's windows; 0 for others.
LONG GetWindowLong(HWND hWnd, int nIndex);
// Replaces it and returns the previous value; the window system shows the
// change.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL IsWindow(HWND hWnd);
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Own windows: handled at once. Windows of other programs: through the
// window system, which waits until the message was handled.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
// A top-level window by its exact title: the program's own first, then other
// programs'. The class name is not looked at.
HWND FindWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName);
// Milliseconds from the window system, 32-bit, wrapping.
DWORD GetTickCount();
// The modifier keys held during the key message being handled (negative:
// held), as the platform reports them.
SHORT GetKeyState(int nVirtKey);
// The full path of a module's file, cut to fit and terminated; the number of
// characters copied.
DWORD GetModuleFileName(HMODULE hModule, LPTSTR lpFilename, DWORD nSize);
