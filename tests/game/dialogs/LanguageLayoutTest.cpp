// Every language of the table on the real table and its dialogs, in both
// window shapes: each caption keeps its margin inside its button, each text
// lies inside what it is drawn on and runs into no other text or control,
// measured with the engine's own font metrics.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/GameWin.h"
#include "game/dialogs/PropDialog.h"
#include "game/dialogs/RemoveDialog.h"
#include "game/dialogs/ResetDialog.h"
#include "game/dialogs/Setting.h"
#include "game/dialogs/StartOpitionDialog.h"
#include "game/dialogs/StatisticsDialog.h"
#include "game/dialogs/StyleDialog.h"
#include "game/dialogs/UnlocktipsDialog.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "support/TestApp.h"

namespace {

using engine::Rect;

// Lengths in design units may differ by float rounding.
constexpr float kSlack = 0.5f;
// A caption shrunk further than this no longer reads at a glance: its
// translation wants a shorter word.
constexpr float kMinCaptionScale = 0.75f;

// The node's own content rectangle in world coordinates, with the scale and position of all its
// parents applied. Boxes from different branches of the tree can be compared only in this form;
// children that stick out of the node do not widen it.
Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
}

// The margin narrows the outer box at the left and right only, and the slack is granted on every
// side. With an outer box from 0 to 200 and a margin of 10, the inner one may reach from 9.5 to
// 190.5.
bool inside(const Rect& inner, const Rect& outer, float marginX = 0) {
  return inner.getMinX() >= outer.getMinX() + marginX - kSlack &&
         inner.getMaxX() <= outer.getMaxX() - marginX + kSlack && inner.getMinY() >= outer.getMinY() - kSlack &&
         inner.getMaxY() <= outer.getMaxY() + kSlack;
}

// Boxes must cross by more than the slack in both directions, so neighbours that merely touch do
// not count. If one ends at 100, another starting at 99.6 is clear of it, while one starting at
// 99.4 runs into it.
bool overlap(const Rect& a, const Rect& b) {
  return a.getMinX() < b.getMaxX() - kSlack && b.getMinX() < a.getMaxX() - kSlack &&
         a.getMinY() < b.getMaxY() - kSlack && b.getMinY() < a.getMaxY() - kSlack;
}

// For failure messages only: the numbers are cut to whole units, so a box that misses by a
// fraction may look as if it fitted.
std::string describe(const Rect& r) {
  return "[" + std::to_string(static_cast<int>(r.getMinX())) + "," + std::to_string(static_cast<int>(r.getMinY())) +
         " " + std::to_string(static_cast<int>(r.size.width)) + "x" + std::to_string(static_cast<int>(r.size.height)) +
         "]";
}

// A node's own flag is not enough, since a hidden parent hides it too; the walk goes up to the
// root.
bool shown(const engine::Node* node) {
  for (; node != nullptr; node = node->getParent()) {
    if (!node->isVisible()) return false;
  }
  return true;
}

// The search starts at the parent, so the node itself is never the answer; null if no ancestor has
// the type.
template <typename T>
T* nearest(engine::Node* node) {
  for (engine::Node* p = node->getParent(); p != nullptr; p = p->getParent()) {
    if (auto* t = dynamic_cast<T*>(p)) return t;
  }
  return nullptr;
}

// A node does not count as its own ancestor.
bool isAncestor(const engine::Node* maybe, const engine::Node* node) {
  for (const engine::Node* p = node->getParent(); p != nullptr; p = p->getParent()) {
    if (p == maybe) return true;
  }
  return false;
}

// Gathers depth first and appends to both lists without clearing them. A hidden node ends its
// whole branch, and an empty text is left out as there is nothing to measure. The walk goes on
// below buttons too, which is how their captions are found.
void collect(engine::Node* node, std::vector<engine::ui::Text*>& texts, std::vector<engine::ui::Widget*>& controls) {
  if (!node->isVisible()) return;
  if (auto* text = dynamic_cast<engine::ui::Text*>(node)) {
    if (!text->getString().empty()) texts.push_back(text);
  }
  if (dynamic_cast<engine::ui::Button*>(node) != nullptr || dynamic_cast<engine::ui::CheckBox*>(node) != nullptr) {
    controls.push_back(static_cast<engine::ui::Widget*>(node));
  }
  for (engine::Node* child : node->getChildren()) collect(child, texts, controls);
}

// What a text is drawn on: the nearest picture or panel with a size.
engine::Node* surfaceOf(engine::Node* text) {
  for (engine::Node* p = text->getParent(); p != nullptr; p = p->getParent()) {
    const bool surface =
        dynamic_cast<engine::ui::ImageView*>(p) != nullptr || dynamic_cast<engine::ui::Layout*>(p) != nullptr;
    // Pictures and panels without a size are passed over: they only group nodes, and no text could
    // lie inside them.
    if (surface && p->getContentSize().width > 0 && p->getContentSize().height > 0) return p;
  }
  return nullptr;
}

