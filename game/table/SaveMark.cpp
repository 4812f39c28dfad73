#include "game/table/SaveMark.h"

#include <algorithm>
#include <string>

#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/table/GameScene.h"

SaveMark::~SaveMark() {
  if (storeWatch_) {
    storeWatch_->alive = false;
    storeWatch_->mark = nullptr;
  }
}

void SaveMark::watchStore() {
  storeWatch_ = std::make_shared<StoreWatch>();
  storeWatch_->mark = this;
  engine::SettingsStore::getInstance().setUnsavedListener([watch = storeWatch_] {
    if (!watch->alive.load()) return;
    engine::TaskPool::getInstance().enqueue({}, [watch] {
      if (watch->mark != nullptr) watch->mark->updataSaveMark();
    });
  });
}

void SaveMark::updataSaveMark() {
  const bool unsaved = engine::SettingsStore::getInstance().hasUnsavedChanges();
  if (mark != nullptr) mark->setVisible(unsaved);
  if (!unsaved) {
    table_.unschedule(kSaveRetryKey);
  } else if (!table_.isScheduled(kSaveRetryKey)) {
    table_.schedule([this](float dt) { saveRetryTick(dt); }, SAVE_RETRY_INTERVAL, kSaveRetryKey);
  }
}

void SaveMark::saveRetryTick(float) {
  // Behind the saves already queued, so the retry never jumps them; one at a
  // time, so a busy writer does not gather a pile of them.
  if (saveRetryQueued_ || !storeWatch_) return;
  saveRetryQueued_ = true;
  engine::TaskPool::getInstance().enqueue([] { engine::SettingsStore::getInstance().retryPending(); },
                                          [watch = storeWatch_] {
                                            if (watch->mark == nullptr) return;
                                            watch->mark->saveRetryQueued_ = false;
                                            watch->mark->updataSaveMark();
                                          });
}

void SaveMark::placeSaveMark() {
  if (mark == nullptr) {
    const std::string font = table_.timeText != nullptr ? table_.timeText->getFontName() : std::string();
    engine::ui::Layout* box = engine::ui::Layout::create();
    engine::ui::Text* words = engine::ui::Text::create(languageText(textid::NOT_SAVED), font, SAVE_MARK_FONT_SIZE);
    if (box == nullptr || words == nullptr) return;
    box->setName(kSaveMarkName);
    box->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
    box->setBackGroundColor(engine::Color3B::black());
    box->setBackGroundColorOpacity(SAVE_MARK_OPACITY);
    words->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    box->addChild(words);
    // Added once, before any card takes flight over this corner: a flying
    // or dragged card passes above it.
    table_.addChild(box);
    box->setVisible(false);
    mark = box;
    text = words;
  }
  const engine::Size words = text->getContentSize();

  // What the player sees of the bar at rest (its picture stands a little out
  // of the menu's own box), in the window, as menuBarTop takes its top.
  engine::Node* menu = table_.menuNode();
  float barLeft = 0.0f;
  float barBottom = GameScene::MENU_REST_Y;
  if (menu != nullptr) {
    const engine::Size box = menu->getContentSize();
    float left = box.width;
    float bottom = 0.0f;
    for (engine::Node* child : menu->getChildren()) {
      if (!child->isVisible() || child == table_.appwall.appwallButton) continue;
      left = std::min(left, child->getBoundingBox().getMinX());
      bottom = std::min(bottom, child->getBoundingBox().getMinY());
    }
    const float restY = engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false)
                            ? table_.bannerHeight
                            : GameScene::MENU_REST_Y;
    const engine::Vec2 anchor = menu->getAnchorPoint();
    const engine::Vec2 corner(menu->getPositionX() - anchor.x * box.width + left,
                              restY - anchor.y * box.height + bottom);
    engine::Node* parent = menu->getParent();
    const engine::Vec2 world = parent != nullptr ? parent->convertToWorldSpace(corner) : corner;
    barLeft = world.x;
    barBottom = world.y;
  }
  const float barTop = menu != nullptr ? table_.menuBarTop() : barBottom;
  const engine::Size roomy(words.width + 2 * SAVE_MARK_PADDING, words.height + SAVE_MARK_PADDING);
  engine::Size size = roomy;
  float scale = 1.0f;
  engine::Vec2 at(SAVE_MARK_MARGIN, (barBottom + barTop - roomy.height) / 2);
  if (menu != nullptr && barLeft < roomy.width + 2 * SAVE_MARK_MARGIN) {
    // The bar spans the window: the strip under it is the one place no
    // card rests, so the mark fills its height, a unit clear of each edge.
    size = engine::Size(words.width + SAVE_MARK_PADDING, words.height);
    scale = std::clamp((barBottom - 2.0f) / size.height, 0.5f, 1.0f);
    at = engine::Vec2(SAVE_MARK_MARGIN / 2, (barBottom - scale * size.height) / 2);
  }
  // Otherwise beside the bar, on its middle line: no card rests below the
  // bar's top.
  mark->setContentSize(size);
  text->setPosition(engine::Vec2(size.width / 2, size.height / 2));
  mark->setScale(scale);
  mark->setPosition(at);
}
