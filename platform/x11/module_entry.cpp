// The entry of the X11 backend's module, the only name the module exports.
#include <exception>
#include <new>
#include <type_traits>

#include "platform/backend_module.h"
#include "platform/x11/x11_window_system.h"

extern "C" __attribute__((visibility("default"))) orvela::platform::WindowSystem* orvela_open_window_system(
    std::string& error) {
  try {
    return orvela::platform::CreateX11WindowSystem(error).release();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (const std::exception& e) {
    error = e.what();
  }
  return nullptr;
}

// The entry's type is the one the loader asks for.
static_assert(std::is_same_v<decltype(&orvela_open_window_system), orvela::platform::BackendEntry>);
