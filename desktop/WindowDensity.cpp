// The screen's density as the X desktop states it. Kept apart from the rest
// of the window code: SDL's window-system header brings in Xlib's macros.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "desktop/WindowState.h"

namespace desktop {
namespace {

// Xft.dpi from the server's resource database (what `xrdb` sets, which
// desktops keep at their scale). Read through the Xlib SDL loaded, so the
// program needs no X library of its own.
std::optional<float> xftDpi(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) return std::nullopt;
  using ResourceString = char* (*)(Display*);
  const auto resources = reinterpret_cast<ResourceString>(dlsym(lib, "XResourceManagerString"));
  std::optional<float> dpi;
  if (resources != nullptr) {
    if (const char* text = resources(info.info.x11.display)) dpi = parseXftDpi(text);
  }
  dlclose(lib);
  return dpi;
}

}  // namespace

float currentDensityScale(SDL_Window* window) {
  // Elsewhere (Wayland) window coordinates are already scaled by the
  // desktop; only on X11 are they the screen's pixels.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return 1.0f;
  return densityScale(xftDpi(window), std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"));
}

}  // namespace desktop