// The country matters only for Chinese, where the language code is the same for two columns;
// elsewhere it stays empty.
struct Speaker {
  std::string language;
  std::string country;
};

// The language and country under which the table reads each of its columns.
Speaker speakerOf(size_t column) {
  if (column == swCsvLanguage::kChinaColumn) return {"zh", "CN"};
  if (column == swCsvLanguage::kChineseColumn) return {"zh", "TW"};
  if (column == swCsvLanguage::kEnglishColumn) return {"en", ""};
  // Column 3 reads the first entry of kMoreLanguages. This holds as long as the three columns
  // handled above are 0, 1 and 2.
  return {swCsvLanguage::kMoreLanguages[column - 3], ""};
}

struct Shape {
  const char* name;
  int width;
  int height;
};
// The same two lengths swapped, so each language is measured once wide and once tall.
const Shape kShapes[] = {{"landscape", 1280, 720}, {"portrait", 720, 1280}};

struct Case {
  size_t column;
  Shape shape;
};

// Every column paired with every shape. The loop runs to kColumnCount, so a language added to the
// table is measured without a change here.
std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (size_t column = 0; column < swCsvLanguage::kColumnCount; ++column) {
    for (const Shape& shape : kShapes) cases.push_back({column, shape});
  }
  return cases;
}

// GoogleTest wants these names unique and made of letters, digits and underscores, so the column
// names must keep to that as well. The shape's name tells the two cases of a column apart.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(swCsvLanguage::columnName(info.param.column)) + "_" + info.param.shape.name;
}

// Starts the whole game anew for each language and shape, so no case sees texts or sizes left by
// another.
class LanguageLayoutTest : public ::testing::TestWithParam<Case> {
 protected:
  // The order counts: singletons are reset, then the host is given language and country, and only
  // then is the app made, which picks its texts by them. The check of currentColumn() stops a case
  // that would otherwise measure another language under this one's name.
  void SetUp() override {
    harness::resetGameSingletons();
    const Speaker speaker = speakerOf(GetParam().column);
    host::HostBridge::getInstance().setDeviceLanguage(speaker.language);
    host::HostBridge::getInstance().registerMethod(
        host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
        [country = speaker.country](const std::vector<host::HostValue>&) -> host::HostValue { return country; });
    harness::TestApp::Options options;
    options.width = GetParam().shape.width;
    options.height = GetParam().shape.height;
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
    ASSERT_EQ(swCsvMgr::GetInst()->GetCsvLanguage()->currentColumn(), GetParam().column);
    app_->advance(3.7f);
    table_ = app_->findAs<GameScene>("GameScene");
    ASSERT_NE(table_, nullptr);
    // Time for the splash to fade and the cards to be dealt; the dialogs are measured over a table
    // at rest.
    app_->advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  }
  void TearDown() override {
    // The app goes before the singletons are reset, so its scenes come down while what they use is
    // still in place.
    app_.reset();
    harness::resetGameSingletons();
  }

  engine::Scene* scene() { return app_->manager().getRunningScene(); }
  Rect window() {
    const engine::Size w = app_->manager().getWinSize();
    return {0, 0, w.width, w.height};
  }
  // Taken from the test's parameter, not from the running app; it must agree with the window size
  // given in SetUp.
  ScreenOrientation orientation() const {
    return GetParam().shape.width > GetParam().shape.height ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  }

