#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "game/dialogs/Setting.h"
#include "game/dialogs/StatisticsDialog.h"
#include "game/dialogs/StyleDialogSupport.h"
#include "game/table/WindowShapes.h"

// The full pages over every window shape: every row and every control a
// page holds is in view at once, and the keyboard reaches only what shows.
namespace {

using windowshapes::kShapes;
using windowshapes::Shape;

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

constexpr float kTol = 0.5f;

::testing::AssertionResult inside(const engine::Rect& r, const engine::Rect& outer) {
  if (r.getMinX() >= outer.getMinX() - kTol && r.getMinY() >= outer.getMinY() - kTol &&
      r.getMaxX() <= outer.getMaxX() + kTol && r.getMaxY() <= outer.getMaxY() + kTol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "[" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
                                       << r.size.height << "] is not inside [" << outer.origin.x << ", "
                                       << outer.origin.y << ", " << outer.size.width << ", " << outer.size.height
                                       << "]";
}

class PageFitTest : public styletest::StyleTest {
 protected:
  engine::Rect window() { return engine::Rect(0, 0, win().width, win().height); }
  void resize(const Shape& shape) {
    app().resize(shape.width, shape.height);
    app().advance(0.4f);  // a page rebuilt for the other orientation slides in again
  }
  bool openFromMenu(const char* button, const char* name) {
    if (dialog(name) != nullptr) return true;
    if (!app().tap(menuButton(button))) return false;
    app().advance(0.4f);
    return dialog(name) != nullptr;
  }
  engine::ui::ListView* listIn(const char* dialogName) {
    return dynamic_cast<engine::ui::ListView*>(under(dialogName, "list"));
  }

  // A page with a framed list of rows and buttons at its foot: the list
  // lies in the window under the head, every row whole inside it, and the
  // buttons below the list's frame, inside the window.
  void expectRowsAndButtonsInView(const char* dialogName, size_t rows, std::vector<const char*> buttons) {
    engine::ui::ListView* list = listIn(dialogName);
    ASSERT_NE(list, nullptr);
    const engine::Rect view = worldBox(list);
    EXPECT_TRUE(inside(view, window()));
    const engine::Rect head = worldBox(under(dialogName, "head"));
    EXPECT_LE(view.getMaxY(), head.getMinY() + kTol);
    ASSERT_EQ(list->getItemCount(), rows);
    for (engine::ui::Widget* row : list->getItems()) EXPECT_TRUE(inside(worldBox(row), view));
    const engine::Rect frame = worldBox(under(dialogName, "list_back"));
    for (const char* name : buttons) {
      SCOPED_TRACE(name);
      engine::Node* button = under(dialogName, name);
      ASSERT_NE(button, nullptr);
      const engine::Rect box = worldBox(button);
      EXPECT_TRUE(inside(box, window()));
      EXPECT_LE(box.getMaxY(), frame.getMinY() + kTol) << "the button runs into the list";
    }
    EXPECT_TRUE(inside(worldBox(under(dialogName, "btn_close")), window()));
  }

  // Presses Tab round the whole ring of the topmost dialog and returns
  // what it stopped on, each once.
  std::vector<engine::ui::Widget*> tabRing(DialogFrame* d) {
    std::vector<engine::ui::Widget*> seen;
    const size_t n = d->focusables().size();
    for (size_t i = 0; i < n; ++i) {
      app().key(engine::KeyCode::Tab);
      if (d->getFocused() != nullptr) seen.push_back(d->getFocused());
    }
    return seen;
  }
};

TEST_F(PageFitTest, SettingsShowEveryRowAndTheStatisticsButtonInEveryShape) {
  ASSERT_TRUE(openFromMenu("seting", "Setting"));
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    resize(shape);
    ASSERT_NE(dialog("Setting"), nullptr);
    expectRowsAndButtonsInView("Setting", 7, {"btn_count"});
    // The switches and the three orientation boxes with their words.
    auto* page = dialog<Setting>("Setting");
    const engine::Rect view = worldBox(listIn("Setting"));
    for (engine::ui::Widget* row : listIn("Setting")->getItems()) {
      if (engine::Node* op = row->getChildByName("op")) {
        EXPECT_TRUE(inside(worldBox(op), view));
      }
    }
    for (engine::ui::CheckBox* box : {page->getCheckAuto(), page->getCheckPort(), page->getCheckLand()}) {
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(inside(worldBox(box), view));
      EXPECT_TRUE(inside(worldBox(box->getChildByName("Label")), view));
    }
  }
}

TEST_F(PageFitTest, StatisticsShowEveryRowAndBothButtonsInEveryShape) {
  ASSERT_TRUE(openFromMenu("seting", "Setting"));
  ASSERT_TRUE(tapIn("Setting", "btn_count"));
  app().advance(0.4f);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    resize(shape);
    ASSERT_NE(dialog("StatisticsDialog"), nullptr);
    expectRowsAndButtonsInView("StatisticsDialog", 9, {"btn_reset", "btn_ok"});
  }
}

