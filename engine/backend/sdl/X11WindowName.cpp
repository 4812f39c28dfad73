/*
 * Sets an X11 window's WM_NAME through four Xlib functions looked up at run time. The title is
 * converted to a text property in the ICCCM style first and as UTF-8 if that is not exact, then
 * sent to the server. Built without SDL's X11 driver, it just returns false.
 */
#include "engine/backend/sdl/X11WindowName.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace engine {

bool writeX11WindowName(SDL_Window* window, const std::string& title) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  // SDL reads this version to learn the struct's layout, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  // RTLD_NOLOAD yields a handle only if the library is already in the process; it still adds a
  // reference, which dlclose() drops at the end.
  void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) return false;
  using ToProperty = int (*)(Display*, char**, int, XICCEncodingStyle, XTextProperty*);
  using SetProperty = void (*)(Display*, Window, XTextProperty*, Atom);
  using FreeData = int (*)(void*);
  using Flush = int (*)(Display*);
  auto toProperty = reinterpret_cast<ToProperty>(dlsym(lib, "Xutf8TextListToTextProperty"));
  auto setProperty = reinterpret_cast<SetProperty>(dlsym(lib, "XSetTextProperty"));
  auto freeData = reinterpret_cast<FreeData>(dlsym(lib, "XFree"));
  auto flush = reinterpret_cast<Flush>(dlsym(lib, "XFlush"));
  bool written = false;
  if (toProperty != nullptr && setProperty != nullptr && freeData != nullptr && flush != nullptr) {
    Display* display = info.info.x11.display;
    std::string text = title;
    char* list[] = {text.data()};
    XTextProperty property{};
    // A positive answer counts characters it could not convert: the text
    // would come out changed.
    int status = toProperty(display, list, 1, XStdICCTextStyle, &property);
    if (status != Success) {
      // An inexact conversion has still allocated its text. It is freed and the struct cleared, so
      // the final free cannot release it twice.
      if (status > 0 && property.value != nullptr) freeData(property.value);
      property = XTextProperty{};
      status = toProperty(display, list, 1, XUTF8StringStyle, &property);
    }
    if (status == Success) {
      setProperty(display, info.info.x11.window, &property, XA_WM_NAME);
      // Xlib queues requests; without the flush the new name could wait until something else is
      // sent.
      flush(display);
      written = true;
    }
    if (status >= 0 && property.value != nullptr) freeData(property.value);
  }
  dlclose(lib);
  return written;
#else
  (void)window;
  (void)title;
  return false;
#endif
}

}  // namespace engine
