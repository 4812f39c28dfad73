/*
 * Drives a digits-only text field with raw key events and checks its string, the text its label
 * shows and the callbacks it fires. The fixture makes one field for each test, and its submit and
 * cancel callbacks write into the fixture's own members. The type() helper sends a press and then
 * a release and expects the field to claim both. Tests that care which half of a keystroke acts
 * call handleKey directly.
 */
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "support/TestApp.h"

namespace {

using engine::KeyCode;
using engine::KeyInput;

KeyInput digit(int d, bool pressed) {
  KeyInput k{KeyCode::Digit, pressed};
  k.digit = d;
  return k;
}

// Uses the same key code as the Back that cancels; the erase flag is what makes it delete a digit.
KeyInput backspace(bool pressed) {
  KeyInput k{KeyCode::Back, pressed};
  k.erase = true;
  return k;
}

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = engine::ui::TextField::create("", "", 24);
    ASSERT_NE(field_, nullptr);
    field_->setSubmitCallback([this](const std::string& text) { submitted_.push_back(text); });
    field_->setCancelCallback([this] { ++cancels_; });
  }
  // The pressed flag the caller passed is overwritten, so a key built with either value gives one
  // full keystroke.
  void type(const KeyInput& k) {
    KeyInput press = k;
    press.pressed = true;
    EXPECT_TRUE(field_->handleKey(press));
    press.pressed = false;
    EXPECT_TRUE(field_->handleKey(press));
  }
  harness::TestApp app_;
  engine::ui::TextField* field_ = nullptr;
  std::vector<std::string> submitted_;
  int cancels_ = 0;
};

TEST_F(TextFieldTest, digits_append_up_to_the_length_and_backspace_erases) {
  field_->setMaxLength(3);
  // 4, 0 and 2 fill the three places; the 9 is still claimed but adds nothing. The label shows a
  // trailing underscore that getString leaves out.
  for (int d : {4, 0, 2, 9}) type(digit(d, true));
  EXPECT_EQ(field_->getString(), "402");
  EXPECT_EQ(field_->getLabel()->getString(), "402_");
  type(backspace(true));
  EXPECT_EQ(field_->getString(), "40");
  // The press acts, the release only belongs to it.
  EXPECT_TRUE(field_->handleKey(digit(7, false)));
  EXPECT_EQ(field_->getString(), "40");
  // Two strokes empty "40"; the other two meet an empty field and must still be claimed.
  for (int i = 0; i < 4; ++i) type(backspace(true));
  EXPECT_EQ(field_->getString(), "");
  EXPECT_EQ(cancels_, 0);  // erasing an empty field is not Escape
}

TEST_F(TextFieldTest, enter_submits_and_escape_cancels_on_release) {
  type(digit(5, true));
  EXPECT_TRUE(field_->handleKey(KeyInput{KeyCode::Enter, true}));
  EXPECT_TRUE(submitted_.empty());
  EXPECT_TRUE(field_->handleKey(KeyInput{KeyCode::Enter, false}));
  EXPECT_EQ(submitted_, std::vector<std::string>{"5"});
  type(KeyInput{KeyCode::Back, true});
  EXPECT_EQ(cancels_, 1);
  // Other keys and shortcuts are not the field's.
  EXPECT_FALSE(field_->handleKey(KeyInput{KeyCode::Left, false}));
  EXPECT_FALSE(field_->handleKey(KeyInput{KeyCode::Digit, false, engine::KEYMOD_CTRL}));
}

TEST_F(TextFieldTest, letters_and_a_digit_past_the_length_are_refused_and_told) {
  std::vector<engine::ui::TextField::Refusal> refusals;
  field_->setRefuseCallback([&refusals](engine::ui::TextField::Refusal why) { refusals.push_back(why); });
  field_->setMaxLength(2);
  using Refusal = engine::ui::TextField::Refusal;
  // The rows run in order on one field: 1 and 2 fill both places, so the 3 is refused as Full, not
  // as NotADigit.
  const struct {
    KeyInput key;
    std::vector<Refusal> told;
  } cases[] = {
      {KeyInput{KeyCode::Character, true}, {Refusal::NotADigit}},
      {KeyInput{KeyCode::S, true}, {Refusal::NotADigit}},
      {KeyInput{KeyCode::Y, true}, {Refusal::NotADigit}},
      {KeyInput{KeyCode::A, true}, {Refusal::NotADigit}},
      {digit(1, true), {}},
      {digit(2, true), {}},
      {digit(3, true), {Refusal::Full}},
  };
  for (const auto& c : cases) {
    refusals.clear();
    type(c.key);  // the release is the field's too, and tells nothing
    EXPECT_EQ(refusals, c.told);
  }
  EXPECT_EQ(field_->getString(), "12");
  // With Ctrl a letter is a shortcut, not the field's.
  EXPECT_FALSE(field_->handleKey(KeyInput{KeyCode::Character, true, engine::KEYMOD_CTRL}));
}

TEST_F(TextFieldTest, set_string_keeps_only_digits_within_the_length) {
  field_->setMaxLength(4);
  // Dropping a and b leaves 12345, which is cut after four digits to 1234.
  field_->setString("12ab345");
  EXPECT_EQ(field_->getString(), "1234");
  field_->setPlaceholder("number");
  field_->setString("");
  EXPECT_EQ(field_->getLabel()->getString(), "number");
}

}  // namespace
