#include "game/table/FloatingTips.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/dialogs/DialogFrame.h"
#include "game/table/GameScene.h"

namespace {

constexpr float kTipsFadeTime = 0.2f;
// The message's backdrop: wider than its words by kPadding, and at least
// kLinePadding higher than wrapped words.
constexpr float kPadding = 100.0f;
constexpr float kLinePadding = 24.0f;
constexpr float kRise = 50.0f;
constexpr float kTipsRiseTime = 0.5f;
// The steps in which a message looks for a free place away from the centre.
constexpr float kPlaceStep = 4.0f;

bool overlaps(const engine::Rect& a, const engine::Rect& b) {
  return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
         b.getMinY() < a.getMaxY();
}

// Messages stand this far off what they keep clear of.
constexpr float kClearance = 8.0f;

engine::Rect grown(const engine::Rect& r) {
  return engine::Rect(r.getMinX() - kClearance, r.getMinY() - kClearance, r.size.width + 2 * kClearance,
                      r.size.height + 2 * kClearance);
}

// What a message keeps clear of: first choice, the open dialogs' panels
// and words; failing that, their words alone.
struct KeepClear {
  std::vector<engine::Rect> panels;
  std::vector<engine::Rect> texts;
};

KeepClear openDialogs() {
  KeepClear out;
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return out;
  for (engine::Node* child : scene->getChildren()) {
    auto* dialog = dynamic_cast<DialogFrame*>(child);
    if (dialog == nullptr || !dialog->isVisible() || !DialogFrame::isDialogName(dialog->getName())) continue;
    const DialogFrame::Footprint f = dialog->footprintAtRest();
    for (const engine::Rect& r : f.texts) out.texts.push_back(grown(r));
    for (const engine::Rect& r : f.panels) out.panels.push_back(grown(r));
  }
  out.panels.insert(out.panels.end(), out.texts.begin(), out.texts.end());
  return out;
}

}  // namespace

void FloatingTips::wrap(engine::Node* tips, float windowWidth, float lineHeight) {
  auto* label = engine::ui::childByName<engine::ui::Text>(tips, "text");
  auto* back = engine::ui::childByName<engine::ui::Widget>(tips, "back");
  if (label == nullptr) return;
  const float room = std::max(kPadding, windowWidth - 2 * TIPS_MARGIN - kPadding);
  label->setTextAreaSize(engine::Size());
  if (label->getContentSize().width > room) label->setTextAreaSize(engine::Size(room, 0));
  if (back == nullptr) return;
  const engine::Size words = label->getContentSize();
  const float height = std::max(lineHeight, words.height + kLinePadding);
  back->setContentSize(engine::Size(words.width + kPadding, height));
}

void FloatingTips::add(float duration, const std::string& text, const std::string& layout) {
  const std::string file = layout.empty() ? asset::LOCK_TIPS_LAYOUT : layout;
  engine::ui::Widget* tips = engine::ui::LayoutLoader::createNodeWithFile(file);
  if (tips == nullptr) return;  // the loader has logged the fault
  auto* label = engine::ui::childByName<engine::ui::Text>(tips, "text");
  if (label != nullptr) {
    label->setString(text);
    label->setTextHorizontalAlignment(engine::TextHAlign::Center);
  } else {
    engine::logWarning("GameScene: %s has no text \"text\", the tip shows no words", file.c_str());
  }
  auto* back = engine::ui::childByName<engine::ui::Widget>(tips, "back");
  if (back != nullptr) back->setTouchEnabled(false);
  // The running scene, so the message floats above any dialog too; a table
  // that is not on stage yet still shows it over itself.
  engine::Node* host = engine::SceneManager::getInstance().getRunningScene();
  if (host == nullptr) host = &table_;
  host->addChild(tips, TIPS_Z);
  nodes.push_back(tips);
  const engine::Size win = GameScene::winSize();
  tips->setPosition(win.width * 0.5f, win.height * 0.5f);
  places_[tips] = Place{win.height * 0.5f, back != nullptr ? back->getContentSize().height : 0.0f};
  place();
  tips->setCascadeOpacityEnabled(true);
  tips->setOpacity(0);
  tips->runAction(engine::Sequence::create(
      engine::FadeIn::create(kTipsFadeTime), engine::MoveBy::create(kTipsRiseTime, engine::Vec2(0, kRise)),
      engine::DelayTime::create(duration), engine::FadeOut::create(kTipsFadeTime),
      engine::CallFuncN::create([this](engine::Node* node) { table_.tipsMoveCallFun(node); })));
}

void FloatingTips::place() {
  const engine::Size win = GameScene::winSize();
  const KeepClear keepClear = openDialogs();
  for (engine::Node* tips : nodes) {
    Place& place = places_[tips];
    wrap(tips, win.width, place.lineHeight);
    auto* back = engine::ui::childByName<engine::ui::Widget>(tips, "back");
    const engine::Size size = back != nullptr ? back->getContentSize() : engine::Size();
    // What the message covers from its first place to the top of its rise.
    auto path = [&](float x, float y) {
      return engine::Rect(x - size.width / 2, y - size.height / 2, size.width, size.height + kRise);
    };
    auto fits = [&](float x, float y, const std::vector<engine::Rect>& clear) {
      const engine::Rect r = path(x, y);
      if (r.getMinX() < TIPS_MARGIN || r.getMaxX() > win.width - TIPS_MARGIN) return false;
      if (r.getMinY() < TIPS_MARGIN || r.getMaxY() > win.height - TIPS_MARGIN) return false;
      return std::none_of(clear.begin(), clear.end(), [&](const engine::Rect& t) { return overlaps(r, t); });
    };
    // The free place nearest the window's centre: in the middle column, or
    // beside what it keeps clear of (a wide window has room left and right
    // of a dialog). The centre itself when there is none.
    const engine::Vec2 centre(win.width / 2, win.height / 2);
    engine::Vec2 chosen = centre;
    for (const std::vector<engine::Rect>* clear : {&keepClear.panels, &keepClear.texts}) {
      std::vector<float> columns = {centre.x};
      for (const engine::Rect& r : *clear) {
        columns.push_back(r.getMinX() - size.width / 2);
        columns.push_back(r.getMaxX() + size.width / 2);
      }
      float best = -1;
      for (float x : columns) {
        for (float d = 0; d <= win.height / 2; d += kPlaceStep) {
          const bool below = fits(x, centre.y - d, *clear);
          if (!below && !fits(x, centre.y + d, *clear)) continue;
          const float y = below ? centre.y - d : centre.y + d;
          const float distance = engine::Vec2(x, y).distance(centre);
          if (best < 0 || distance < best) {
            best = distance;
            chosen = engine::Vec2(x, y);
          }
          break;
        }
      }
      if (best >= 0) break;
    }
    // A message part-way up its rise keeps the part it has risen.
    tips->setPosition(chosen.x, tips->getPositionY() + (chosen.y - place.baseY));
    place.baseY = chosen.y;
  }
}

void FloatingTips::finished(engine::Node* node) {
  if (node == nullptr) return;
  nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
  places_.erase(node);
  node->removeFromParent();
}

void FloatingTips::clear() {
  for (engine::Node* node : nodes) {
    node->stopAllActions();
    node->removeFromParent();
  }
  nodes.clear();
  places_.clear();
}
