/*
 * Works the settings page the way a player does: open it from the menu bar, tap a row, close it,
 * then look at the stored value, the switch picture, the sounds and the table's behaviour. Tests
 * of a switch's effect on play usually run it both ways, so that the "on" half proves the "off"
 * half could have failed. Those that need known cards lay a fixed deal before opening the page.
 * The last fixture starts in a portrait window and records what the page asks of the host, leaving
 * the turning itself to the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/Setting.h"
#include "game/dialogs/StatisticsDialog.h"
#include "game/table/FixedDeal.h"

namespace {

using dialogtest::DialogTest;
using engine::Vec2;

class SettingTest : public DialogTest {
 protected:
  // The size is a parameter so that a derived fixture can start in a portrait window.
  explicit SettingTest(int width = 1280, int height = 720) : DialogTest(width, height) {}

  // Through the menu bar's settings button, slid in.
  Setting* openPage() {
    engine::Node* menu = table_->menuRoot->getChildByName("menu");
    EXPECT_TRUE(app().tap(menu->getChildByName("seting")));
    app().advance(0.35f);
    return dialog<Setting>("Setting");
  }
  engine::ui::ListView* list() { return dynamic_cast<engine::ui::ListView*>(under("Setting", "list")); }
  // The switch of row `row` (0 hints, 1 music, 2 collection, 3 wrong-move tips, 4 left hand, 5 solver).
  engine::ui::ImageView* op(int row) {
    engine::ui::ListView* l = list();
    // The cast also catches a negative row: -1 becomes a huge size_t and ends in null like a row
    // past the end.
    if (l == nullptr || static_cast<size_t>(row) >= l->getItemCount()) return nullptr;
    return engine::ui::childByName<engine::ui::ImageView>(l->getItem(row), "op");
  }
  // False when the switch is missing or the tap fails, so callers wrap it in ASSERT_TRUE and stop
  // before checking the effect of a tap that never happened.
  bool tapSwitch(int row) {
    engine::ui::ImageView* s = op(row);
    EXPECT_NE(s, nullptr) << "row " << row;
    return s != nullptr && app().tap(s);
  }
  bool closePage() {
    const bool ok = tapIn("Setting", "btn_close");
    app().advance(0.1f);
    return ok;
  }
  // Fixes the deal the test plays (a replay lays the kept deck).
  void layFixedDeal() {
    table_->cloneList = fixeddeal::deckFor(fixeddeal::kDealt);
    table_->cloneListStr = GameScene::cardInfoListText(table_->cloneList);
    table_->replay();
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  }
  static std::string shown(engine::ui::ImageView* s) { return s != nullptr ? s->getTextureFile() : "none"; }
};

TEST_F(SettingTest, PageListsSixSwitchesAndTheOrientationRowWithTheirTexts) {
  UserData::getInstance()->setMusicSwitch(true);
  UserData::getInstance()->setErrortipsSwitch(false);
  // Opened after both settings are written, so the rows must show these values: music on,
  // wrong-move tips off.
  Setting* page = openPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getStyle(), DialogFrame::Style::FullPage);
  ASSERT_NE(list(), nullptr);
  ASSERT_EQ(list()->getItemCount(), 7u);
  // Text ids in row order, with the orientation row's title last; that row has no on/off picture,
  // so the switch loop below stops at six.
  const int titles[] = {10, 11, 19, 138, 13, 196, 14};
  for (int i = 0; i < 7; ++i) {
    auto* title = engine::ui::childByName<engine::ui::Text>(list()->getItem(i), "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), languageText(titles[i])) << i;
  }
  // Defaults on, wrong-move tips off, right hand shown as off.
  const char* expected[] = {Setting::kSwitchOn,  Setting::kSwitchOn,  Setting::kSwitchOn,
                            Setting::kSwitchOff, Setting::kSwitchOff, Setting::kSwitchOn};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shown(op(i)), expected[i]) << i;
  auto* caption = dynamic_cast<engine::ui::Text*>(under("Setting", "Label_8"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getString(), languageText(18));
  // The statistics button stands under the list: 110 above the window's
  // bottom where the rows leave room, less where they need it (720 units).
  engine::Node* button = under("Setting", "btn_count");
  const float bottom = button->convertToWorldSpace(Vec2(0, 0)).y;
  // The 0.01 absorbs float rounding from the conversion to world space.
  EXPECT_GE(bottom, DialogFrame::MIN_PAGE_BOTTOM - 0.01f);
  EXPECT_LT(bottom, Setting::BUTTON_BOTTOM);
  EXPECT_FLOAT_EQ(list()->getItem(0)->getScale(), 1.0f) << "at 1280 x 720 the rows keep their size";
}

TEST_F(SettingTest, EachSwitchIsStoredAtOnceAndClicksBeforeItChanges) {
  ASSERT_NE(openPage(), nullptr);
  auto& store = engine::SettingsStore::getInstance();
  const struct {
    int row;
    const char* key;
  } rows[] = {{0, "tips_switch"},
              {1, "music_switch"},
              {2, "auto_compelete_switch"},
              {3, "error_tips_switch"},
              {5, "solver_switch"}};
  // Row 4, the left hand, is left out because it stores an integer mode and not a bool; it has a
  // test of its own.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    // Off comes first because all these switches start on, and the second tap brings each back to
    // where it was.
    for (bool expectOn : {false, true}) {
      app().sounds().clearRecord();
      ASSERT_TRUE(tapSwitch(r.row));
      // The default passed is the opposite of what is expected, so a key that was never written
      // fails the check instead of passing by luck.
      EXPECT_EQ(store.getBoolForKey(r.key, !expectOn), expectOn);
      EXPECT_EQ(shown(op(r.row)), expectOn ? Setting::kSwitchOn : Setting::kSwitchOff);
      // The click comes first: music switched on from off is silent.
      const bool silent = r.row == 1 && expectOn;
      EXPECT_EQ(clicks(), silent ? 0u : 1u);
    }
  }
}

TEST_F(SettingTest, MusicOffIsSilenceAndOnRestartsTheMusic) {
  // Without music playing at the start, the check that the switch stops it would prove nothing.
  ASSERT_TRUE(app().sounds().isBackgroundMusicPlaying());
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(1));
  EXPECT_FALSE(app().sounds().isBackgroundMusicPlaying());
  ASSERT_TRUE(closePage());
  // Cleared only after the page has closed, so the record covers just the actions that follow.
  app().sounds().clearRecord();
  // Buttons, a refused tap and the menu toggle all stay silent.
  engine::Node* menu = table_->menuRoot->getChildByName("menu");
  ASSERT_TRUE(app().tap(menu->getChildByName("start")));
  app().advance(0.3f);
  app().backKey();
  app().tap(backgroundPoint());
  app().advance(0.5f);
  EXPECT_TRUE(app().sounds().played().empty());

  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(1));
  // Switching on must start the music by itself, with the right track and looping, not merely
  // allow later sounds.
  EXPECT_TRUE(app().sounds().isBackgroundMusicPlaying());
  EXPECT_EQ(app().sounds().musicPath(), asset::BACKGROUND_MUSIC);
  EXPECT_TRUE(app().sounds().isMusicLooping());
}

TEST_F(SettingTest, HintsOffMeansNoAutomaticHints) {
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(0));
  ASSERT_TRUE(closePage());
  table_->startAddTime();
  // Looks after every second, since a hint that came and went would be missed by a single check at
  // the end.
  for (int s = 0; s < 14; ++s) {
    app().advance(1.0f);
    ASSERT_FALSE(table_->tipsShowing) << "after " << s + 1 << " s";
  }
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(0));
  ASSERT_TRUE(closePage());
  bool shownOnce = false;
  // The counterpart to the silence above: with the switch on again a hint has to come within 10 s,
  // so the 14 s without one were long enough to mean something.
  for (int s = 0; s < 10 && !shownOnce; ++s) {
    app().advance(1.0f);
    shownOnce = table_->tipsShowing;
  }
  EXPECT_TRUE(shownOnce);
}

TEST_F(SettingTest, CollectionOffLeavesTheFreedAcesOnTheTable) {
  layFixedDeal();
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(2));
  ASSERT_TRUE(closePage());
  // Moving the King of diamonds off column 2 frees its Ace of hearts.
  ASSERT_TRUE(app().tap(table_->getFrountPoke(2)->cardImage));
  // Leaves 3 s for the King's move and for any automatic collection, which must not happen.
  app().advance(3.0f);
  // The King went to the first help cell, the down cells got nothing, and the card now in front in
  // column 2 is still the ace (face 1).
  EXPECT_EQ(table_->helpCells[0].size(), 1u);
  for (const auto& down : table_->downCells) EXPECT_TRUE(down.empty());
  EXPECT_EQ(table_->getFrountPoke(2)->face, 1);
}

TEST_F(SettingTest, WrongMoveTipsOffRefusesWithoutATip) {
  layFixedDeal();
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(3));
  ASSERT_TRUE(closePage());
  // Taken as a baseline because only the change matters: no new tip with the switch off, exactly
  // one more with it on.
  const size_t tipsBefore = table_->tipsNodes.size();
  // The 9 of spades dropped onto the Ace of clubs of column 3.
  Poker* nine = table_->getFrountPoke(5);
  Poker* ace = table_->getFrountPoke(3);
  ASSERT_EQ(nine->face, 9);
  ASSERT_EQ(ace->face, 1);
  // The y axis points up, so the drag ends DRAG_LIFT below the ace's centre, making up for the
  // height at which a dragged card is carried.
  app().drag(harness::TestApp::centreOf(nine->cardImage),
             harness::TestApp::centreOf(ace->cardImage) - Vec2(0, Poker::DRAG_LIFT));
  app().advance(0.5f);
  // The same Poker object is still in front in column 5, which also lets the second drag below
  // reuse both pointers.
  EXPECT_EQ(table_->getFrountPoke(5), nine) << "refused";
  EXPECT_EQ(table_->tipsNodes.size(), tipsBefore);

  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapSwitch(3));
  ASSERT_TRUE(closePage());
  // The identical wrong move with the switch on again; only the tip may differ.
  app().drag(harness::TestApp::centreOf(nine->cardImage),
             harness::TestApp::centreOf(ace->cardImage) - Vec2(0, Poker::DRAG_LIFT));
  app().advance(0.1f);
  EXPECT_EQ(table_->tipsNodes.size(), tipsBefore + 1);
}

TEST_F(SettingTest, LeftHandSwitchReLaysTheTableAndStoresTheMode) {
  // The expected directions rest on this: the first tap has to lead to the left hand and the
  // second back to the right.
  ASSERT_EQ(table_->operateMode, OPERATE_RIGHT);
  ASSERT_NE(openPage(), nullptr);
  const float w = win().width;
  ASSERT_TRUE(tapSwitch(4));
  EXPECT_EQ(shown(op(4)), Setting::kSwitchOn);
  EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey("operate_mode", 0), OPERATE_LEFT);
  EXPECT_EQ(table_->operateMode, OPERATE_LEFT);
  // The landscape constants are offsets from the middle of the window, so half the width is added
  // to each.
  EXPECT_FLOAT_EQ(table_->helpNode->getPositionX(), w / 2 + GameScene::LEFT_LANDSCAPE_HELP_POSX);
  EXPECT_FLOAT_EQ(table_->downNode->getPositionX(), w / 2 + GameScene::LEFT_LANDSCAPE_DOWN_POSX);

  ASSERT_TRUE(tapSwitch(4));
  EXPECT_EQ(shown(op(4)), Setting::kSwitchOff);
  EXPECT_EQ(UserData::getInstance()->operateMode, OPERATE_RIGHT);
  EXPECT_FLOAT_EQ(table_->helpNode->getPositionX(), w / 2 + GameScene::RIGHT_LANDSCAPE_HELP_POSX);
}

TEST_F(SettingTest, OrientationRowSelectsTheStoredChoiceOnly) {
  const struct {
    int stored;
    // Which of the three boxes is selected for the stored number: 3 auto, 1 landscape, 2 portrait.
    // A stored 0 is shown as portrait too.
    bool autoOn, portOn, landOn;
  } cases[] = {{3, true, false, false}, {1, false, false, true}, {2, false, true, false}, {0, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    UserData::getInstance()->setOrientationType(static_cast<ScreenOrientation>(c.stored));
    Setting* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->getCheckAuto(), nullptr);
    EXPECT_EQ(page->getCheckAuto()->isSelected(), c.autoOn);
    EXPECT_EQ(page->getCheckPort()->isSelected(), c.portOn);
    EXPECT_EQ(page->getCheckLand()->isSelected(), c.landOn);
    auto* caption = engine::ui::childByName<engine::ui::Text>(page->getCheckPort(), "Label");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), languageText(17));
    // Closing the page makes the next round build a new one, which reads the newly stored choice.
    app().backKey();
    ASSERT_EQ(dialog("Setting"), nullptr);
  }
}

TEST_F(SettingTest, StatisticsButtonReplacesThePageWithOneStatisticsPage) {
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapIn("Setting", "btn_count"));
  EXPECT_EQ(dialog("Setting"), nullptr);
  StatisticsDialog* stats = dialog<StatisticsDialog>("StatisticsDialog");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->getOrientation(), SCREEN_LANDSCAPE);

  // With a statistics page already open none is added, and the page still goes.
  app().advance(0.4f);
  // Put on the scene directly instead of through the menu bar, because the statistics page is
  // still open at this point.
  scene()->addChild(Setting::create(SCREEN_LANDSCAPE));
  app().advance(0.4f);
  ASSERT_TRUE(tapIn("Setting", "btn_count"));
  EXPECT_EQ(dialog("Setting"), nullptr);
  size_t pages = 0;
  // The comparison adds 1 for each match and 0 otherwise, so this counts the statistics pages on
  // the scene.
  for (engine::Node* child : scene()->getChildren()) pages += child->getName() == "StatisticsDialog";
  EXPECT_EQ(pages, 1u);
}

// The host the desktop gives: setScreenOrientarion turns the window.
class SettingOrientationTest : public SettingTest {
 protected:
  SettingOrientationTest() : SettingTest(720, 1280) {}
  void SetUp() override {
    SettingTest::SetUp();
    // Registered under the exact name and the JNI signature for one int and no result. The handler
    // only notes the argument and turns nothing, so the test has to resize the window itself.
    host::HostBridge::getInstance().registerMethod(host::kActivityClass, "setScreenOrientarion", "(I)V",
                                                   [this](const std::vector<host::HostValue>& args) -> host::HostValue {
                                                     if (!args.empty()) asked_.push_back(std::get<int>(args[0]));
                                                     return {};
                                                   });
  }
  // The orientation values passed to the host, in call order; empty means that it was never asked.
  std::vector<int> asked_;
};

TEST_F(SettingOrientationTest, ChoosingLandscapeInAPortraitWindowRebuildsThePageForLandscape) {
  UserData::getInstance()->setOrientationType(SCREEN_AUTO);
  Setting* page = openPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->getOrientation(), SCREEN_PORTRAIT);

  // The chosen box tapped again stays chosen: nothing stored, asked or heard.
  app().sounds().clearRecord();
  // Tapping a selected check box would normally clear it; here one of the three must stay chosen.
  ASSERT_TRUE(app().tap(page->getCheckAuto()));
  EXPECT_TRUE(page->getCheckAuto()->isSelected());
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(clicks(), 0u);

  ASSERT_TRUE(app().tap(page->getCheckLand()));
  EXPECT_EQ(clicks(), 1u);
  // One request only, carrying 1, the same number that is stored for landscape on the next line.
  EXPECT_EQ(asked_, std::vector<int>{1});
  EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey("screen_oritation_type", 0), 1);
  // The window has not turned yet, so this is still the portrait page, with its boxes already
  // switched over.
  EXPECT_TRUE(page->getCheckLand()->isSelected());
  EXPECT_FALSE(page->getCheckAuto()->isSelected());
  EXPECT_FALSE(page->getCheckPort()->isSelected());

  // The host turns the window; the page follows.
  app().resize(1280, 720);
  // Looked up again because turning the window rebuilds the page; the old pointer must not be used
  // from here on.
  Setting* turned = dialog<Setting>("Setting");
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->getOrientation(), SCREEN_LANDSCAPE);
  EXPECT_TRUE(turned->getCheckLand()->isSelected());
  EXPECT_EQ(table_->screenOrientation, SCREEN_LANDSCAPE);
}

}  // namespace