TEST_F(PageFitTest, ThemesShowAllThreePagesAndTheListFillsThePage) {
  ASSERT_TRUE(openFromMenu("theme", "StyleDialog"));
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    resize(shape);
    auto* d = dialog<StyleDialog>("StyleDialog");
    ASSERT_NE(d, nullptr);
    engine::ui::ListView* outer = outerList(d);
    const engine::Rect view = worldBox(outer);
    EXPECT_TRUE(inside(view, window()));
    // From just below the head to just above the window's bottom edge.
    const engine::Rect head = worldBox(under("StyleDialog", "head"));
    EXPECT_NEAR(view.getMaxY(), head.getMinY() - StyleDialog::LIST_HEAD_GAP, kTol);
    EXPECT_NEAR(view.getMinY(), StyleDialog::LIST_BOTTOM, kTol);
    EXPECT_FALSE(outer->canScroll());
    for (styletest::Page p : {styletest::kFaces, styletest::kBacks, styletest::kBackgrounds}) {
      engine::ui::Widget* pg = page(d, p);
      EXPECT_TRUE(inside(worldBox(pg), view)) << "page " << p;
      EXPECT_TRUE(inside(worldBox(pg->getChildByName("Label")), worldBox(pg)));
      EXPECT_TRUE(inside(worldBox(listOf(d, p)), worldBox(pg)));
      if (p != styletest::kFaces) {
        EXPECT_TRUE(inside(worldBox(pg->getChildByName("right")), worldBox(pg)));
      }
    }
  }
}

TEST_F(PageFitTest, TabStopsOnlyOnControlsInView) {
  // Three photos make the backgrounds' row longer than its view.
  putPhoto(1);
  putPhoto(2);
  putPhoto(3);
  for (const Shape& shape : {kShapes[1], kShapes[6], kShapes[10]}) {
    SCOPED_TRACE(shape.name);
    resize(shape);
    ASSERT_TRUE(openFromMenu("seting", "Setting"));
    auto* settings = dialog("Setting");
    const std::vector<engine::ui::Widget*> stops = tabRing(settings);
    // The close button, six switches, three boxes and the statistics button.
    EXPECT_EQ(std::set<engine::ui::Widget*>(stops.begin(), stops.end()).size(), 11u);
    const engine::Rect rows = worldBox(listIn("Setting"));
    for (engine::ui::Widget* w : stops) {
      EXPECT_TRUE(inside(worldBox(w), window())) << w->getName();
      bool inList = false;
      for (engine::Node* n = w; n != nullptr; n = n->getParent()) inList = inList || n == listIn("Setting");
      if (inList) {
        EXPECT_TRUE(inside(worldBox(w), rows)) << w->getName() << " is out of the list's view";
      }
    }
    app().backKey();

    ASSERT_TRUE(openFromMenu("theme", "StyleDialog"));
    auto* d = dialog<StyleDialog>("StyleDialog");
    const std::vector<engine::ui::Widget*> ring = tabRing(d);
    auto within = [](const engine::Node* node, const engine::Node* ancestor) {
      for (; node != nullptr; node = node->getParent()) {
        if (node == ancestor) return true;
      }
      return false;
    };
    size_t rowStops = 0;
    for (styletest::Page p : {styletest::kFaces, styletest::kBacks, styletest::kBackgrounds}) {
      engine::ui::ListView* row = listOf(d, p);
      const engine::Rect view = worldBox(row);
      for (engine::ui::Widget* item : row->getItems()) {
        const bool shown = inside(worldBox(item), view);
        for (engine::ui::Widget* w : ring) {
          if (!within(w, item)) continue;
          ++rowStops;
          EXPECT_TRUE(shown) << "a stop in an item out of its row's view (page " << p << ")";
        }
      }
    }
    EXPECT_GT(rowStops, 0u);
    // A dimmed arrow is no stop.
    for (engine::ui::Widget* w : ring) {
      if (w->getName() == "left" || w->getName() == "right") {
        EXPECT_TRUE(w->isEnabled());
      }
    }
    app().backKey();
  }
}

