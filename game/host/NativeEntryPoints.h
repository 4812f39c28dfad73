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

}  // namespace host
