/*
 * Tests the style dialog together with the table it changes, from a tap on an item through
 * UserData and the settings store to the cards and the background. Items carry their number as
 * tag, and a photo in slot n carries 100 + n. A photo in use is stored as deskback_style 9, with
 * its slot in custom_back_index. Photos are plain files that the tests write in place of the host,
 * which reports each one by its path. Later tests cover scrolling in the nested lists and the
 * table's own appearance operations.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Button.h"
#include "game/data/TextIds.h"
#include "game/dialogs/RemoveDialog.h"
#include "game/dialogs/StyleDialogSupport.h"
#include "game/host/NativeEntryPoints.h"
#include "game/table/SavedTableSupport.h"

namespace {

using styletest::kBackgrounds;
using styletest::kBacks;
using styletest::kFaces;

class StyleDialogTest : public styletest::StyleTest {
 protected:
  engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

  // A game some moves in, with cards in all three cell groups and one still
  // face down at the bottom of column 1.
  void mixedTable() {
    // Each string is one cell, its cards split by bars. In the columns a card reads face, suit,
    // type: "10,1,1" is the face-down card and the cards of type 2 are face up.
    savedtable::Position p;
    p.down = {"1,4|2,4", "1,3", "", ""};
    p.help = {"13,1", "", "12,2", ""};
    p.move = {"10,1,1|9,2,2|8,1,2", "5,2,2|4,1,2", "7,3,2", "", "6,4,2|5,3,2", "11,2,2", "3,1,2", ""};
    // Finishes what the old table has queued, so that no late save lands on top of the position
    // written next.
    engine::TaskPool::getInstance().drain();
    savedtable::writePosition(store(), p);
    // The old table has to go first; the one created below starts from the position just written.
    table_->removeFromParent();
    app().frames(1);
    table_ = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    ASSERT_NE(table_, nullptr);
    scene()->addChild(table_);
    app().frames(1);
  }
  // Every card in the cells: face-up ones show `face`, face-down ones `back`.
  void expectTableStyles(int face, int back) {
    size_t faceUp = 0, faceDown = 0;
    for (const auto* group : {&table_->moveCells, &table_->downCells, &table_->helpCells}) {
      for (const auto& cell : *group) {
        for (const Poker* card : cell) {
          if (card->cardType == Poker::FACE_DOWN) {
            ++faceDown;
            EXPECT_EQ(card->backStyle, back);
          } else {
            ++faceUp;
            EXPECT_EQ(card->faceStyle, face) << card->face << "," << card->suit << " type " << card->cardType;
          }
        }
      }
    }
    // Without cards of both kinds the loops above would check nothing and still pass.
    EXPECT_GT(faceUp, 0u);
    EXPECT_GT(faceDown, 0u);
  }
  // The paths the program asked the host to fill, in order of asking.
  std::vector<std::string> hostPhotoCalls;
  // Takes the place of the host's photo picker and just notes the path. No picture appears until a
  // test writes one, so the time between asking and receiving can be checked.
  void recordPhotoCalls() {
    host::HostBridge::getInstance().registerMethod(host::kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V",
                                                   [this](const std::vector<host::HostValue>& args) -> host::HostValue {
                                                     hostPhotoCalls.push_back(std::get<std::string>(args.at(0)));
                                                     return {};
                                                   });
  }
};

// Follows the dialog from the menu button to its close button, and checks the click sound at both
// ends.
TEST_F(StyleDialogTest, ThemeButtonOpensThePagesAndClosesThemAgain) {
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(clicks(), 1u);
  EXPECT_EQ(outerList(d)->getItemCount(), 3u);
  EXPECT_EQ(engine::ui::seekByName<engine::ui::Text>(d, "title")->getString(), languageText(8));
  const int titles[] = {40, 41, 42};
  // The faces page shows no left arrow; the other two do.
  const bool arrows[] = {false, true, true};
  for (int p = kFaces; p <= kBackgrounds; ++p) {
    engine::ui::Widget* pg = page(d, static_cast<styletest::Page>(p));
    EXPECT_EQ(engine::ui::childByName<engine::ui::Text>(pg, "Label")->getString(), languageText(titles[p]));
    EXPECT_EQ(pg->getChildByName("left")->isVisible(), arrows[p]);
  }
  // The outer list runs from 10 below the head to 10 above the bottom.
  engine::ui::ListView* outer = outerList(d);
  const float hh = engine::ui::seekNodeByName(d, "head")->getContentSize().height;
  // The height is what remains below the head less both margins: in a window 720 high with a head
  // of 100 it would be 600.
  EXPECT_FLOAT_EQ(outer->getContentSize().height, win().height - hh - 10 - 10);
  EXPECT_FLOAT_EQ(outer->convertToWorldSpace(engine::Vec2(0, 0)).y, 10);

  // The page covers the menu bar; its own close button ends it, with a click.
  app().tap(harness::TestApp::centreOf(menuButton("theme")));
  // The tap was aimed at a point, not at the button, so the page on top received it; had it
  // reached the button, the dialog would have closed.
  EXPECT_EQ(dialog("StyleDialog"), d);
  ASSERT_TRUE(tapIn("StyleDialog", "btn_close"));
  EXPECT_EQ(dialog("StyleDialog"), nullptr);
  EXPECT_EQ(clicks(), 2u);
  // The handler itself toggles.
  table_->themeTouch(nullptr, engine::ui::TouchEventType::ENDED);
  ASSERT_NE(dialog("StyleDialog"), nullptr);
  // Called directly because the open page covers the button: the first call opens the dialog, this
  // second one closes it.
  table_->themeTouch(nullptr, engine::ui::TouchEventType::ENDED);
  EXPECT_EQ(dialog("StyleDialog"), nullptr);
}

TEST_F(StyleDialogTest, EachChoiceReachesEveryCardGroupAtOnceAndSurvivesARestart) {
  mixedTable();
  // The starting styles, so that the changes below are seen to come from the choices.
  expectTableStyles(1, 1);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);

  ASSERT_TRUE(choose(d, kFaces, 3));
  // Checked with no frame in between: the faces change at once and the backs stay as they were.
  expectTableStyles(3, 1);
  ASSERT_TRUE(choose(d, kBacks, 2));
  expectTableStyles(3, 2);
  ASSERT_TRUE(choose(d, kBackgrounds, 2));
  EXPECT_EQ(table_->backTexture, "desk/desk_2.jpg");
  // A built-in background is loaded within the tap itself, unlike a photo, which follows a moment
  // later.
  EXPECT_EQ(table_->backImage->getTextureFile(), "desk/desk_2.jpg");
  EXPECT_FLOAT_EQ(table_->backImage->getContentSize().width, win().width);
  // One selection per page, on the chosen item.
  for (auto [p, tag] : {std::pair{kFaces, 3}, std::pair{kBacks, 2}, std::pair{kBackgrounds, 2}}) {
    for (engine::ui::Widget* item : listOf(d, p)->getItems()) {
      engine::ui::ImageView* pic = pictureOf(item);
      // Compares in both directions, so a marker left on the earlier choice fails as surely as one
      // missing from the new choice.
      EXPECT_EQ(marker(pic, "select"), pic->getTag() == tag) << "page " << p << " item " << pic->getTag();
    }
  }
  // The default of 0 differs from the expected values, so a key that was never written fails here.
  EXPECT_EQ(store().getIntegerForKey("card_style", 0), 3);
  EXPECT_EQ(store().getIntegerForKey("cardback_style", 0), 2);
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 2);
  // No click on a choice: only the theme button clicked.
  EXPECT_EQ(clicks(), 1u);

  // Destroys the table and the dialog. From here on d is stale until the dialog is opened again,
  // while restart() renews table_ itself.
  restart();
  EXPECT_EQ(table_->cardStyle, 3);
  EXPECT_EQ(table_->cardbackStyle, 2);
  // The cells come from the saved position and the styles from the settings, so both have to
  // survive.
  expectTableStyles(3, 2);
  EXPECT_EQ(table_->backTexture, "desk/desk_2.jpg");
  d = openStyles();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(marker(picture(d, kFaces, 3), "select"));
  EXPECT_FALSE(marker(picture(d, kFaces, 1), "select"));
  EXPECT_TRUE(marker(picture(d, kBacks, 2), "select"));
  EXPECT_TRUE(marker(picture(d, kBackgrounds, 2), "select"));
}

TEST_F(StyleDialogTest, LockedItemTellsTheWinsStillNeededAndKeepsTheSelection) {
  UserData::getInstance()->setForeverWinTimes(4);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  // Backs unlock at 0, 0, 1, 3, 5, 10, 20, 50 wins.
  for (int id = 1; id <= 8; ++id) {
    const int needs[] = {0, 0, 1, 3, 5, 10, 20, 50};
    // With 4 wins, items 5 to 8 are locked, as they need 5, 10, 20 and 50; item 4 needs 3 and is
    // open.
    EXPECT_EQ(marker(picture(d, kBacks, id), "lock"), needs[id - 1] > 4) << id;
    EXPECT_EQ(marker(picture(d, kBackgrounds, id), "lock"), needs[id - 1] > 4) << id;
  }

  // Back 6 needs 10 wins and 4 are there, so the tip must name the 6 still missing, not the 10.
  ASSERT_TRUE(choose(d, kBacks, 6));
  EXPECT_EQ(lockTipText(), StyleDialog::formatCount(countedText(43, 6), 6));
  EXPECT_EQ(lockTipText(), "Win 6 more games to unlock");
  EXPECT_EQ(d->getLockTip()->getParent(), scene());  // above the dialog, not in it
  EXPECT_TRUE(marker(picture(d, kBacks, 1), "select"));
  EXPECT_FALSE(marker(picture(d, kBacks, 6), "select"));
  EXPECT_EQ(store().getIntegerForKey("cardback_style", 1), 1);
  EXPECT_EQ(table_->cardbackStyle, 1);
  // A tap on a locked item must not count as having seen it, or its badge would be missing once it
  // unlocks.
  EXPECT_FALSE(store().getBoolForKey("preview_back_6.png", false));

  // One win short: the singular.
  ASSERT_TRUE(choose(d, kBackgrounds, 5));
  // Background 5 needs 5 wins: 5 - 4 = 1.
  EXPECT_EQ(lockTipText(), "Win 1 more game to unlock");

  // A second locked item at once: only its tip shows.
  ASSERT_TRUE(choose(d, kBackgrounds, 7));
  // Background 7 needs 20: 20 - 4 = 16. lockTipText() also fails if the earlier tip is still
  // there.
  EXPECT_EQ(lockTipText(), "Win 16 more games to unlock");
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 1), 1);
  EXPECT_EQ(table_->backTexture, "desk/desk_1.jpg");

  // The tip outlives a closed dialog and then goes by itself.
  ASSERT_TRUE(tapIn("StyleDialog", "btn_close"));
  // The tip hangs on the scene, so closing the dialog does not take it along.
  EXPECT_EQ(lockTipText(), "Win 16 more games to unlock");
  app().advance(2.8f);
  EXPECT_EQ(lockTipText(), "");
}

TEST_F(StyleDialogTest, LockTipFormatsATranslationLongerThanTwoHundredBytes) {
  // The text is data: a long translation must reach the player whole.
  csvLanguage_s* row = swCsvMgr::GetInst()->GetCsvLanguage()->GetByID(43);
  ASSERT_NE(row, nullptr);
  const std::string filler(230, 'x');
  // The text comes to 230 + 4 + 230 + 5 = 469 bytes once loaded, and ends in a bare percent sign
  // that has to come through untouched.
  row->englishText = filler + " %d " + filler + " 100%";
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(choose(d, kBackgrounds, 8));  // 50 wins
  EXPECT_EQ(lockTipText(), filler + " 50 " + filler + " 100%");
  // Text without a placeholder comes back unchanged, and with two just the first is replaced. A
  // printf-style call would look for a second argument here.
  EXPECT_EQ(StyleDialog::formatCount("no number", 3), "no number");
  EXPECT_EQ(StyleDialog::formatCount("%d and %d", 3), "3 and %d");
}

TEST_F(StyleDialogTest, NewBadgeGoesOnceTheItemIsChosen) {
  UserData::getInstance()->setForeverWinTimes(5);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  // Unlocked items that needed wins carry the badge; free ones never do.
  for (int id = 1; id <= 8; ++id) {
    // With 5 wins the items needing 1, 3 and 5 are earned, which are numbers 3 to 5. Items 1 and 2
    // need none and 6 to 8 are still locked.
    const bool earned = id >= 3 && id <= 5;
    EXPECT_EQ(marker(picture(d, kBacks, id), "new"), earned) << id;
    EXPECT_EQ(marker(picture(d, kBackgrounds, id), "new"), earned) << id;
  }
  ASSERT_TRUE(choose(d, kBacks, 4));
  ASSERT_TRUE(choose(d, kBackgrounds, 5));
  ASSERT_TRUE(choose(d, kBacks, 2));  // free from the start: no flag
  // The flag is kept under the picture's file name, so a back and a background with the same
  // number do not share one.
  EXPECT_TRUE(store().getBoolForKey("preview_back_4.png", false));
  EXPECT_TRUE(store().getBoolForKey("preview_desk_5.png", false));
  EXPECT_FALSE(store().getBoolForKey("preview_back_2.png", false));
  // Earned but not chosen, so it stays new.
  EXPECT_FALSE(store().getBoolForKey("preview_back_3.png", false));
  // The badge goes when the page is built again.
  ASSERT_TRUE(tapIn("StyleDialog", "btn_close"));
  d = openStyles();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(marker(picture(d, kBacks, 4), "new"));
  EXPECT_FALSE(marker(picture(d, kBackgrounds, 5), "new"));
  EXPECT_TRUE(marker(picture(d, kBacks, 3), "new"));
  EXPECT_TRUE(marker(picture(d, kBackgrounds, 4), "new"));
}

TEST_F(StyleDialogTest, PhotosListInSlotOrderBetweenTheTablesAndTheAddItem) {
  // Written with slot 5 before slot 2, so the order in the list cannot come from the order of
  // writing.
  putPhoto(5);
  putPhoto(2);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  std::vector<int> tags;
  engine::ui::ListView* list = listOf(d, kBackgrounds);
  for (engine::ui::Widget* item : list->getItems()) tags.push_back(pictureOf(item)->getTag());
  // Eight built-in tables, two photos and the add item.
  ASSERT_EQ(tags.size(), 11u);
  EXPECT_EQ(std::vector<int>(tags.begin(), tags.begin() + 10), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 102, 105}));
  for (int i : {8, 9}) {
    engine::ui::Widget* item = list->getItem(i);
    EXPECT_EQ(item->getTag(), tags[static_cast<size_t>(i)]);
    engine::ui::ImageView* pic = pictureOf(item);
    // The slot is the tag less 100: tag 102 shows the file of slot 2.
    EXPECT_EQ(pic->getTextureFile(), slotPath(tags[static_cast<size_t>(i)] - 100));
    EXPECT_EQ(pic->getContentSize(), engine::Size(100, 140));  // stretched over the preview's size
    auto* del = engine::ui::childByName<engine::ui::Button>(pic, "delete");
    EXPECT_TRUE(del->isVisible());
    // The delete button carries the bare slot number, not the tag of its item.
    EXPECT_EQ(del->getTag(), tags[static_cast<size_t>(i)] - 100);
  }
  engine::ui::Widget* add = list->getItem(10);
  // The add item has a picture like the others, but hidden; its "add" child shows instead.
  EXPECT_FALSE(pictureOf(add)->isVisible());
  EXPECT_TRUE(add->getChildByName("add")->isVisible());
}

TEST_F(StyleDialogTest, AddAsksTheHostForTheFirstFreeSlotUntilAllTenAreTaken) {
  recordPhotoCalls();
  for (int n = 1; n <= 10; ++n) {
    // Leaves slot 7 as the one gap, so the first free slot is neither the first nor the last.
    if (n != 7) putPhoto(n, 8, 8);
  }
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  engine::ui::Widget* add = listOf(d, kBackgrounds)->getItems().back();
  reveal(d, kBackgrounds, add);
  ASSERT_TRUE(app().tap(add->getChildByName("add")));
  ASSERT_EQ(hostPhotoCalls, std::vector<std::string>{slotPath(7)});
  // Nothing is recorded until the host reports the photo written.
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", -1), -1);
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 1);
  EXPECT_EQ(lockTipText(), "");

  // Fills the last gap while the dialog stays open. The next tap must look at the slots again,
  // since the page was built while slot 7 was still free.
  putPhoto(7, 8, 8);
  ASSERT_TRUE(app().tap(add->getChildByName("add")));
  // Still the one call from before: with ten photos the host is not asked, and the tip explains
  // why.
  EXPECT_EQ(hostPhotoCalls.size(), 1u);
  EXPECT_EQ(lockTipText(), languageText(110));
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", -1), -1);
}

TEST_F(StyleDialogTest, ThePickedPhotoBecomesTheTableAndJoinsTheList) {
  recordPhotoCalls();
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  engine::ui::Widget* add = listOf(d, kBackgrounds)->getItems().back();
  reveal(d, kBackgrounds, add);
  ASSERT_TRUE(app().tap(add->getChildByName("add")));
  ASSERT_EQ(hostPhotoCalls.size(), 1u);
  // Plays the host's part: the file has to be there before its path is reported, as a path without
  // a file is ignored.
  putPhoto(1, 400, 300);

  host::ImageByPhoteComplete(hostPhotoCalls[0]);
  // 9 means a photo of the player's own, one past the eight built-in tables.
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 9);
  EXPECT_NE(table_->backImage->getTextureFile(), slotPath(1));  // loaded a moment later
  app().frames(1);
  EXPECT_EQ(table_->backImage->getTextureFile(), slotPath(1));
  EXPECT_FLOAT_EQ(table_->backImage->getContentSize().width, win().width);  // fitted to the width
  // The photo keeps its 400 x 300 proportions: at a width of 1280 it would be 960 high.
  EXPECT_FLOAT_EQ(table_->backImage->getContentSize().height, win().width * 300 / 400);
  engine::ui::ListView* list = listOf(d, kBackgrounds);
  // The open dialog has rebuilt its list: eight tables, the new photo and the add item.
  ASSERT_EQ(list->getItemCount(), 10u);
  EXPECT_EQ(list->getItem(8)->getTag(), 101);
  EXPECT_TRUE(marker(pictureOf(list->getItem(8)), "select"));
  // Scrolled to its right end, where the new photo and the add item are.
  const float right = list->getContentSize().width - list->getInnerContainerSize().width;
  // The container's x at the right end is the view's width less the content's, which is negative
  // when the row is wider than its view.
  EXPECT_FLOAT_EQ(list->getInnerContainerPosition().x, right);

  // A path that does not exist changes nothing, nor does the custom event for it.
  UserData::getInstance()->setDesktopBackStyle(3);
  host::ImageByPhoteComplete(slotPath(4));
  std::string missing = slotPath(4);
  engine::EventDispatcher::getInstance().dispatchCustomEvent("ImagePickerEvent", &missing);
  // Leaves time for a delayed load, so a late change would be noticed as well.
  app().frames(2);
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 3);
  // The custom event with an existing picture works like the host's call.
  std::string picked = slotPath(1);
  // The event carries a pointer to the string, which has to stay alive during the dispatch.
  engine::EventDispatcher::getInstance().dispatchCustomEvent("ImagePickerEvent", &picked);
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 9);
}

TEST_F(StyleDialogTest, RemovingThePhotoInUseTurnsTheTableToBackgroundOne) {
  putPhoto(2);
  putPhoto(5);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(choose(d, kBackgrounds, 105));
  EXPECT_EQ(table_->backTexture, slotPath(5));
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 9);
  // Style 9 alone does not say which photo is meant; the slot is kept beside it.
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", 0), 5);

  auto* del = engine::ui::childByName<engine::ui::Widget>(picture(d, kBackgrounds, 105), "delete");
  // The delete button lies inside the picture that choose() has just scrolled into view, so no
  // further scrolling is needed.
  ASSERT_TRUE(app().tap(del));
  RemoveDialog* confirm = dialog<RemoveDialog>("RemoveDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->getSlot(), 5);
  app().advance(0.35f);
  EXPECT_EQ(engine::ui::seekByName<engine::ui::Text>(confirm, "text")->getString(), languageText(100));
  // The mask takes every touch: the photo next to it cannot be chosen now.
  const engine::Vec2 other = harness::TestApp::centreOf(picture(d, kBackgrounds, 102));
  engine::Node* target = engine::EventDispatcher::getInstance().findTouchTarget(other);
  while (target != nullptr && target != confirm) target = target->getParent();
  EXPECT_EQ(target, confirm);  // the mask or the panel above it
  app().tap(other);
  // Had the tap gone through, slot 2 would be recorded here.
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", 0), 5);
  EXPECT_EQ(dialog("RemoveDialog"), confirm);
  // On this dialog btn_close confirms and btn_open cancels.
  ASSERT_TRUE(tapIn("RemoveDialog", "btn_close"));

  // Confirming deletes the file, takes the item from the open list and, as the photo was in use,
  // puts the table back to background 1, all before another frame runs.
  EXPECT_FALSE(std::filesystem::exists(slotPath(5)));
  EXPECT_TRUE(std::filesystem::exists(slotPath(2)));
  EXPECT_EQ(picture(d, kBackgrounds, 105), nullptr);
  EXPECT_NE(picture(d, kBackgrounds, 102), nullptr);
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 1);
  EXPECT_EQ(table_->backTexture, "desk/desk_1.jpg");
  EXPECT_EQ(table_->backImage->getTextureFile(), "desk/desk_1.jpg");
  app().advance(0.6f);
  EXPECT_EQ(dialog("RemoveDialog"), nullptr);

  // Removing a photo not in use leaves the table alone; cancelling keeps it.
  del = engine::ui::childByName<engine::ui::Widget>(picture(d, kBackgrounds, 102), "delete");
  reveal(d, kBackgrounds, del);
  ASSERT_TRUE(app().tap(del));
  app().advance(0.35f);
  ASSERT_TRUE(tapIn("RemoveDialog", "btn_open"));
  app().advance(0.6f);
  EXPECT_TRUE(std::filesystem::exists(slotPath(2)));
  // Calls the removal directly, without the question. Slot 2 is not the one in use, so the table
  // keeps its background.
  d->removeCustom(2);
  EXPECT_FALSE(std::filesystem::exists(slotPath(2)));
  EXPECT_EQ(table_->backTexture, "desk/desk_1.jpg");
}

// The style page does the deleting, so a confirmation that outlives the page has nothing to act
// through.
TEST_F(StyleDialogTest, ConfirmingAfterTheStylePageClosedDeletesNothing) {
  putPhoto(3);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  auto* del = engine::ui::childByName<engine::ui::Widget>(picture(d, kBackgrounds, 103), "delete");
  reveal(d, kBackgrounds, del);
  ASSERT_TRUE(app().tap(del));
  app().advance(0.35f);
  app().backKey();  // the style page goes first
  EXPECT_EQ(dialog("StyleDialog"), nullptr);
  ASSERT_NE(dialog("RemoveDialog"), nullptr);
  ASSERT_TRUE(tapIn("RemoveDialog", "btn_close"));
  // The photo is still on disk although the confirm button was tapped.
  EXPECT_TRUE(std::filesystem::exists(slotPath(3)));
}

TEST_F(StyleDialogTest, TurningTheWindowRebuildsThePagesAndTheConfirmation) {
  putPhoto(4);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  auto* del = engine::ui::childByName<engine::ui::Widget>(picture(d, kBackgrounds, 104), "delete");
  reveal(d, kBackgrounds, del);
  ASSERT_TRUE(app().tap(del));
  app().resize(720, 1280);
  // The turn replaces both dialogs, so they and their pictures are looked up afresh rather than
  // through d.
  auto* turned = dialog<StyleDialog>("StyleDialog");
  ASSERT_NE(turned, nullptr);
  EXPECT_NE(turned, d);
  EXPECT_EQ(turned->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_NE(picture(turned, kBackgrounds, 104), nullptr);
  auto* confirm = dialog<RemoveDialog>("RemoveDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->getOrientation(), SCREEN_PORTRAIT);
  // The new confirmation still asks about the photo that was picked before the turn.
  EXPECT_EQ(confirm->getSlot(), 4);
}

}  // namespace

namespace {

// Kept as a fixture of its own, as these tests need no prepared table or host calls.
class StyleDialogScrollTest : public styletest::StyleTest {};

TEST_F(StyleDialogScrollTest, WheelAndDragScrollTheRowTheyRunAlong) {
  // Six photos make 8 + 6 + 1 = 15 items, enough for the row to be wider than its view.
  for (int n = 1; n <= 6; ++n) putPhoto(n);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  engine::ui::ListView* outer = outerList(d);
  engine::ui::ListView* rows = listOf(d, kBackgrounds);
  // All three pages show: the pages themselves have nothing to scroll.
  ASSERT_FALSE(outer->canScroll());
  // Both conditions have to hold for the rest to mean anything: the row can move and the outer
  // list cannot.
  ASSERT_TRUE(rows->canScroll());
  rows->jumpToLeft();
  app().frames(1);
  const engine::Vec2 outerAt = outer->getInnerContainerPosition();

  // A plain turn over a row moves that row, as the pages cannot move.
  const float pixelsPerUnit = app().manager().getScale();
  app().scroll(harness::TestApp::centreOf(picture(d, kBackgrounds, 2)), 0, 40);
  // The wheel counts window pixels and the container moves in layout units: at a scale of 2, 40
  // pixels move it by 20. The minus sign is the row going left, towards its later items.
  EXPECT_FLOAT_EQ(rows->getInnerContainerPosition().x, -40 / pixelsPerUnit);
  EXPECT_EQ(outer->getInnerContainerPosition(), outerAt);
  EXPECT_EQ(listOf(d, kFaces)->getInnerContainerPosition().x, 0);
  // Back to the left end, so that the drag below starts from a known place.
  rows->jumpToLeft();
  app().frames(1);

  // Dragging left along the background row scrolls the row only and
  // chooses nothing; dragging up moves nothing.
  const engine::Vec2 from = harness::TestApp::centreOf(picture(d, kBackgrounds, 4));
  app().drag(from, from + engine::Vec2(-300, 0), 10);
  // Gives the row time to come to rest after the release before its position is read.
  app().advance(1.0f);
  EXPECT_LT(rows->getInnerContainerPosition().x, 0);
  EXPECT_EQ(outer->getInnerContainerPosition(), outerAt);
  // The drag began on picture 4; had it counted as a tap, the background would be 4 now.
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 1);
  const engine::Vec2 up = harness::TestApp::centreOf(picture(d, kBackgrounds, 3));
  app().drag(up, up + engine::Vec2(0, 120), 10);
  app().advance(1.0f);
  EXPECT_EQ(outer->getInnerContainerPosition(), outerAt);
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 1);
  // A tilt of the wheel moves the row as well.
  const float before = rows->getInnerContainerPosition().x;
  app().scroll(harness::TestApp::centreOf(picture(d, kBackgrounds, 5)), 40, 0);
  // The drag has left the row scrolled to the left, so there is room for it to move back to the
  // right.
  EXPECT_GT(rows->getInnerContainerPosition().x, before);
}

// The table's own half: the operations the style dialog and the host call.
class TableAppearanceTest : public styletest::StyleTest {
 public:
  // A portrait window, the other case for fitting a photo: here the height decides and not the
  // width.
  TableAppearanceTest() : StyleTest(720, 1280) {}
};

TEST_F(TableAppearanceTest, SameStyleRedrawsNothingAndAPhotoFitsThePortraitHeight) {
  std::vector<engine::Node*> pictures;
  // Remembers the picture node of each card. A redraw would put a new node in its place, so
  // unchanged pointers show that nothing was rebuilt.
  table_->forEachTableCard([&](Poker* c) { pictures.push_back(c->cardImage); });
  ASSERT_EQ(pictures.size(), 52u);
  table_->resetCardStyle(table_->cardStyle);
  size_t i = 0;
  // Relies on the cards being visited in the same order as in the first pass.
  table_->forEachTableCard([&](Poker* c) { EXPECT_EQ(c->cardImage, pictures[i++]); });
  table_->resetCardStyle(2);
  // A different style does reach all the cards, so the check above did not pass merely because the
  // call has no effect.
  table_->forEachTableCard([&](Poker* c) { EXPECT_EQ(c->faceStyle, 2); });

  putPhoto(6, 300, 400);
  table_->setBackTex(slotPath(6));
  EXPECT_EQ(table_->backTexture, slotPath(6));
  // The path is recorded at once, but the picture is loaded after a short delay, so the old one is
  // still showing.
  EXPECT_NE(table_->backImage->getTextureFile(), slotPath(6));
  app().frames(1);  // 1/60 s: past the 0.01 s delay
  EXPECT_EQ(table_->backImage->getTextureFile(), slotPath(6));
  EXPECT_FLOAT_EQ(table_->backImage->getContentSize().height, win().height);
  // At a height of 1280 the 300 x 400 photo becomes 960 wide, more than the window's 720, so no
  // strip at the sides stays bare.
  EXPECT_FLOAT_EQ(table_->backImage->getContentSize().width, win().height * 300 / 400);
  EXPECT_FLOAT_EQ(table_->backImage->getPosition().y, win().height / 2);

  table_->resetDesktopTexture("desk/desk_4.jpg");  // at once
  // No frame has run: a built-in table does not wait as a photo does.
  EXPECT_EQ(table_->backImage->getTextureFile(), "desk/desk_4.jpg");
}

}  // namespace
