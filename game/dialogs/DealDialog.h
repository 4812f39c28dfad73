#pragma once

#include <cstdint>
#include <string>

#include "engine/events/InputEvent.h"
#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

namespace engine::ui {
class Text;
class TextField;
}  // namespace engine::ui

// Asks for a deal number and deals it: digits typed into a field, Enter or
// "btn_use" deals, Escape or "btn_cancel" closes. The panel is the exit
// dialog's, with the question replaced by the field. The dialog takes every
// key while it is the topmost one, so nothing typed reaches the table.
// What is not a deal number (nothing, 0, past 2147483647, a letter) is
// answered under the field, where the range stands until then, and the
// range comes back with the next digit typed or erased.
class DealDialog : public DialogFrame {
 public:
  static DealDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void dealTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void cancelTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // Deals the number typed; false (the dialog stays and says why, with the
  // wrong-move sound) when it is not a deal number.
  bool submit(const std::string& text);
  // Language text `textId` in place of the range, in the warning colour;
  // 0 puts the range back.
  void showMessage(int textId);
  engine::ui::TextField* getField() const { return field; }
  void onEnter() override;
  void onExit() override;

  // The number a text names, 0 when it names none (empty, 0, too long or
  // beyond 2^31 - 1).
  static int32_t dealNumberOf(const std::string& text);
  // What the dialog answers a text that names no deal number (0 when it
  // names one): textid::DEAL_EMPTY, textid::DEAL_ZERO, textid::DEAL_TOO_LARGE or textid::DEAL_NOT_DIGITS.
  static int refusalOf(const std::string& text);

  static constexpr const char* kName = "DealDialog";
  static constexpr const char* kFieldName = "deal_field";
  static constexpr const char* kRangeName = "deal_range";
  static constexpr float FIELD_FONT_SIZE = 44.0f;
  static constexpr float RANGE_FONT_SIZE = 20.0f;
  // Kept free between the message and each side of the panel.
  static constexpr float MESSAGE_MARGIN = 30.0f;

 protected:
  DealDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override { return create(o); }
  bool leavesBeforeRebuild() const override { return true; }

 private:
  bool onKey(const engine::KeyInput& key);
  // What a refusal plays and shows.
  void refuse(int textId);
  engine::ui::TextField* field = nullptr;
  engine::ui::Text* range = nullptr;
  engine::Color3B ink;
  int shownMessage = 0;
  uint64_t ownKeyListener = 0;
};