  // Every shown text under `root`: a caption inside its button with the
  // caption margin, any other text inside what it is drawn on; none inside
  // a list but out of its view; none running into another text or into a
  // control that does not hold it; all inside the window.
  void expectTextsFit(engine::Node* root, const std::string& where) {
    std::vector<engine::ui::Text*> texts;
    std::vector<engine::ui::Widget*> controls;
    collect(root, texts, controls);
    // With nothing collected, every check below would pass without having measured a thing.
    EXPECT_FALSE(texts.empty()) << where;
    std::vector<engine::ui::Text*> seen;
    for (engine::ui::Text* text : texts) {
      const Rect box = worldBox(text);
      // A text that a list has scrolled fully out of view is left out here and from the pairs
      // compared at the end; one that is partly in view is still checked.
      if (auto* list = nearest<engine::ui::ListView>(text); list != nullptr && !overlap(box, worldBox(list))) continue;
      seen.push_back(text);
      const std::string what = where + ": \"" + text->getString() + "\" " + describe(box);
      EXPECT_TRUE(inside(box, window())) << what << " leaves the window";
      // A text with a fixed area can need more lines than the area holds, so the height it wants
      // is compared with the height it was given.
      const engine::Size area = text->getTextAreaSize();
      if (area.height > 0) {
        EXPECT_LE(text->getAutoRenderSize().height, area.height + kSlack) << what << " overflows its area";
      }
      // The button is asked for first, so a caption is held to the stricter rule with the margin
      // even if a panel also lies around it. A text with neither button nor surface is held to the
      // window and to its neighbours only.
      if (auto* button = nearest<engine::ui::Button>(text)) {
        EXPECT_TRUE(inside(box, worldBox(button), GameScene::CAPTION_MARGIN))
            << what << " is closer than " << GameScene::CAPTION_MARGIN << " to its button's edge "
            << describe(worldBox(button));
        EXPECT_GE(text->getScaleX(), kMinCaptionScale) << what << " is shrunk too far";
      } else if (engine::Node* surface = surfaceOf(text)) {
        EXPECT_TRUE(inside(box, worldBox(surface)))
            << what << " leaves " << surface->getName() << " " << describe(worldBox(surface));
      }
      for (engine::ui::Widget* control : controls) {
        // The button that holds a caption necessarily overlaps it. Hidden branches below the root
        // were never collected; shown() also covers a hidden parent above the root.
        if (isAncestor(control, text) || !shown(control)) continue;
        if (auto* list = nearest<engine::ui::ListView>(control);
            list != nullptr && !overlap(worldBox(control), worldBox(list))) {
          continue;  // scrolled out of view
        }
        EXPECT_FALSE(overlap(box, worldBox(control)))
            << what << " runs into " << control->getName() << " " << describe(worldBox(control));
      }
    }
    // Starting j after i compares each pair once and no text with itself: three texts give 0-1,
    // 0-2 and 1-2.
    for (size_t i = 0; i < seen.size(); ++i) {
      for (size_t j = i + 1; j < seen.size(); ++j) {
        EXPECT_FALSE(overlap(worldBox(seen[i]), worldBox(seen[j])))
            << where << ": \"" << seen[i]->getString() << "\" " << describe(worldBox(seen[i])) << " runs into \""
            << seen[j]->getString() << "\" " << describe(worldBox(seen[j]));
      }
    }
  }

  // Opens the dialog as the table would, lets it come to rest, checks it
  // and takes it away again.
  // `states` change what the open dialog shows; each is checked in turn.
  void checkDialog(const std::string& name, const std::function<DialogFrame*()>& make,
                   const std::vector<std::function<void(DialogFrame*)>>& states = {}) {
    DialogFrame* dialog = make();
    // A fatal assertion leaves only this helper, so the calling test still goes on to its next
    // dialog.
    ASSERT_NE(dialog, nullptr) << name;
    scene()->addChild(dialog);
    app_->advance(1.0f);
    expectTextsFit(dialog, name);
    for (size_t i = 0; i < states.size(); ++i) {
      // The states act on the same open dialog one after another, so each has to replace what the
      // one before it showed.
      states[i](dialog);
      // One frame lets the dialog lay itself out with the changed text before it is measured.
      app_->frames(1);
      expectTextsFit(dialog, name + ", state " + std::to_string(i + 1));
    }
    // Removed outright, without its closing movement, so that it cannot lie under the next dialog.
    dialog->removeFromParent();
    app_->advance(0.1f);
  }

  std::unique_ptr<harness::TestApp> app_;
  GameScene* table_ = nullptr;
};

TEST_P(LanguageLayoutTest, MenuCaptionsKeepTheirMarginInsideTheirButtons) {
  engine::Node* menu = table_->menuRoot->getChildByName("menu");
  ASSERT_NE(menu, nullptr);
  std::vector<engine::ui::Text*> texts;
  std::vector<engine::ui::Widget*> controls;
  collect(menu, texts, controls);
  ASSERT_GE(controls.size(), 7u);
  int captions = 0;
  for (engine::ui::Widget* button : controls) {
    auto* label = engine::ui::childByName<engine::ui::Text>(button, "Label");
    // Controls without a caption are allowed; the exact count at the end makes sure that a label
    // that was lost or renamed is not skipped unnoticed.
    if (label == nullptr) continue;
    ++captions;
    EXPECT_FALSE(label->getString().empty()) << button->getName();
    EXPECT_TRUE(inside(worldBox(label), worldBox(button), GameScene::CAPTION_MARGIN))
        << button->getName() << ": \"" << label->getString() << "\" " << describe(worldBox(label)) << " in "
        << describe(worldBox(button));
    EXPECT_GE(label->getScaleX(), kMinCaptionScale) << button->getName() << ": \"" << label->getString() << "\"";
  }
  EXPECT_EQ(captions, 7);
}

