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

// The start-up's command line from the process arguments. Each argument of
// two or more is a token as it stands, whatever bytes it holds (the first
// the path, the second the title, the rest ignored), and so is a single
// argument, unless it holds a double quote and names nothing that exists
// (exists asks the file system): that one is a host's command line, which
// start-up splits by SplitCommandLine.
struct StartArguments {
  CString commandLine;  // empty without arguments
  bool whole = false;   // path and title are the tokens; nothing is split
  CString path, title;
};
StartArguments ArgumentsToStart(int argc, const char* const* argv, bool (*exists)(const char*));
// Whether the file system has an entry of this name, as opening looks it up.
bool PathExists(const char* path);