TEST_F(PageFitTest, AnOptionsWordChoosesItAsItsBoxDoes) {
  ASSERT_TRUE(openFromMenu("seting", "Setting"));
  auto* page = dialog<Setting>("Setting");
  ASSERT_NE(page->getCheckLand(), nullptr);
  app().sounds().clearRecord();
  engine::Node* word = page->getCheckLand()->getChildByName("Label");
  ASSERT_NE(word, nullptr);
  // The word's far end, clear of the box itself.
  const engine::Rect box = worldBox(word);
  ASSERT_GT(box.getMinX(), worldBox(page->getCheckLand()).getMaxX());
  app().tap(engine::Vec2(box.getMaxX() - 4, box.getMidY()));
  page = dialog<Setting>("Setting");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->getCheckLand()->isSelected());
  EXPECT_FALSE(page->getCheckAuto()->isSelected());
  EXPECT_EQ(UserData::getInstance()->orientationType, SCREEN_LANDSCAPE);
  EXPECT_EQ(clicks(), 1u);
  // The chosen word again leaves it chosen.
  app().tap(engine::Vec2(box.getMaxX() - 4, box.getMidY()));
  EXPECT_TRUE(page->getCheckLand()->isSelected());
  EXPECT_EQ(clicks(), 1u);
  // Beside the word is no box's.
  app().tap(engine::Vec2(box.getMaxX() + 30, box.getMidY()));
  EXPECT_TRUE(page->getCheckLand()->isSelected());
  EXPECT_EQ(UserData::getInstance()->orientationType, SCREEN_LANDSCAPE);
}

// The arrows beside a row of styles page it, one view at a time, and dim at
// the row's ends.
class ThemeArrowTest : public styletest::StyleTest {
 protected:
  ThemeArrowTest() : StyleTest(720, 1280) {}
  engine::ui::Widget* arrow(StyleDialog* d, styletest::Page p, const char* name) {
    return engine::ui::childByName<engine::ui::Widget>(page(d, p), name);
  }
  static bool dimmed(engine::ui::Widget* a) {
    return !a->isEnabled() && a->getOpacity() == StyleDialog::DIMMED_ARROW_OPACITY;
  }
  static bool live(engine::ui::Widget* a) { return a->isEnabled() && a->getOpacity() == 255; }
  // Indices of the row's items wholly in view.
  static std::vector<int> shown(engine::ui::ListView* row) {
    std::vector<int> out;
    const engine::Rect view = worldBox(row);
    for (int i = 0; i < static_cast<int>(row->getItemCount()); ++i) {
      if (inside(worldBox(row->getItem(i)), view)) out.push_back(i);
    }
    return out;
  }
};

TEST_F(ThemeArrowTest, ArrowsPageTheirRowAndDimAtItsEnds) {
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  engine::ui::ListView* row = listOf(d, styletest::kBacks);
  engine::ui::Widget* left = arrow(d, styletest::kBacks, "left");
  engine::ui::Widget* right = arrow(d, styletest::kBacks, "right");
  ASSERT_TRUE(row->canScroll());
  EXPECT_TRUE(dimmed(left));
  EXPECT_TRUE(live(right));
  const std::vector<int> first = shown(row);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), 0);

  // Right: the first item that was not wholly shown leads the next view.
  app().sounds().clearRecord();
  ASSERT_TRUE(app().tap(right));
  app().advance(0.4f);
  EXPECT_EQ(clicks(), 1u);
  std::vector<int> next = shown(row);
  ASSERT_FALSE(next.empty());
  EXPECT_TRUE(next.front() == first.back() + 1 || !row->canScrollOn()) << next.front();
  EXPECT_TRUE(live(left));
  // On to the end, where the right arrow dims and takes no more.
  for (int i = 0; i < 10 && row->canScrollOn(); ++i) {
    app().tap(right);
    app().advance(0.4f);
  }
  EXPECT_FALSE(row->canScrollOn());
  EXPECT_TRUE(dimmed(right));
  EXPECT_EQ(shown(row).back(), static_cast<int>(row->getItemCount()) - 1);
  const engine::Vec2 end = row->getInnerContainerPosition();
  app().sounds().clearRecord();
  app().tap(harness::TestApp::centreOf(right));
  app().advance(0.4f);
  EXPECT_EQ(row->getInnerContainerPosition(), end);
  EXPECT_EQ(clicks(), 0u);
  EXPECT_EQ(UserData::getInstance()->cardBackStyle, 1) << "nothing under the dimmed arrow was chosen";

  // Left pages back to the start the same way, and the other row stayed.
  for (int i = 0; i < 10 && row->canScrollBack(); ++i) {
    app().tap(left);
    app().advance(0.4f);
  }
  EXPECT_EQ(shown(row).front(), 0);
  EXPECT_TRUE(dimmed(left));
  EXPECT_TRUE(live(right));
  EXPECT_EQ(listOf(d, styletest::kBackgrounds)->getInnerContainerPosition().x, 0);

  // A drag to the end dims the arrows as the arrows' own paging does.
  const engine::Vec2 from = harness::TestApp::centreOf(row->getItem(2));
  app().drag(from, from + engine::Vec2(-2000, 0), 10);
  app().advance(1.0f);
  EXPECT_FALSE(row->canScrollOn());
  EXPECT_TRUE(dimmed(right));
  EXPECT_TRUE(live(left));
}

