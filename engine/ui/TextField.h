#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/base/Color.h"
#include "engine/events/InputEvent.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text;

// A one-line entry of digits: typed digits append (up to the maximum
// length), Backspace erases the last one, Enter submits the text and
// Escape (the back key that is not Backspace) cancels. A letter or a sign,
// or a digit past the maximum length, is refused: the text stays and the
// owner is told why, so it can say so. The owner hands it keys through
// handleKey; the field draws its text with a caret, or the placeholder
// while empty.
//
// Digits and Backspace act on the press, so quick typing keeps its order;
// Enter and Escape act on the release, so a release never reaches whatever
// lies below once the field's dialog has gone.
class TextField : public Widget {
 public:
  using SubmitCallback = std::function<void(const std::string& text)>;
  using CancelCallback = std::function<void()>;
  enum class Refusal { NotADigit, Full };
  using RefuseCallback = std::function<void(Refusal why)>;

  static TextField* create(const std::string& placeholder, const std::string& fontFile, float fontSize);
  bool init() override;

  // True when the key was the field's (its press or release alike).
  bool handleKey(const KeyInput& key);

  const std::string& getString() const { return text_; }
  void setString(const std::string& text);
  void setMaxLength(size_t length);
  size_t getMaxLength() const { return maxLength_; }
  void setPlaceholder(const std::string& text);
  void setSubmitCallback(SubmitCallback callback) { onSubmit_ = std::move(callback); }
  void setCancelCallback(CancelCallback callback) { onCancel_ = std::move(callback); }
  void setRefuseCallback(RefuseCallback callback) { onRefuse_ = std::move(callback); }
  void setTextColor(Color4B color);
  // The label showing the text (for layout and tests).
  Text* getLabel() const { return label_; }

  static constexpr const char* kCaret = "_";

 private:
  void refresh();

  Text* label_ = nullptr;
  std::string text_;
  std::string placeholder_;
  std::string fontFile_;
  float fontSize_ = 24.0f;
  size_t maxLength_ = 10;
  SubmitCallback onSubmit_;
  CancelCallback onCancel_;
  RefuseCallback onRefuse_;
};

}  // namespace engine::ui
