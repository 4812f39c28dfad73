/*
 * Turns typed digits into a new deal on the table. Keys pass through onKey to the text field,
 * whose submit callback, like a tap on the deal button, ends in submit. That either refuses the
 * text with a sound and a message, or removes the dialog and starts the deal. dealNumberOf decides
 * what counts as a number, and refusalOf picks the reason shown. shownMessage remembers whether
 * the label holds a message, so that the next edit can bring the range back.
 */
#include "game/dialogs/DealDialog.h"

#include <new>

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/data/AssetNames.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"

namespace {

// Places within the panel (its own units, origin bottom-left).
constexpr float kTitleY = 282.0f;
constexpr float kFieldY = 200.0f;
constexpr float kRangeY = 142.0f;
constexpr float kTitleHeight = 60.0f;
const engine::Color3B kWarningInk{168, 30, 40};

}  // namespace

DealDialog* DealDialog::create(ScreenOrientation o) {
  auto* dialog = new (std::nothrow) DealDialog();
  if (dialog == nullptr) return nullptr;
  if (!dialog->init(o)) {
    delete dialog;
    return nullptr;
  }
  dialog->autorelease();
  return dialog;
}

// Fails only when the frame does; a missing panel, title or field leaves a dialog with fewer
// parts, which is why later methods check field and range for null.
bool DealDialog::init(ScreenOrientation o) {
  if (!initFrame(kName, o, Style::DropIn)) return false;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(asset::EXIT_LAYOUT)) return true;  // only the mask; Escape still closes it
  open();
  engine::ui::Widget* back = panel();
  if (back == nullptr) return true;
  const float middle = back->getContentSize().width / 2;
  auto* title = engine::ui::childByName<engine::ui::Text>(back, "text");
  if (title != nullptr) {
    title->setString(languageText(textid::DEAL_DIALOG_TITLE));
    title->setTextAreaSize(engine::Size(title->getTextAreaSize().width, kTitleHeight));
    title->setPosition(engine::Vec2(middle, kTitleY));
  }
  // The question's ink, as the layout gives it.
  ink = title != nullptr ? title->getColor() : engine::Color3B{91, 58, 30};
  const std::string font = title != nullptr ? title->getFontName() : std::string();

  field = engine::ui::TextField::create("", font, FIELD_FONT_SIZE);
  if (field != nullptr) {
    field->setName(kFieldName);
    // The last deal, 2147483647, has ten digits, so every deal number fits.
    field->setMaxLength(10);
    if (field->getLabel() != nullptr) field->getLabel()->setColor(ink);
    field->setPosition(engine::Vec2(middle, kFieldY));
    field->setSubmitCallback([this](const std::string& text) { submit(text); });
    field->setCancelCallback([this] {
      playClick();
      animationClose();
    });
    field->setRefuseCallback([this](engine::ui::TextField::Refusal why) {
      // A digit past the tenth can only make a number past the last deal.
      refuse(why == engine::ui::TextField::Refusal::Full ? textid::DEAL_TOO_LARGE : textid::DEAL_NOT_DIGITS);
    });
    back->addChild(field);
  }
  range = engine::ui::Text::create(languageText(textid::DEAL_RANGE), font, RANGE_FONT_SIZE);
  if (range != nullptr) {
    range->setName(kRangeName);
    range->setColor(ink);
    range->setPosition(engine::Vec2(middle, kRangeY));
    back->addChild(range);
  }
  wireButton(back, "btn_cancel", "label", textid::CANCEL,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { cancelTouch(sender, type); });
  wireButton(back, "btn_use", "label", textid::DEAL_DIALOG_PLAY,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { dealTouch(sender, type); });
  return true;
}

void DealDialog::onEnter() {
  // Ahead of the frame's own listener (Tab, Enter): Enter here deals.
  if (ownKeyListener == 0) {
    ownKeyListener = engine::EventDispatcher::getInstance().addKeyEventListener(
        this, [this](const engine::KeyInput& key) { return onKey(key); });
  }
  DialogFrame::onEnter();
}

