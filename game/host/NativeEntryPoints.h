#pragma once

#include <string>

// What the host calls into the game. The host calls them on the engine's
// frame-loop thread; each looks its targets up by name under the running
// scene and does nothing when there is none.
namespace host {

void Gameexit(int orientation);
void ImageByPhoteComplete(const std::string& path);
void BannerShow(float bannerHeightPx);
void BannerHide();
void FullAdvFun(int what);
void GameShow();

// The photo half of ImageByPhoteComplete, from the file check on: an
// existing file becomes the table background and the open style dialog
// lists it. Also the handler of the "ImagePickerEvent" custom event.
void applyPickedPhoto(const std::string& path);

// What the entry points ask of the game beyond the table, whose scene and
// dialogs the application owns: the running application implements it.
class GameShell {
 public:
  // Opens the exit dialog for the orientation the host gives (the window's
  // shape for one the game has no name for), or closes an open one with its
  // animation.
  virtual void exitRequested(int orientation) = 0;
  // Cuts the splash short and brings the table; nothing once it is up.
  virtual void showTable() = 0;

 protected:
  ~GameShell() = default;
};

}  // namespace host
