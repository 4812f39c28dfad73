/*
 * Keeps a string of digits and mirrors it into a child label. Keys and setters change the text,
 * the placeholder or the length limit and then call refresh, which rewrites the label and takes
 * over its size. Callbacks tell the owner about submitting, cancelling and refused keys.
 */
#include "engine/ui/TextField.h"

#include <new>

#include "engine/base/RefPtr.h"
#include "engine/ui/Text.h"

namespace engine::ui {

TextField* TextField::create(const std::string& placeholder, const std::string& fontFile, float fontSize) {
  auto* field = new (std::nothrow) TextField();
  if (field == nullptr) return nullptr;
  // Set before init, which builds the label from the font and shows the placeholder.
  field->placeholder_ = placeholder;
  field->fontFile_ = fontFile;
  field->fontSize_ = fontSize;
  if (!field->init()) {
    delete field;
    return nullptr;
  }
  field->autorelease();
  return field;
}

bool TextField::init() {
  if (!Widget::init()) return false;
  label_ = Text::create("", fontFile_, fontSize_);
  if (label_ == nullptr) return false;
  addChild(label_);
  refresh();
  return true;
}

void TextField::setString(const std::string& text) {
  text_.clear();
  for (char c : text) {
    // With a maximum length of 3, "1a234" becomes "123"; what is dropped here does not reach
    // onRefuse_.
    if (c >= '0' && c <= '9' && text_.size() < maxLength_) text_ += c;
  }
  refresh();
}

void TextField::setMaxLength(size_t length) {
  maxLength_ = length;
  if (text_.size() > maxLength_) text_.resize(maxLength_);
  refresh();
}

void TextField::setPlaceholder(const std::string& text) {
  placeholder_ = text;
  refresh();
}

void TextField::setTextColor(Color4B color) {
  if (label_ != nullptr) label_->setTextColor(color);
}

bool TextField::handleKey(const KeyInput& key) {
  if (key.hasModifier(KEYMOD_CTRL) || key.hasModifier(KEYMOD_ALT)) return false;
  if (key.key == KeyCode::Digit) {
    // A digit's release is claimed as well, though only the press changes the text.
    if (!key.pressed || key.digit < 0 || key.digit > 9) return true;
    if (text_.size() >= maxLength_) {
      if (onRefuse_) onRefuse_(Refusal::Full);
      return true;
    }
    text_ += static_cast<char>('0' + key.digit);
    refresh();
    return true;
  }
  if (key.key == KeyCode::Character || isLetterKey(key.key)) {
    if (key.pressed && onRefuse_) onRefuse_(Refusal::NotADigit);
    return true;
  }
  // Must come before the plain Back test below: both share KeyCode::Back, and only the erase flag
  // tells Backspace from cancel.
  if (key.key == KeyCode::Back && key.erase) {
    if (key.pressed && !text_.empty()) {
      text_.pop_back();
      refresh();
    }
    return true;
  }
  if (key.key == KeyCode::Enter) {
    // The callback may remove the field with its dialog.
    RefPtr<TextField> keep(this);
    if (!key.pressed && onSubmit_) onSubmit_(text_);
    return true;
  }
  if (key.key == KeyCode::Back) {
    RefPtr<TextField> keep(this);
    if (!key.pressed && onCancel_) onCancel_();
    return true;
  }
  return false;
}

void TextField::refresh() {
  if (label_ == nullptr) return;
  // The caret is added for the label only and never enters text_, so getString and onSubmit_ see
  // digits alone.
  label_->setString(text_.empty() && !placeholder_.empty() ? placeholder_ : text_ + kCaret);
  setContentSize(label_->getContentSize());
  label_->setPosition(Vec2(0, 0));
  label_->setAnchorPoint(Vec2(0, 0));
}

}  // namespace engine::ui
