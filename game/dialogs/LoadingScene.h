#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"
#include "game/record/UserData.h"

namespace engine {
class ClippingNode;
namespace ui {
class ImageView;
}
}  // namespace engine

// The splash: loads the player record, preloads the sounds and the two sprite
// sheets one item a frame, and after at least 3.5 s hands over to the table.
class LoadingScene : public engine::ui::Widget {
 public:
  static LoadingScene* create(ScreenOrientation o);
  ~LoadingScene() override;

  using engine::ui::Widget::init;
  bool init(ScreenOrientation o);
  void update(float dt) override;
  void animationClose();
  void animationCloseFun(engine::Node* node);
  void screenSizeChanged(ScreenOrientation o);
  // Loads at once whatever is still to load, for a table that comes before
  // the splash is through (the host's GameShow).
  void finishLoading();
  // A click or a key on the splash: on its next step the table comes at
  // once, as the host's GameShow brings it, and dealt at once: the player
  // wants to play.
  void cutShort() { cutShort_ = true; }
  bool isCutShort() const { return cutShort_; }

  ScreenOrientation getOrientation() const { return orientation_; }
  // The words of the title's lines as drawn (the interface's language).
  const std::vector<std::string>& getTitleLines() const { return titleLines_; }
  float getElapsed() const { return elapsed_; }

  // Minimum time on screen, so the splash is seen even on fast machines.
  static constexpr float MIN_SHOW_TIME = 3.5f;

  // Queues the splash's pictures on the texture cache's loader, so they are
  // decoded while the window and its GL context are still being made (the
  // splash then takes them over instead of decoding them on its first frame).
  // The display scale must already be the one the window will have.
  static void prefetchPictures();

 private:
  LoadingScene();
  void placeSplash();
  // One sound, else one sprite sheet; nothing once everything is loaded.
  void loadNextItem();
  static std::string sheetTexture(const std::string& sheet);
  void prefetchTableBackground();

  ScreenOrientation orientation_ = SCREEN_LANDSCAPE;
  engine::ui::ImageView* background_ = nullptr;
  engine::ui::ImageView* goldPile_ = nullptr;
  engine::ui::ImageView* goldCoin_ = nullptr;
  engine::ui::ImageView* logo_ = nullptr;
  engine::ClippingNode* logoClip_ = nullptr;
  std::vector<std::string> soundList_;
  std::vector<std::string> sheetList_;
  std::vector<std::string> titleLines_;
  // Each sheet's texture is decoded off the main thread while the sounds
  // load: 0 pending, 1 done, -1 failed (already logged). So no frame of the
  // splash pays for decoding a whole sheet.
  std::shared_ptr<std::vector<int>> sheetDecoded_;
  int soundIndex_ = 1;
  int soundCount_ = 0;
  int sheetIndex_ = 1;
  int sheetCount_ = 0;
  int totalCount_ = 0;
  int loadedCount_ = 1;
  float elapsed_ = 0;
  bool cutShort_ = false;
};
