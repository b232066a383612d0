// Resources by numeric id: string table, menus and accelerator tables. A
// resource module is data only; the executable's own resources and every
// language module are the same kind of object, loaded from the same binary
// image format (tools/rescomp compiles the text description into it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/afx_types.h"
#include "framework/string.h"

// Accelerator entry flags.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct AccelEntry {
  BYTE fVirt = 0;  // FVIRTKEY | FNOINVERT | modifier flags
  WORD key = 0;    // virtual-key code
  WORD cmd = 0;    // command id
  bool operator==(const AccelEntry&) const = default;
};

struct MenuItem {
  std::u16string text;
  UINT id = 0;                     // command id; 0 for a popup
  std::vector<MenuItem> children;  // non-empty for a popup
  bool operator==(const MenuItem&) const = default;
};

// The largest module file that is read; anything bigger is not a module.
inline constexpr std::size_t kResourceModuleMaxSize = std::size_t{16} << 20;

class CResourceModule {
 public:
  std::map<UINT, std::u16string> strings;
  std::map<UINT, std::vector<MenuItem>> menus;  // the menu bar's items
  std::map<UINT, std::vector<AccelEntry>> accelerators;

  // Parses and validates a whole image; null (with the reason) when it is not
  // a valid resource module.
  static std::unique_ptr<CResourceModule> FromImage(const std::uint8_t* data, std::size_t size,
                                                    std::string* why = nullptr);
  std::vector<std::uint8_t> ToImage() const;
};

// The executable's module: created from the image compiled into the program.
// The framework's start-up registers it before anything else runs.
void AfxSetExecutableResources(const std::uint8_t* image, std::size_t size);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
const CResourceModule* AfxModuleResources(HINSTANCE module);  // null for a null handle

// Lookups in the current resource module (no fall-back to the executable).
// A string that is not there gives FALSE and an empty text.
BOOL AfxLoadString(UINT id, CString& out);
const std::vector<AccelEntry>* AfxLoadAccelerators(UINT id);
const std::vector<MenuItem>* AfxLoadMenu(UINT id);

// Module loading, the platform's "load a module by path": reads the file,
// validates it and returns a handle, or null when it cannot be loaded.
HINSTANCE AfxLoadResourceModule(const CString& path);
// Unloads a module loaded by AfxLoadResourceModule; the executable's handle,
// null and handles that are not loaded are ignored. A handle that was unloaded
// finds no resources any more.
void AfxFreeResourceModule(HINSTANCE module);

// A string from the executable's own resources, whatever module is current:
// the application title (string 57344) always comes from here.
BOOL AfxLoadExecutableString(UINT id, CString& out);
// The platform's "full path of a module's file": for the executable its own
// file, for a loaded module the path it was loaded from; empty otherwise.
CString AfxGetModuleFileName(HINSTANCE module);
