#pragma once

#include <cstdint>
#include <string>

#include "engine/events/InputEvent.h"
#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

namespace engine::ui {
class TextField;
}

// Asks for a deal number and deals it: digits typed into a field, Enter or
// "btn_use" deals, Escape or "btn_cancel" closes. The panel is the exit
// dialog's, with the question replaced by the field. The dialog takes every
// key while it is the topmost one, so nothing typed reaches the table.
class DealDialog : public DialogFrame {
 public:
  static DealDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void dealTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void cancelTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // Deals the number typed; false (the dialog stays, with the wrong-move
  // sound) when it is not a deal number.
  bool submit(const std::string& text);
  engine::ui::TextField* getField() const { return field; }
  void onEnter() override;
  void onExit() override;

  // The number a text names, 0 when it names none (empty, 0, too long or
  // beyond 2^31 - 1).
  static int32_t dealNumberOf(const std::string& text);

  static constexpr const char* kName = "DealDialog";
  static constexpr const char* kLayoutFile = "GameScene/Exit.csb";
  static constexpr const char* kFieldName = "deal_field";
  static constexpr const char* kRangeName = "deal_range";
  static constexpr int TEXT_TITLE = 197;
  static constexpr int TEXT_DEAL = 198;
  static constexpr int TEXT_RANGE = 199;
  static constexpr int TEXT_CANCEL = 92;
  static constexpr float FIELD_FONT_SIZE = 44.0f;
  static constexpr float RANGE_FONT_SIZE = 20.0f;

 protected:
  DealDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override { return create(o); }
  bool leavesBeforeRebuild() const override { return true; }

 private:
  bool onKey(const engine::KeyInput& key);
  engine::ui::TextField* field = nullptr;
  uint64_t ownKeyListener = 0;
};
