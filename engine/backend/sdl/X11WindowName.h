#pragma once

#include <string>

struct SDL_Window;

namespace engine {

// SDL 2 writes a window's WM_NAME as the locale's bytes labelled Latin-1, so
// under a UTF-8 locale a title beyond ASCII (an em dash, Chinese) reads as
// mojibake to whatever still looks at WM_NAME. This writes it again the
// ICCCM way: STRING where Latin-1 holds the title, COMPOUND_TEXT otherwise,
// UTF8_STRING where the locale converts neither. It goes through the libX11
// SDL itself loaded, so nothing more is linked. False where the window is no
// X11 window or no such library is loaded.
bool writeX11WindowName(SDL_Window* window, const std::string& title);

}  // namespace engine
