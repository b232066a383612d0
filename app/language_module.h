// The language resource module: a translated copy of the program's resources,
// found beside the executable (or in a sub-directory named after the
// user-interface locale) and made the framework's resource module.
#pragma once
#include "framework/afx_types.h"
#include "framework/string.h"

// The module's file name for an executable's file name: the base name, then
// "-" and the extension in small letters when it is "dll", "exe" or "ocx"
// (letter case ignored), then "-mui.dll". Empty when the base name is empty,
// in which case no module is looked for.
CString LanguageModuleName(const CString& exeFileName);

// The locale directory below dir that holds the module: dir/NAME if it is a
// directory, else the name cut at its last "-" and tried again, until the
// name is empty. Returns the name that was found, or empty.
CString FindLocaleDirectory(const CString& dir, CString localeName);

// Unloads the module in the slot unless it is null or hExe, then leaves the
// loaded language module, or hExe, in the slot. The executable's path comes
// from the platform and the locale name from the environment (LC_ALL,
// LC_MESSAGES, LANG).
void LoadLanguageModule(HINSTANCE hExe, HINSTANCE& slot);
// The same with the executable's full path and the locale name given.
void LoadLanguageModule(HINSTANCE hExe, HINSTANCE& slot, const CString& exePath,
                        const CString& uiLocaleName);

// The shutdown half: unloads the slot's module unless it is null or hExe,
// empties the slot and makes hExe the resource module again.
void UnloadLanguageModule(HINSTANCE hExe, HINSTANCE& slot);