TEST_F(ThemeArrowTest, ARowThatFitsDimsBothArrows) {
  app().resize(1280, 720);
  app().advance(0.1f);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  for (styletest::Page p : {styletest::kBacks, styletest::kBackgrounds}) {
    ASSERT_FALSE(listOf(d, p)->canScroll()) << p;
    EXPECT_TRUE(dimmed(arrow(d, p, "left")));
    EXPECT_TRUE(dimmed(arrow(d, p, "right")));
  }
  // Photos lengthen the backgrounds' row past its view: its right arrow lights.
  for (int n = 1; n <= 6; ++n) putPhoto(n);
  d->initBackStyle();
  app().advance(0.1f);
  ASSERT_TRUE(listOf(d, styletest::kBackgrounds)->canScroll());
  // The rebuilt row was jumped to its right end, where the new photo is.
  EXPECT_TRUE(live(arrow(d, styletest::kBackgrounds, "left")));
  EXPECT_TRUE(dimmed(arrow(d, styletest::kBackgrounds, "right")));
}

TEST_F(ThemeArrowTest, TheKeyboardPagesARowAndItsFrameLeavesAnArrowThatDims) {
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  engine::ui::ListView* row = listOf(d, styletest::kBacks);
  engine::ui::Widget* right = arrow(d, styletest::kBacks, "right");
  // Tab round to the backs' right arrow.
  const size_t ring = d->focusables().size();
  for (size_t i = 0; i < ring && d->getFocused() != right; ++i) app().key(engine::KeyCode::Tab);
  ASSERT_EQ(d->getFocused(), right);
  engine::Node* frame = nullptr;
  for (engine::Node* child : d->getChildren()) {
    if (child->getLocalZOrder() == DialogFrame::FOCUS_Z) frame = child;
  }
  ASSERT_NE(frame, nullptr);
  // Enter pages the row as a tap would, until the arrow dims: then it is no
  // stop, and its frame goes with it.
  for (int i = 0; i < 10 && row->canScrollOn(); ++i) {
    app().key(engine::KeyCode::Enter);
    app().advance(0.4f);
  }
  ASSERT_FALSE(row->canScrollOn());
  EXPECT_TRUE(dimmed(right));
  EXPECT_EQ(d->getFocused(), nullptr);
  EXPECT_FALSE(frame->isVisible());
  // Tab goes on from there, to the left arrow, now live.
  app().key(engine::KeyCode::Tab);
  EXPECT_EQ(d->getFocused(), arrow(d, styletest::kBacks, "left"));
  EXPECT_TRUE(frame->isVisible());

  // A focused item moves with its row, and its frame with it; scrolled out
  // of view it is no stop, and the frame goes.
  row->jumpToLeft();
  app().frames(1);
  engine::ui::Widget* second = pictureOf(row->getItem(1));
  for (size_t i = 0; i < 2 * ring && d->getFocused() != second; ++i) app().key(engine::KeyCode::Tab);
  ASSERT_EQ(d->getFocused(), second);
  row->scrollBy(-30, 0);
  app().frames(1);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_NEAR(worldBox(frame).getMidX(), worldBox(second).getMidX(), 0.5f);
  row->jumpToRight();
  app().frames(1);
  EXPECT_EQ(d->getFocused(), nullptr);
  EXPECT_FALSE(frame->isVisible());
}

}  // namespace
