// The command line: how the process arguments become one line, and how that
// line splits into the path of the file and the window title.
#pragma once
#include "framework/string.h"

// Joins argv[1..] with single blanks; an argument that is empty or holds a
// blank is wrapped in double quotes, so a shell's quoting survives.
CString BuildCommandLine(int argc, const char* const* argv);

// At most two tokens: a blank separates them, double quotes group blanks
// into one token, and a closing quote always ends its token.
void SplitCommandLine(const CString& line, CString& path, CString& title);
