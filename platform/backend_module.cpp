#include "platform/backend_module.h"

#include <dlfcn.h>

#include "platform/module_file.h"

namespace orvela::platform {

std::unique_ptr<WindowSystem> OpenBackendModule(const char* moduleFile, std::string& error) {
  error.clear();
  const std::string exe = ExecutableFilePath();
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) {
    error = "the program's own folder is unknown, so " + std::string(moduleFile) + " cannot be found";
    return nullptr;
  }
  const std::string path = exe.substr(0, slash + 1) + moduleFile;
  // Never closed: the window system's code and its libraries' state live in it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    // The loader's message names the file and what went wrong.
    const char* why = dlerror();
    error = "cannot load the window system module (" + std::string(why ? why : path.c_str()) + ")";
    return nullptr;
  }
  const auto entry = reinterpret_cast<BackendEntry>(dlsym(module, kBackendEntry));
  if (!entry) {
    error = path + " is not a window system module";
    return nullptr;
  }
  return std::unique_ptr<WindowSystem>(entry(error));
}

}  // namespace orvela::platform
