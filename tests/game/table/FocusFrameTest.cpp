#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/resources/TextureCache.h"
#include "engine/ui/ImageView.h"
#include "game/data/AssetNames.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/table/WindowShapes.h"

// The keyboard's focus frame on the real table: it stays on its card
// through every re-layout, and a dialog's dimming covers it as it covers the
// rest of the table.
namespace {

using engine::KeyCode;
using windowshapes::kShapes;
using windowshapes::Shape;

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

class FocusFrameTest : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The frame on the fifth column's top card.
    for (int i = 0; i < 5; ++i) app().key(KeyCode::Right);
    ASSERT_NE(table_->keyboard.focusFrame, nullptr);
    ASSERT_TRUE(table_->keyboard.focusFrame->isVisible());
    ASSERT_EQ(table_->keyboard.focusPlace.kind, TableKeyboard::FOCUS_MOVE);
  }
  // The frame stands round the focused column's top card.
  void expectFrameOnItsCard() {
    const Poker* card = table_->moveCells.at(static_cast<size_t>(table_->keyboard.focusPlace.cell - 1)).back();
    const engine::Rect box = worldBox(card->cardImage != nullptr ? static_cast<const engine::Node*>(card->cardImage)
                                                                 : static_cast<const engine::Node*>(card));
    const engine::Rect frame = worldBox(table_->keyboard.focusFrame);
    EXPECT_NEAR(frame.getMidX(), box.getMidX(), 1.0f);
    EXPECT_NEAR(frame.getMidY(), box.getMidY(), 1.0f);
    EXPECT_LE(frame.getMinX(), box.getMinX());
    EXPECT_GE(frame.getMaxX(), box.getMaxX());
  }
  // Where in the last frame the table's focus frame and a dialog's mask
  // were drawn: the frame's last piece and the mask's quad.
  void expectFrameDrawnUnderTheMask(const char* dialogName) {
    app().frames(1);
    const engine::Texture2D* picture = engine::TextureCache::getInstance().getTextureForKey(asset::FRAME_PICTURE);
    ASSERT_NE(picture, nullptr);
    const engine::Rect frame = worldBox(table_->keyboard.focusFrame);
    const auto& commands = app().manager().getLastDrawList().commands;
    long lastFramePiece = -1;
    long mask = -1;
    for (size_t i = 0; i < commands.size(); ++i) {
      const auto* q = std::get_if<engine::QuadCommand>(&commands[i]);
      if (q == nullptr) continue;
      const engine::Vec2 mid = (q->corners[0] + q->corners[3]) * 0.5f;
      if (q->texture == picture && frame.containsPoint(mid)) lastFramePiece = static_cast<long>(i);
      // The dimming: one black quad over the whole window.
      if (q->texture == nullptr && mask < 0 && q->color.r == 0 && q->color.g == 0 && q->color.b == 0 &&
          q->color.a > 0 && q->corners[0] == engine::Vec2(0, 0) &&
          q->corners[3] == engine::Vec2(win().width, win().height)) {
        mask = static_cast<long>(i);
      }
    }
    ASSERT_GE(lastFramePiece, 0) << "the frame is not drawn";
    ASSERT_GE(mask, 0) << dialogName << "'s dimming is not drawn";
    EXPECT_LT(lastFramePiece, mask) << "the frame is drawn above " << dialogName << "'s dimming";
  }
};

TEST_F(FocusFrameTest, FrameStaysOnItsCardThroughEveryReLayout) {
  expectFrameOnItsCard();
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    app().resize(shape.width, shape.height);
    app().advance(0.5f);  // the columns' re-spacing
    expectFrameOnItsCard();
  }
  // The other hand lays the table out again too.
  app().resize(1280, 720);
  app().advance(0.5f);
  table_->operateModeChanged(OPERATE_LEFT);
  app().advance(0.5f);
  expectFrameOnItsCard();
}

TEST_F(FocusFrameTest, EveryDialogsDimmingCoversTheFrame) {
  // The exit dialog (the back key), the new-game options (Ctrl+N) and the
  // prop dialog (its button's handler: a tap would hide the frame), each
  // also after the window changed under it.
  const struct {
    const char* name;
    void (*open)(GameScene*, harness::TestApp&);
  } dialogs[] = {
      {"ExitDialog", [](GameScene*, harness::TestApp& app) { app.backKey(); }},
      {"StartOpitionDialog", [](GameScene*, harness::TestApp& app) { app.key(KeyCode::N, engine::KEYMOD_CTRL); }},
      {"PropDialog",
       [](GameScene* table, harness::TestApp&) { table->propTouch(nullptr, engine::ui::TouchEventType::ENDED); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    d.open(table_, app());
    app().advance(0.4f);
    ASSERT_NE(dialog(d.name), nullptr);
    ASSERT_TRUE(table_->keyboard.focusFrame->isVisible());
    expectFrameDrawnUnderTheMask(d.name);
    app().resize(1920, 1080);
    app().advance(0.5f);
    expectFrameOnItsCard();
    expectFrameDrawnUnderTheMask(d.name);
    app().resize(1280, 720);
    app().advance(0.5f);
    dialog(d.name)->removeFromParent();
  }
}

TEST_F(FocusFrameTest, ADialogsOwnFrameFollowsItsButtonWhenTheWindowChanges) {
  app().backKey();
  app().advance(0.4f);
  auto* exit = dialog("ExitDialog");
  ASSERT_NE(exit, nullptr);
  app().key(KeyCode::Tab);
  engine::ui::Widget* focused = exit->getFocused();
  ASSERT_NE(focused, nullptr);
  engine::Node* frame = nullptr;
  for (engine::Node* child : exit->getChildren()) {
    if (child->getLocalZOrder() == DialogFrame::FOCUS_Z) frame = child;
  }
  ASSERT_NE(frame, nullptr);
  for (const Shape& shape : {kShapes[6], kShapes[8], kShapes[4]}) {
    SCOPED_TRACE(shape.name);
    app().resize(shape.width, shape.height);
    app().advance(0.1f);
    ASSERT_EQ(dialog("ExitDialog"), exit);
    EXPECT_NEAR(worldBox(frame).getMidX(), worldBox(focused).getMidX(), 0.5f);
    EXPECT_NEAR(worldBox(frame).getMidY(), worldBox(focused).getMidY(), 0.5f);
  }
}

}  // namespace
