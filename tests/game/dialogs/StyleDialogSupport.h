/*
 * Gives tests the running program with its style dialog: it opens the dialog from the menu bar,
 * finds items by page and tag, scrolls them into view, taps them, and restarts the program on the
 * same saved data. The dialog is an outer list of three pages, each with a list of its own, whose
 * items hold a picture named "back" that carries the tag and the markers. Lookups hand back null
 * when something is absent, and choose() chains them: find the picture, reveal it, tap it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/Image.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/GameSingletons.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/StyleDialog.h"
#include "support/TempDir.h"

namespace styletest {

// The values are also the pages' positions in the outer list; reveal() passes them on as indexes,
// so they must follow the order on screen.
enum Page { kFaces = 0, kBacks = 1, kBackgrounds = 2 };

// The program with its style dialog: open it from the menu bar, find and
// reveal items, restart on the same data directory.
class StyleTest : public dialogtest::DialogTest {
 protected:
  using DialogTest::DialogTest;

  engine::Node* menuButton(const char* name) {
    engine::Node* menu = table_->menuRoot != nullptr ? table_->menuRoot->getChildByName("menu") : nullptr;
    return menu != nullptr ? menu->getChildByName(name) : nullptr;
  }
  StyleDialog* openStyles() {
    if (!app().tap(menuButton("theme"))) return nullptr;
    app().advance(0.35f);  // the page has slid in
    return dialog<StyleDialog>("StyleDialog");
  }
  static engine::ui::Widget* page(StyleDialog* d, Page p) {
    switch (p) {
      case kFaces:
        return d->getFacePage();
      case kBacks:
        return d->getBackPage();
      case kBackgrounds:
        return d->getBackgroundPage();
    }
    // Reached just for a value outside the enum.
    return nullptr;
  }
  static engine::ui::ListView* outerList(StyleDialog* d) {
    return engine::ui::childByName<engine::ui::ListView>(
        engine::ui::childByName<engine::ui::Widget>(d->getLayoutRoot(), "back"), "list");
  }
  static engine::ui::ListView* listOf(StyleDialog* d, Page p) { return StyleDialog::pageList(page(d, p)); }
  static engine::ui::ImageView* pictureOf(engine::ui::Widget* item) {
    return engine::ui::childByName<engine::ui::ImageView>(item, "back");
  }
  // The picture tagged `tag` on a page, or null.
  static engine::ui::ImageView* picture(StyleDialog* d, Page p, int tag) {
    engine::ui::ListView* list = listOf(d, p);
    if (list == nullptr) return nullptr;
    for (engine::ui::Widget* item : list->getItems()) {
      engine::ui::ImageView* pic = pictureOf(item);
      if (pic != nullptr && pic->getTag() == tag) return pic;
    }
    return nullptr;
  }
  // An absent picture or marker counts as not shown, the same as a hidden one.
  static bool marker(engine::Node* pic, const char* name) {
    engine::Node* m = pic != nullptr ? pic->getChildByName(name) : nullptr;
    return m != nullptr && m->isVisible();
  }
  // Scrolls both lists so the item holding `node` is in view.
  void reveal(StyleDialog* d, Page p, engine::Node* node) {
    engine::ui::ListView* list = listOf(d, p);
    ASSERT_NE(list, nullptr);
    // Climbs from the node to the ancestor that is itself an item of the list, where getIndex
    // stops being negative. This lets a caller pass a delete button deep inside an item as well as
    // the item itself.
    engine::Node* item = node;
    while (item != nullptr && list->getIndex(dynamic_cast<engine::ui::Widget*>(item)) < 0) item = item->getParent();
    ASSERT_NE(item, nullptr);
    const engine::Vec2 mid(0.5f, 0.5f);
    // Both jumps are needed: the outer one brings the page into view, the inner one centres the
    // item in its row.
    outerList(d)->jumpToItem(static_cast<int>(p), mid, mid);
    list->jumpToItem(list->getIndex(dynamic_cast<engine::ui::Widget*>(item)), mid, mid);
  }
  bool choose(StyleDialog* d, Page p, int tag) {
    engine::ui::ImageView* pic = picture(d, p, tag);
    // Not an ASSERT, since those return without a value and this method returns a bool.
    EXPECT_NE(pic, nullptr) << "no item tagged " << tag << " on page " << p;
    if (pic == nullptr) return false;
    reveal(d, p, pic);
    return app().tap(pic);
  }
  // The text of the lock tip on screen, "" when none.
  std::string lockTipText() {
    std::string text;
    int tips = 0;
    for (engine::Node* child : scene()->getChildren()) {
      auto* label = engine::ui::childByName<engine::ui::Text>(child, "text");
      // The tip has no name to search for, so it is told by its shape: a child of the scene with
      // both a "text" and a "back" that is neither a dialog nor the table.
      if (label == nullptr || child->getChildByName("back") == nullptr || DialogFrame::isDialogName(child->getName()) ||
          child->getName() == "GameScene") {
        continue;
      }
      ++tips;
      text = label->getString();
    }
    // A new tip has to replace the old one, so two at once is a failure.
    EXPECT_LE(tips, 1);
    return text;
  }
  std::string slotPath(int n) const { return StyleDialog::customBackPath(n); }
  // A small JPEG photo in slot n.
  void putPhoto(int n, int w = 64, int h = 48) {
    // Four bytes a pixel, all of one value, which differs from slot to slot: slot 2 gives 80,
    // while slot 7 gives 280 and wraps to 24.
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), static_cast<uint8_t>(40 * n));
    ASSERT_TRUE(engine::Image::saveJpeg(slotPath(n), w, h, rgba));
  }

  // The program quits and starts again on the same data directory, with
  // the asset set in `assetDir`.
  void restart(const std::string& assetDir = FREECELL_SOURCE_DIR "/assets") {
    // Queued work must finish before the files are copied, or the copy could miss the last save.
    engine::TaskPool::getInstance().drain();
    app_->manager().end();
    // The new app has a writable path of its own, so the files that must survive travel through a
    // temporary directory.
    const std::string carry = harness::makeTempDir("fc-style-restart");
    ASSERT_FALSE(carry.empty());
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(app_->writablePath())) {
      const std::string name = entry.path().filename().string();
      // Matches by prefix, so files the database keeps beside it under a longer name come along
      // too.
      if (name.rfind("settings.sqlite", 0) == 0 || name.rfind("custom_back_", 0) == 0) {
        fs::copy_file(entry.path(), fs::path(carry) / name);
      }
    }
    table_ = nullptr;
    app_.reset();
    // Done after the old app has gone and before the new one exists, so that what the tests read
    // next comes from disk and not from memory.
    harness::resetGameSingletons();
    harness::TestApp::Options options;
    options.width = width_;
    options.height = height_;
    // Holds the launch back until the saved files are in place, as the program reads them while
    // starting.
    options.launch = false;
    options.assetDir = assetDir;
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
    for (const auto& entry : fs::directory_iterator(carry)) {
      fs::copy_file(entry.path(), fs::path(app_->writablePath()) / entry.path().filename());
    }
    fs::remove_all(carry);
    ASSERT_TRUE(app_->launch());
    // Runs past the start-up, until the table is on the scene.
    app_->advance(3.7f);
    table_ = app_->findAs<GameScene>("GameScene");
    ASSERT_NE(table_, nullptr);
    app_->advance(2.5f);
  }
};

}  // namespace styletest