void DealDialog::onExit() {
  // The listener's callback holds a bare pointer to this dialog, so it goes when the dialog leaves
  // the scene; the 0 lets onEnter register again.
  if (ownKeyListener != 0) {
    engine::EventDispatcher::getInstance().removeKeyboardListener(ownKeyListener);
    ownKeyListener = 0;
  }
  DialogFrame::onExit();
}

bool DealDialog::onKey(const engine::KeyInput& key) {
  if (!isTopDialog()) return false;
  // Tab and Space stay the frame's: they reach the buttons.
  if (key.key == engine::KeyCode::Tab || key.key == engine::KeyCode::Space) return false;
  // While the panel slides out, keys are swallowed without acting, so Enter can't deal from a
  // closing dialog.
  if (closing) return true;
  // Enter may run submit inside handleKey, which takes the dialog off its parent; this reference
  // keeps the members read afterwards alive.
  engine::RefPtr<DealDialog> keep(this);
  if (field != nullptr) {
    const std::string before = field->getString();
    if (field->handleKey(key)) {
      // A refused key leaves the text unchanged, so the message it has just raised stays.
      if (shownMessage != 0 && field->getString() != before) showMessage(0);
      return true;
    }
  }
  // With no field there is no cancel callback, so Back closes the dialog here, on its release.
  if (field == nullptr && key.key == engine::KeyCode::Back && !key.pressed) {
    playClick();
    animationClose();
  }
  // Nothing typed here reaches the table, shortcuts included.
  return true;
}

int32_t DealDialog::dealNumberOf(const std::string& text) {
  if (text.empty() || text.size() > 10) return 0;
  // Ten digits reach 9999999999, which overflows 32 bits but not 64, so the range is checked
  // before the cast. Leading zeros count towards the ten: "0000000012" gives 12, one more zero
  // gives 0.
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return numbereddeal::isDealNumber(n) ? static_cast<int32_t>(n) : 0;
}

// Digits are checked before zero: "0a" is not digits, "000" is zero, "2147483648" is too large,
// and "12" returns 0.
int DealDialog::refusalOf(const std::string& text) {
  if (text.empty()) return textid::DEAL_EMPTY;
  bool zero = true;
  for (char c : text) {
    if (c < '0' || c > '9') return textid::DEAL_NOT_DIGITS;
    if (c != '0') zero = false;
  }
  if (zero) return textid::DEAL_ZERO;
  return dealNumberOf(text) == 0 ? textid::DEAL_TOO_LARGE : 0;
}

void DealDialog::showMessage(int textId) {
  shownMessage = textId;
  if (range == nullptr) return;
  range->setString(languageText(textId != 0 ? textId : textid::DEAL_RANGE));
  range->setColor(textId != 0 ? kWarningInk : ink);
  // Too long a message in some language: it shrinks to the panel.
  const engine::ui::Widget* back = panel();
  const float room = back != nullptr ? back->getContentSize().width - 2 * MESSAGE_MARGIN : 0.0f;
  const float width = range->getContentSize().width;
  // A panel 600 wide leaves room for 540, so a message 675 wide is scaled to 0.8. Any text that
  // fits sets the scale back to 1.
  range->setScale(room > 0 && width > room ? room / width : 1.0f);
}

void DealDialog::refuse(int textId) {
  UserData::getInstance()->playEffectSound(asset::WRONG_SOUND, 1);
  showMessage(textId);
}

bool DealDialog::submit(const std::string& text) {
  const int32_t n = dealNumberOf(text);
  if (n == 0) {
    refuse(refusalOf(text));
    return false;
  }
  playClick();
  // Removal may drop the last other reference to the dialog. The table is found through the
  // running scene, not the parent, so it can still be reached afterwards.
  engine::RefPtr<DealDialog> keep(this);
  removeFromParent();
  if (GameScene* scene = table()) scene->startDeal(n);
  return true;
}

void DealDialog::dealTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED || closing) return;
  // Without a field the empty text is submitted and refused as DEAL_EMPTY.
  submit(field != nullptr ? field->getString() : std::string());
}

void DealDialog::cancelTouch(engine::Ref*, engine::ui::TouchEventType type) {
  // Only a finished tap counts, and one during the closing slide is ignored, so the click isn't
  // played twice.
  if (type != engine::ui::TouchEventType::ENDED || closing) return;
  playClick();
  animationClose();
}
