/*
 * Puts messages on the real table, steps the app frame by frame and measures in world units where
 * the message's backdrop and words are. One fixture holds the measuring: the message must keep a
 * margin to the window's edges and must not overlap a visible label of the dialogs under it. The
 * tests vary the window's shape, the message's length, a resize in mid-flight and the dialogs that
 * follow a win. They read the table's list of live messages, so one message has to run out before
 * the next is added.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/table/WindowShapes.h"

// The table's floating messages: inside the window with a margin whatever
// its shape and the message's length, and off the words of the dialogs they
// float over.
namespace {

using windowshapes::kShapes;
using windowshapes::Shape;

// The node's own box, from its origin to its content size, carried through its parents'
// transforms, so nodes from different branches of the tree can be compared.
engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

// The comparisons are strict, so boxes that only touch do not overlap: one ending at x = 10 and
// one starting there give 10 < 10, false.
bool overlaps(const engine::Rect& a, const engine::Rect& b) {
  return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
         b.getMinY() < a.getMaxY();
}

std::string boxText(const engine::Rect& r) {
  return "[" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width) +
         ", " + std::to_string(r.size.height) + "]";
}

// Every shown text label under `node`.
void texts(engine::Node* node, std::vector<engine::ui::Text*>& out) {
  // A hidden node ends the walk here, so labels below it are left out even if they are visible
  // themselves.
  if (node == nullptr || !node->isVisible()) return;
  if (auto* t = dynamic_cast<engine::ui::Text*>(node); t != nullptr && !t->getString().empty()) out.push_back(t);
  for (engine::Node* child : node->getChildren()) texts(child, out);
}

class FloatingTipsTest : public dialogtest::DialogTest {
 protected:
  // The message's backdrop and its words.
  engine::Node* back(size_t i = 0) { return table_->tipsNodes.at(i)->getChildByName("back"); }
  engine::ui::Text* words(size_t i = 0) {
    return dynamic_cast<engine::ui::Text*>(table_->tipsNodes.at(i)->getChildByName("text"));
  }
  ::testing::AssertionResult inWindowWithMargin(const engine::Rect& r) {
    // Half a unit of slack keeps rounding in the transforms from failing a box that sits right on
    // the margin.
    const float m = FloatingTips::TIPS_MARGIN - 0.5f;
    if (r.getMinX() >= m && r.getMinY() >= m && r.getMaxX() <= win().width - m && r.getMaxY() <= win().height - m) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << boxText(r) << " is not inside " << win().width << " x " << win().height
                                         << " less the margin";
  }
  // Over the message's life: no frame in which it covers a word of the
  // dialogs named once they stand still (a panel dropping in passes under
  // it on the way).
  void expectClearOfWordsFor(float seconds, const std::vector<std::string>& dialogs) {
    for (float t = 0; t < seconds && !table_->tipsNodes.empty(); t += harness::TestApp::kFrame) {
      app().step(harness::TestApp::kFrame);
      // The step may have ended the message, and back() would then throw on the empty list.
      if (table_->tipsNodes.empty()) break;
      const engine::Rect tip = worldBox(back());
      for (const std::string& name : dialogs) {
        auto* d = dialog(name);
        // A dialog that is gone or closing is passed over too, so callers may name one that was
        // just closed.
        if (d == nullptr || d->isClosing() || d->getLayoutRoot()->getNumberOfRunningActions() > 0) continue;
        std::vector<engine::ui::Text*> shown;
        texts(d, shown);
        // Without labels the loop below would pass having checked nothing.
        ASSERT_FALSE(shown.empty());
        for (engine::ui::Text* text : shown) {
          ASSERT_FALSE(overlaps(tip, worldBox(text)))
              << "the message " << boxText(tip) << " covers \"" << text->getString() << "\" of " << name << " "
              << boxText(worldBox(text)) << " at " << t << " s";
        }
      }
    }
  }
};

TEST_F(FloatingTipsTest, AMessageWrapsToTheWindowWithAMarginInEveryShape) {
  const std::string shortText = "Tip";
  const std::string longText = languageText(151) + " " + languageText(151);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    app().resize(shape.width, shape.height);
    app().advance(0.1f);
    for (const std::string& text : {shortText, languageText(151), longText}) {
      SCOPED_TRACE(text);
      table_->addTips(1.0f, text, "");
      ASSERT_EQ(table_->tipsNodes.size(), 1u);
      // From its first place to the top of its rise, and its words on it.
      for (int f = 0; f < 60 && !table_->tipsNodes.empty(); ++f) {
        const engine::Rect box = worldBox(back());
        ASSERT_TRUE(inWindowWithMargin(box)) << "frame " << f;
        const engine::Rect w = worldBox(words());
        ASSERT_GE(w.getMinX(), box.getMinX());
        ASSERT_LE(w.getMaxX(), box.getMaxX());
        ASSERT_GE(w.getMinY(), box.getMinY());
        ASSERT_LE(w.getMaxY(), box.getMaxY());
        app().step(harness::TestApp::kFrame);
      }
      // Two font heights are more than one line needs, so a taller label must have wrapped.
      if (text == longText) {
        EXPECT_GT(words()->getContentSize().height, 2 * words()->getFontSize()) << "wrapped";
      }
      if (text == shortText) {
        EXPECT_FLOAT_EQ(words()->getTextAreaSize().width, 0) << "one line keeps its width";
      }
      // Two seconds outlast the one-second message, so the next text starts from an empty list.
      app().advance(2.0f);
      ASSERT_TRUE(table_->tipsNodes.empty());
    }
  }
}

TEST_F(FloatingTipsTest, AResizedWindowKeepsAMessageOnScreenInItsMiddle) {
  const struct {
    int fromW, fromH, toW, toH;
  } cases[] = {{1280, 720, 2560, 1080}, {720, 1280, 600, 1440}, {1280, 720, 1440, 600}};
  for (const auto& c : cases) {
    app().resize(c.fromW, c.fromH);
    app().advance(0.1f);
    table_->addTips(2.0f, languageText(151), "");
    app().advance(0.3f);
    // Part-way up its rise when the window changes.
    app().resize(c.toW, c.toH);
    ASSERT_EQ(table_->tipsNodes.size(), 1u) << "the same orientation keeps the message";
    for (int f = 0; f < 60; ++f) {
      const engine::Rect box = worldBox(back());
      ASSERT_TRUE(inWindowWithMargin(box)) << "frame " << f;
      // win() is read after the resize, so this is the middle of the new window, not of the one
      // the message started in.
      ASSERT_NEAR(box.getMidX(), win().width / 2, 0.5f);
      app().step(harness::TestApp::kFrame);
    }
    app().advance(2.5f);
    ASSERT_TRUE(table_->tipsNodes.empty());
  }
}

struct WinShape {
  const char* name;
  int width, height;
};
// GoogleTest finds this through the type's namespace and prints the shape's name in place of the
// struct's raw bytes.
void PrintTo(const WinShape& shape, std::ostream* os) { *os << shape.name; }

class WinBonusTipTest : public FloatingTipsTest, public ::testing::WithParamInterface<WinShape> {};

TEST_P(WinBonusTipTest, TheWinBonusCoversNoWordOfTheWinDialogOrTheUnlockNotice) {
  app().resize(GetParam().width, GetParam().height);
  app().advance(0.1f);
  UserData::getInstance()->setPropNum(0);
  winByTouches();
  ASSERT_NE(dialog("GameWin"), nullptr);
  // The win's bonus is on screen over the win dialog.
  ASSERT_EQ(table_->tipsNodes.size(), 1u);
  EXPECT_EQ(words()->getString(), languageText(115));
  EXPECT_TRUE(inWindowWithMargin(worldBox(back())));
  // Shorter than the message's life, because the bonus must still be up when the win dialog is
  // closed below.
  expectClearOfWordsFor(0.6f, {"GameWin"});
  // The first win unlocked a back and a background: closing tells of them
  // while the bonus still floats.
  ASSERT_TRUE(tapIn("GameWin", "btn_close"));
  ASSERT_NE(dialog("UnlocktipsDialog"), nullptr);
  ASSERT_EQ(table_->tipsNodes.size(), 1u);
  expectClearOfWordsFor(3.0f, {"GameWin", "UnlocktipsDialog"});
}

// The last argument names each instance after its shape, so the names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, WinBonusTipTest,
                         ::testing::Values(WinShape{"landscape", 1280, 720}, WinShape{"portrait", 720, 1280},
                                           WinShape{"wide", 1440, 600}, WinShape{"square", 900, 900}),
                         [](const ::testing::TestParamInfo<WinShape>& shape) { return std::string(shape.param.name); });

}  // namespace
