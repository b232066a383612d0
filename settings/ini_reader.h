// The settings file reader: look-ups of one key each in a file of sections
// and "key=value" lines, read through CTSMStdioFile (UTF-16 or 8-bit text).
// Every look-up scans the file from the start: its lines as read the last
// time, while it is the same file with the same length and times of change
// and those came well before that read, else read again. A missing file, section or key gives the default, and so
// do a file whose read fails and a file larger than 1 MiB (which is not
// read; stderr says so once).
#pragma once
#include "framework/afx_types.h"

// The decimal number at the start of the key's value (at most 15 digits, none
// gives 0; a value beyond the signed 32-bit range gives INT_MAX). An empty
// value gives the default.
int ReadIniInt(LPCTSTR lpszSection, LPCTSTR lpszKey, int nDefault, LPCTSTR lpszPath);

// Copies the key's value, up to a ";" and at most nSize - 1 characters,
// trimmed, into lpszBuffer, or the default when the key is not found. Returns
// the length of the string left in the buffer.
DWORD ReadIniString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault, LPTSTR lpszBuffer,
                    DWORD nSize, LPCTSTR lpszPath);

// Removes leading and trailing white space (the locale's space class) in place.
void TrimWhiteSpace(LPTSTR lpsz);
