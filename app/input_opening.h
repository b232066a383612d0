// What the command line's path opens: a file as it is, standard input for
// "-", or the text a compressed file holds; the last two through a spool.
// And what the user is told when such input stops before its end.
#pragma once
#include "framework/string.h"
#include "textfile/input_spool.h"
#include "textfile/tsm_stdio_file.h"

// The path that means standard input.
bool NamesStandardInput(const CString& path);

// Opens path into file, reading the [Input] settings from iniPath. FALSE
// when it cannot be opened: failure then holds the message to show, or is
// empty for the usual "File not found !".
BOOL OpenViewedInput(CTSMStdioFile& file, const CString& path, const CString& iniPath, CString& failure);

// The message for input that stopped early (damaged or cut-short data, a
// spool that cannot grow, a failed read); FALSE when there is nothing to
// tell (still reading, or ended as it should).
BOOL InputStopMessage(const orvela::textfile::InputSpool& spool, CString& text);

// What the status line names for a spool: "standard input" or the file's
// name with its format, and whether input is still arriving or has ended.
CString InputStatusSource(const CTSMStdioFile& file);

// "standard input" or the compressed format's name, for reports.
const char* InputSourceName(const orvela::textfile::InputSpool& spool);
