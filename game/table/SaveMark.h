#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine::ui {
class Layout;
class Text;
}  // namespace engine::ui

class GameScene;

// The quiet mark of changes the settings file has not taken (another program
// holds its lock, the disk is full, the directory is read-only): "Not saved"
// in the window's bottom-left corner, beside the menu bar where the bar
// leaves room and under it where the bar spans the window, so it never covers
// a card at rest, a label or a button. While it shows, the store is asked
// every SAVE_RETRY_INTERVAL to write what waits. The table owns one.
class SaveMark {
 public:
  explicit SaveMark(GameScene& table) : table_(table) {}
  ~SaveMark();
  SaveMark(const SaveMark&) = delete;
  SaveMark& operator=(const SaveMark&) = delete;

  // Made once; the store's listener reaches the table through it only while
  // the table lives.
  void watchStore();
  // Shown while the store holds changes it has not written.
  void updataSaveMark();
  // Made on first use, and placed for the window and the menu bar.
  void placeSaveMark();

  engine::ui::Layout* mark = nullptr;
  engine::ui::Text* text = nullptr;

  static constexpr float SAVE_RETRY_INTERVAL = 1.0f;
  static constexpr float SAVE_MARK_MARGIN = 12.0f;
  static constexpr float SAVE_MARK_PADDING = 8.0f;
  static constexpr float SAVE_MARK_FONT_SIZE = 20.0f;
  static constexpr uint8_t SAVE_MARK_OPACITY = 140;
  static constexpr const char* kSaveRetryKey = "saveRetryTick";
  static constexpr const char* kSaveMarkName = "saveMark";

 private:
  void saveRetryTick(float dt);

  // The store's listener may fire on the saved-game writer's thread, and
  // after the table is gone: it only asks the main thread to look, and only
  // while the table lives.
  struct StoreWatch {
    std::atomic<bool> alive{true};
    SaveMark* mark = nullptr;  // main thread only
  };
  std::shared_ptr<StoreWatch> storeWatch_;
  bool saveRetryQueued_ = false;
  GameScene& table_;
};
