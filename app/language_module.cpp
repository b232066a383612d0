/*
 * Finds, loads and releases the module with translated resources, keeping the handle in a slot
 * owned by the caller. Loading first puts the executable's own handle in the slot and replaces it
 * only when a module was really loaded. Neither overload of LoadLanguageModule makes the slot's
 * module current; the caller does that with AfxSetResourceHandle, while UnloadLanguageModule
 * switches back itself.
 */
#include "app/language_module.h"

#include "framework/resources.h"
#include "platform/module_file.h"
#include "platform/ui_locale.h"

namespace {

constexpr char16_t kSeparator = u'/';

bool IsModuleExtension(const CString& ext) {
  return ext.CompareNoCase(u"dll") == 0 || ext.CompareNoCase(u"exe") == 0 || ext.CompareNoCase(u"ocx") == 0;
}

}  // namespace

CString LanguageModuleName(const CString& exeFileName) {
  CString base = exeFileName;
  CString ext;
  int dot = base.ReverseFind(u'.');
  // Other extensions stay in the base name: viewer.EXE gives viewer-exe-mui.dll, but viewer.bin
  // gives viewer.bin-mui.dll.
  if (dot >= 0 && IsModuleExtension(base.Mid(dot + 1))) {
    ext = base.Mid(dot + 1);
    ext.MakeLower();
    base = base.Left(dot);
  }
  if (base.IsEmpty()) return CString();
  CString name = base;
  if (!ext.IsEmpty()) name += u"-" + ext;
  name += u"-mui.dll";
  return name;
}

CString FindLocaleDirectory(const CString& dir, CString localeName) {
  while (!localeName.IsEmpty()) {
    CString candidate = dir + CString(kSeparator) + localeName;
    if (orvela::platform::IsDirectory(candidate.ToUtf8())) return localeName;
    int dash = localeName.ReverseFind(u'-');
    // For de-AT the folders tried are de-AT, then de.
    localeName = dash >= 0 ? localeName.Left(dash) : CString();
  }
  return CString();
}

void LoadLanguageModule(HINSTANCE hExe, HINSTANCE& slot, const CString& exePath,
                        const CString& uiLocaleName) {
  if (slot != nullptr && slot != hExe) AfxFreeResourceModule(slot);
  // Set before the early returns below, so each of them leaves a usable handle and not the freed
  // one.
  slot = hExe;
  // US English is what the executable carries itself.
  if (uiLocaleName.CompareNoCase(u"en-US") == 0) return;

  int sep = exePath.ReverseFind(kSeparator);
  if (sep < 0) return;
  CString dir = exePath.Left(sep);
  CString moduleName = LanguageModuleName(exePath.Mid(sep + 1));
  if (moduleName.IsEmpty()) return;

  CString candidate = dir + CString(kSeparator);
  CString localeDir = FindLocaleDirectory(dir, uiLocaleName);
  // Without a locale folder the module is looked for beside the executable; a folder that lacks
  // the module is not followed by a second try there.
  if (!localeDir.IsEmpty()) candidate += localeDir + CString(kSeparator);
  candidate += moduleName;

  if (HINSTANCE module = AfxLoadResourceModule(candidate)) slot = module;
}

void LoadLanguageModule(HINSTANCE hExe, HINSTANCE& slot) {
  LoadLanguageModule(hExe, slot, AfxGetModuleFileName(hExe),
                     CString::FromUtf8(orvela::platform::UiLocaleName()));
}

void UnloadLanguageModule(HINSTANCE hExe, HINSTANCE& slot) {
  if (slot != nullptr && slot != hExe) AfxFreeResourceModule(slot);
  slot = nullptr;
  AfxSetResourceHandle(hExe);
}
