// The module table: the executable's own resources, the language modules that
// were loaded, and the current resource module that every lookup uses.
#include <cstdio>

#include "framework/resources.h"
#include "platform/module_file.h"

namespace {

struct LoadedModule {
  std::unique_ptr<CResourceModule> resources;
  CString path;
};

// Handles are small numbers, never reused, so a handle that was unloaded can
// never come to mean another module.
struct ModuleTable {
  std::map<std::uintptr_t, LoadedModule> modules;
  std::uintptr_t nextHandle = kExecutableHandle + 1;
  HINSTANCE current = nullptr;

  static constexpr std::uintptr_t kExecutableHandle = 1;

  ModuleTable() {
    modules[kExecutableHandle].resources = std::make_unique<CResourceModule>();
    current = Handle(kExecutableHandle);
  }
  static HINSTANCE Handle(std::uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }
  static std::uintptr_t Value(HINSTANCE h) { return reinterpret_cast<std::uintptr_t>(h); }

  LoadedModule* Find(HINSTANCE h) {
    auto it = modules.find(Value(h));
    return it == modules.end() ? nullptr : &it->second;
  }
};

// Constructed on first use, since the embedded image registers itself during
// static initialisation; never destroyed, so that destructors of other
// globals may still unload modules at exit.
ModuleTable& Table() {
  static ModuleTable* table = new ModuleTable;
  return *table;
}

BOOL LoadStringFrom(HINSTANCE module, UINT id, CString& out) {
  out.Empty();
  const CResourceModule* res = AfxModuleResources(module);
  if (!res) return FALSE;
  auto it = res->strings.find(id);
  if (it == res->strings.end()) return FALSE;
  out = std::u16string_view(it->second);
  return TRUE;
}

}  // namespace

void AfxSetExecutableResources(const std::uint8_t* image, std::size_t size) {
  std::string why;
  auto resources = CResourceModule::FromImage(image, size, &why);
  if (!resources) {
    // Only a broken build can get here; run on, without resources.
    std::fprintf(stderr, "orvela: the executable's resources are damaged: %s\n", why.c_str());
    resources = std::make_unique<CResourceModule>();
  }
  Table().modules[ModuleTable::kExecutableHandle].resources = std::move(resources);
}

HINSTANCE AfxGetInstanceHandle() { return ModuleTable::Handle(ModuleTable::kExecutableHandle); }

HINSTANCE AfxGetResourceHandle() { return Table().current; }

void AfxSetResourceHandle(HINSTANCE module) { Table().current = module; }

const CResourceModule* AfxModuleResources(HINSTANCE module) {
  LoadedModule* m = Table().Find(module);
  return m ? m->resources.get() : nullptr;
}

BOOL AfxLoadString(UINT id, CString& out) { return LoadStringFrom(AfxGetResourceHandle(), id, out); }

BOOL AfxLoadExecutableString(UINT id, CString& out) {
  return LoadStringFrom(AfxGetInstanceHandle(), id, out);
}

const std::vector<AccelEntry>* AfxLoadAccelerators(UINT id) {
  const CResourceModule* res = AfxModuleResources(AfxGetResourceHandle());
  if (!res) return nullptr;
  auto it = res->accelerators.find(id);
  return it == res->accelerators.end() ? nullptr : &it->second;
}

const std::vector<MenuItem>* AfxLoadMenu(UINT id) {
  const CResourceModule* res = AfxModuleResources(AfxGetResourceHandle());
  if (!res) return nullptr;
  auto it = res->menus.find(id);
  return it == res->menus.end() ? nullptr : &it->second;
}

HINSTANCE AfxLoadResourceModule(const CString& path) {
  std::vector<std::uint8_t> image;
  if (path.IsEmpty() ||
      !orvela::platform::ReadRegularFile(path.ToUtf8(), kResourceModuleMaxSize, image)) {
    return nullptr;
  }
  auto resources = CResourceModule::FromImage(image.data(), image.size());
  if (!resources) return nullptr;
  ModuleTable& table = Table();
  std::uintptr_t handle = table.nextHandle++;
  table.modules[handle] = LoadedModule{std::move(resources), path};
  return ModuleTable::Handle(handle);
}

void AfxFreeResourceModule(HINSTANCE module) {
  if (module == AfxGetInstanceHandle()) return;
  Table().modules.erase(ModuleTable::Value(module));
}

CString AfxGetModuleFileName(HINSTANCE module) {
  if (module == AfxGetInstanceHandle()) return CString::FromUtf8(orvela::platform::ExecutableFilePath());
  LoadedModule* m = Table().Find(module);
  return m ? m->path : CString();
}