TEST_P(LanguageLayoutTest, EveryDialogsTextsFitTheirPanelsAndButtons) {
  const ScreenOrientation o = orientation();
  // Read once from the table and handed to the dialogs that need it, as the table itself would
  // open them with its current mode.
  const Operate_Mode hand = table_->operateMode;
  // The largest figures the dialogs show.
  checkDialog("GameWin", [o] { return GameWin::create(o, 99999, 9999, 59 * 60 + 59); });
  checkDialog("Setting", [o] { return Setting::create(o); });
  checkDialog("StatisticsDialog", [o] { return StatisticsDialog::create(o); });
  checkDialog("StartOpitionDialog", [o, hand] { return StartOpitionDialog::create(o, hand); });
  checkDialog("StyleDialog", [o] { return StyleDialog::create(o); });
  checkDialog("PropDialog", [o, hand] { return PropDialog::create(o, hand); });
  // Must stand between the two PropDialog checks: the first shows the number a new game starts
  // with, the second what is shown at zero.
  UserData::getInstance()->setPropNum(0);
  checkDialog("PropDialog, none left", [o, hand] { return PropDialog::create(o, hand); });
  checkDialog("UnlocktipsDialog", [o] { return UnlocktipsDialog::create(o); });
  checkDialog("ExitDialog", [o] { return ExitDialog::create(o); });
  // A host that cannot end the game (a browser tab) has it say how to leave.
  host::HostBridge::getInstance().setQuitOffered(false);
  checkDialog("ExitDialog, no quit", [o] { return ExitDialog::create(o); });
  // Put back at once, so that only the one ExitDialog above is built for a host that cannot quit.
  host::HostBridge::getInstance().setQuitOffered(true);
  checkDialog("ResetDialog", [o] { return ResetDialog::create(o); });
  checkDialog("RemoveDialog", [o] { return RemoveDialog::create(o, 1); });
  std::vector<std::function<void(DialogFrame*)>> refusals;
  // Each refusal becomes one state of the dialog, numbered from 1 in this order: a failure
  // reported for state 3 concerns DEAL_TOO_LARGE.
  for (int text : {textid::DEAL_EMPTY, textid::DEAL_ZERO, textid::DEAL_TOO_LARGE, textid::DEAL_NOT_DIGITS}) {
    // The cast holds because these functions are passed with DealDialog only. The text id is
    // captured by value, as the loop is over by the time they run.
    refusals.push_back([text](DialogFrame* d) { static_cast<DealDialog*>(d)->showMessage(text); });
  }
  checkDialog(
      "DealDialog", [o] { return DealDialog::create(o); }, refusals);
}

TEST_P(LanguageLayoutTest, FloatingMessagesWrapInsideTheWindow) {
  swCsvLanguage* language = swCsvMgr::GetInst()->GetCsvLanguage();
  // Every text the table floats over itself, the lock tip in both of its counts.
  std::vector<std::string> messages = {language->getPluralByID(textid::STYLE_LOCKED, 1),
                                       language->getPluralByID(textid::STYLE_LOCKED, 50)};
  for (int id : {110, 112, 113, 115, 116, 135, 136, 137, 151, 152, 153, 195, 250, 251}) {
    messages.push_back(language->getByID(id));
  }
  for (const std::string& message : messages) {
    // An empty text would fit anywhere, so a message that lacks its translation has to fail here.
    ASSERT_FALSE(message.empty());
    for (const char* layout : {"", asset::MOVE_TIPS_LAYOUT}) {
      table_->addTips(1.0f, message, layout);
      app_->advance(0.8f);  // risen and shown
      ASSERT_FALSE(table_->tipsNodes.empty());
      // The newest tip is the last in the list, so this is the one just added even if an earlier
      // one lingers.
      engine::Node* tip = table_->tipsNodes.back();
      engine::Node* back = tip->getChildByName("back");
      auto* text = engine::ui::childByName<engine::ui::Text>(tip, "text");
      ASSERT_NE(back, nullptr);
      ASSERT_NE(text, nullptr);
      const std::string what = "\"" + message + "\" " + describe(worldBox(text)) + " in " + describe(worldBox(back));
      // The two checks form a chain: the text lies inside its back and the back inside the window,
      // so the text is inside the window as well.
      EXPECT_TRUE(inside(worldBox(back), window())) << what << " leaves the window";
      EXPECT_TRUE(inside(worldBox(text), worldBox(back))) << what;
      // Time for this tip to leave before the next one is added.
      app_->advance(1.0f);
    }
  }
}

// Runs each of the three tests above for every case, so a table of n columns gives 6n tests, each
// named by caseName().
INSTANTIATE_TEST_SUITE_P(Languages, LanguageLayoutTest, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
