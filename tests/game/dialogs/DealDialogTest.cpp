/*
 * Drives the deal-number dialog with key events, from the shortcut that opens it to the deal it
 * starts, and reads the answers from the line under the field. A refusal can come at two moments:
 * while typing, for a letter or one digit too many, and on Enter, for a text that is empty, zero
 * or too large. Both change the line's text and play the wrong sound, and the dialog stays open.
 * The last test asks the dialog's static functions directly and needs no running game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DealDialog.h"
#include "game/table/NumberedDeal.h"

// The deal-number entry (Ctrl+G) on the real table: what it refuses, it
// answers in the dialog, under the field.
namespace {

using engine::KeyCode;
using engine::KeyInput;

// The range's ink, the question's in the layout.
const engine::Color3B kInk{91, 58, 30};

class DealDialogTest : public dialogtest::DialogTest {
 protected:
  // Half a second lets the dialog come in before it is used. The result is null if the shortcut
  // opened none, so callers assert on it.
  DealDialog* open() {
    app().key(KeyCode::G, engine::KEYMOD_CTRL);
    app().advance(0.5f);
    return dialog<DealDialog>(DealDialog::kName);
  }
  void type(const std::string& keys) {
    for (char c : keys) {
      // Letters go in as KeyCode::Character, digits as KeyCode::Digit with their value, '7' giving
      // 7.
      KeyInput k{c >= '0' && c <= '9' ? KeyCode::Digit : KeyCode::Character, true};
      k.digit = c - '0';
      app().key(k);
    }
  }
  // Looked up anew on each call, since the cases below open the dialog again and again and a kept
  // pointer would outlive its dialog. It is null when the node is missing or is no text.
  engine::ui::Text* line() { return dynamic_cast<engine::ui::Text*>(under(DealDialog::kName, DealDialog::kRangeName)); }
  static std::string text(int id) { return languageText(id); }
  // The count runs on through the whole test, so it is compared with a value taken just before the
  // step in question.
  size_t wrongs() { return app().sounds().effectCount("sound/Wrong.mp3"); }
};

TEST_F(DealDialogTest, WhatNamesNoDealIsAnsweredUnderTheField) {
  // The large numbers have ten digits, which the field still accepts, so it is Enter that refuses
  // them. 2147483648 is one more than a signed 32-bit number can hold.
  const struct {
    const char* typed;
    int message;
  } cases[] = {
      {"", textid::DEAL_EMPTY},
      {"0", textid::DEAL_ZERO},
      {"0000", textid::DEAL_ZERO},
      {"2147483648", textid::DEAL_TOO_LARGE},
      {"9999999999", textid::DEAL_TOO_LARGE},
  };
  const int32_t before = table_->dealNumber;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    DealDialog* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(line(), nullptr);
    EXPECT_EQ(line()->getString(), text(textid::DEAL_RANGE));
    type(c.typed);
    // Taken after typing, so that the one sound expected below belongs to Enter.
    const size_t wrong = wrongs();
    app().key(KeyCode::Enter);
    app().advance(0.3f);
    ASSERT_EQ(dialog<DealDialog>(DealDialog::kName), d) << "the dialog stays";
    EXPECT_EQ(line()->getString(), text(c.message));
    EXPECT_TRUE(line()->isVisible());
    EXPECT_NE(line()->getColor(), kInk) << "in the warning colour";
    EXPECT_EQ(wrongs(), wrong + 1);
    // Inside the panel, above the buttons.
    const engine::Rect panel = d->getLayoutRoot()->getChildByName("back")->getBoundingBox();
    // The line is checked against the panel's width because a long message could run out over its
    // sides.
    const engine::Rect box = line()->getBoundingBox();
    EXPECT_GE(box.getMinX(), 0.0f);
    EXPECT_LE(box.getMaxX(), panel.size.width);
    // No floating message behind the dialog.
    EXPECT_TRUE(table_->tipsNodes.empty());
    EXPECT_EQ(table_->dealNumber, before);
    // Back without the erase flag, unlike the backspace in the next test. The next case must then
    // find the range in the line again, not this refusal.
    app().key(KeyCode::Back);
    app().advance(1.0f);
  }
}

TEST_F(DealDialogTest, ALetterOrAnEleventhDigitIsRefusedAsItIsTypedAndTheRangeComesBack) {
  DealDialog* d = open();
  ASSERT_NE(d, nullptr);
  auto* field = d->getField();
  ASSERT_NE(field, nullptr);
  // Two accepted digits first, so that a refused letter can be seen to leave the text as it was.
  type("12");
  const size_t wrong = wrongs();
  type("x");
  EXPECT_EQ(field->getString(), "12");
  EXPECT_EQ(line()->getString(), text(textid::DEAL_NOT_DIGITS));
  EXPECT_EQ(wrongs(), wrong + 1);
  // N, R, Z, H, G and S are letters too, not the table's shortcuts.
  app().key(KeyCode::N);
  EXPECT_EQ(line()->getString(), text(textid::DEAL_NOT_DIGITS));
  EXPECT_EQ(dialog<DealDialog>(DealDialog::kName), d);
  // The next digit puts the range back.
  type("3");
  EXPECT_EQ(line()->getString(), text(textid::DEAL_RANGE));
  EXPECT_EQ(line()->getColor(), kInk);

  // With "123" already there this makes ten digits, the most the field takes.
  type("4567890");
  EXPECT_EQ(field->getString(), "1234567890");
  // The eleventh digit is dropped and answered as too large, although the number standing in the
  // field is itself in range.
  type("1");
  EXPECT_EQ(field->getString(), "1234567890");
  EXPECT_EQ(line()->getString(), text(textid::DEAL_TOO_LARGE));
  // Backspace changes the text: the range again. A deal number then deals.
  KeyInput erase{KeyCode::Back, true};
  // The flag makes this key delete a character; the ten digits shrink to 123456789, the number
  // dealt below.
  erase.erase = true;
  app().key(erase);
  EXPECT_EQ(line()->getString(), text(textid::DEAL_RANGE));
  app().key(KeyCode::Enter);
  // Long enough for the dialog to leave and the deal to start. From here on d and field must not
  // be used.
  app().advance(2.5f);
  EXPECT_EQ(dialog<DealDialog>(DealDialog::kName), nullptr);
  EXPECT_EQ(table_->dealNumber, 123456789);
}

// A refusal of 0 means that the text names a deal. Leading zeros are allowed, so "0617" passes,
// but a sign is not a digit, so "-5" is refused as a letter would be.
TEST(DealDialogRefusal, EveryTextNamesADealOrTheReasonItNamesNone) {
  const struct {
    const char* text;
    int refusal;
  } cases[] = {
      {"", textid::DEAL_EMPTY},
      {"0", textid::DEAL_ZERO},
      {"000", textid::DEAL_ZERO},
      {"1", 0},
      {"0617", 0},
      {"2147483647", 0},
      {"2147483648", textid::DEAL_TOO_LARGE},
      {"99999999999", textid::DEAL_TOO_LARGE},
      {"12a", textid::DEAL_NOT_DIGITS},
      {"-5", textid::DEAL_NOT_DIGITS},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DealDialog::refusalOf(c.text), c.refusal) << c.text;
    // The two functions have to agree: since 0 is not a deal, dealNumberOf can return it for
    // whatever refusalOf turns down.
    EXPECT_EQ(DealDialog::dealNumberOf(c.text) != 0, c.refusal == 0) << c.text;
  }
}

}  // namespace
