/*
 * Runs the table's status bar, its clock, the score and step counters, the idle hints and the
 * combo badge. A change to a counter rewrites its label and then calls fitStatusBar, which
 * measures the labels and places them all anew. The clock is a scheduled callback to
 * updateSomething, which also saves the time and adds up the idle time before hints; clockRunning
 * says a game is being timed, clockPaused that a full page has suspended the callback. Labels may
 * be null when the layout lacks them, and the counters still advance.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/FontCache.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogFrame.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/StatusRow.h"

namespace {

constexpr float kComboSlideTime = 0.2f;
constexpr float kComboFadeTime = 0.1f;
constexpr float kComboShowTime = 2.0f;
constexpr float kComboRefreshSlideTime = 0.1f;
constexpr float kComboRefreshShowTime = 0.5f;
constexpr float kComboPulseTime = 0.1f;
constexpr float kComboPulseScale = 1.3f;
constexpr const char* kComboSmallFrame = "combo_5_points.png";
constexpr const char* kComboBigFrame = "combo_10_points.png";
constexpr const char* kComboLayout = "GameScene/combo.csb";
constexpr float kClockInterval = 1.0f;
constexpr float kAutoTipsInterval = 2.0f;

// The labels' slots along the bar, and which of them gives way first.
constexpr size_t kScoreSlot = 0;
constexpr size_t kTimeSlot = 1;
constexpr size_t kStepSlot = 2;
// The deal number and the solver's mark share this slot. It must stay the highest index, because
// fitStatusBar sizes its slot list as kDealSlot + 1.
constexpr size_t kDealSlot = 3;
constexpr int kDealDropRank = 2;
constexpr int kMarkDropRank = 1;

// Measures a text in the label's font without putting it into the label, so room can be worked out
// for strings that are not on show. The label's current scale is not part of the result.
float textWidth(const engine::ui::Text* label, const std::string& text) {
  return engine::FontCache::getInstance().getFont(label->getFontName()).measure(text, label->getFontSize()).width;
}

// Measures a fixed "0", so the height does not depend on the text the label holds.
float lineHeight(const engine::ui::Text* label) {
  return engine::FontCache::getInstance().getFont(label->getFontName()).measure("0", label->getFontSize()).height;
}

}  // namespace

// Pads minutes and seconds to two digits: 65 gives " 01:05" and 754 gives " 12:34". Hours are not
// split off, so 3600 gives " 60:00". The leading space parts the time from the word before it.
std::string TableForms::formatGameTime(uint64_t seconds) {
  const uint64_t minutes = seconds / 60;
  const uint64_t rest = seconds % 60;
  const std::string m = std::to_string(minutes);
  const std::string s = std::to_string(rest);
  if (minutes <= 9 && rest <= 9) return " 0" + m + ":0" + s;
  if (minutes <= 9) return " 0" + m + ":" + s;
  if (rest <= 9) return " " + m + ":0" + s;
  return " " + m + ":" + s;
}

void GameScene::initStatuBar() {
  if (headRoot == nullptr) return;
  addChild(headRoot);
  // The labels must be found first: setStatusLabels writes only through the pointers set here.
  findStatusLabels();
  setStatusLabels();
  placeHead();
}

void GameScene::findStatusLabels() {
  engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr;
  scoreText = engine::ui::childByName<engine::ui::Text>(head, "score");
  timeText = engine::ui::childByName<engine::ui::Text>(head, "time");
  stepText = engine::ui::childByName<engine::ui::Text>(head, "step");
  dealText = engine::ui::childByName<engine::ui::Text>(head, kDealLabelName);
  // Comes before updataDealLabel, because that call fits the bar and reads the solver's mark.
  solve.placeSolverMark();
  updataDealLabel();
}

void GameScene::setStatusLabels() {
  if (scoreText != nullptr) scoreText->setString(languageText(textid::SCORE) + " " + std::to_string(gameScore));
  // No space is added here, unlike the other two labels, since formatGameTime begins with one.
  if (timeText != nullptr) timeText->setString(languageText(textid::TIME) + formatGameTime(gameTime));
  if (stepText != nullptr) stepText->setString(languageText(textid::MOVES) + " " + std::to_string(gameSteps));
  fitStatusBar();
}

void GameScene::updataDealLabel() {
  if (dealText == nullptr) return;
  std::string text;
  // Deal number 0 means there is none to show: the text stays empty and fitStatusBar hides the
  // label. If the language text has no "%d", it is shown without the number.
  if (dealNumber != 0) {
    text = languageText(textid::DEAL_LABEL);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(dealNumber));
  }
  dealText->setString(text);
  fitStatusBar();
}

// Collects the labels in use, measures the room each needs, has statusrow::fit share out the bar,
// and applies the resulting position, scale and visibility. It reads the labels' current strings,
// so it must run after they are set.
void GameScene::fitStatusBar() {
  engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr;
  if (head == nullptr) return;
  struct Entry {
    engine::ui::Text* label;
    size_t slot;
    std::vector<std::string> room;  // the texts it keeps room for besides its own
    int dropRank;
  };
  // The deal label has to be added ahead of the mark, as they share a slot; in another order a
  // placement would go to the wrong label.
  std::vector<Entry> entries;
  if (scoreText != nullptr) {
    entries.push_back(
        {scoreText, kScoreSlot, {languageText(textid::SCORE) + " " + std::to_string(STATUS_ROOM_SCORE)}, 0});
  }
  if (timeText != nullptr) {
    entries.push_back({timeText, kTimeSlot, {languageText(textid::TIME) + formatGameTime(STATUS_ROOM_TIME)}, 0});
  }
  if (stepText != nullptr) {
    entries.push_back(
        {stepText, kStepSlot, {languageText(textid::MOVES) + " " + std::to_string(STATUS_ROOM_STEPS)}, 0});
  }
  // The number stays until the next deal; the mark keeps its room while
  // the solver works, so nothing shifts each time a search starts.
  const bool dealShown = dealText != nullptr && dealNumber != 0;
  if (dealShown) entries.push_back({dealText, kDealSlot, {}, kDealDropRank});
  engine::ui::Text* mark = solve.solverMark;
  const bool markKept = solve.markKept();
  if (markKept) {
    entries.push_back({mark,
                       kDealSlot,
                       {languageText(textid::SOLVER_WINNABLE), languageText(textid::SOLVER_LOST),
                        languageText(textid::SOLVER_UNKNOWN)},
                       kMarkDropRank});
  }
  // Labels left out of entries are hidden here, because the loop at the end touches only those
  // that have an entry.
  if (dealText != nullptr && !dealShown) dealText->setVisible(false);
  if (mark != nullptr && !markKept) mark->setVisible(false);

  const engine::Size size = head->getContentSize();
  statusrow::Bar bar;
  bar.width = size.width;
  // A row width of zero or less means no limit is set, and the row takes the whole bar. A larger
  // one is capped at the bar's width.
  bar.rowWidth = headRowWidth > 0 ? std::min(headRowWidth, size.width) : size.width;
  // The bar stands one unit over the window's top edge.
  bar.height = std::max(0.0f, size.height - 1);
  bar.lineY = scoreText != nullptr ? scoreText->getPositionY() : size.height / 2 + 1;
  std::vector<statusrow::Slot> slots(kDealSlot + 1);
  for (const Entry& e : entries) {
    const float shown = textWidth(e.label, e.label->getString());
    // The room is the widest of the current text and the reserved ones, so a label keeps its place
    // while its number grows within that room. The width actually shown is passed along as well.
    float width = shown;
    for (const std::string& text : e.room) width = std::max(width, textWidth(e.label, text));
    slots[e.slot].labels.push_back({width, lineHeight(e.label), e.dropRank, shown});
    // Remembered so that updateSomething can tell whether a new time still fits without laying out
    // the bar at each tick.
    if (e.label == timeText) timeSlotWidth = width;
  }
  const std::vector<statusrow::Placement> placed = statusrow::fit(slots, bar);

  // The placements come slot by slot, and the entries were made in that order.
  for (size_t i = 0; i < entries.size() && i < placed.size(); ++i) {
    engine::ui::Text* label = entries[i].label;
    const statusrow::Placement& p = placed[i];
    // Set only what changed: a frame repaints only what moved.
    const engine::Vec2 at(p.x, p.y);
    if (label->getAnchorPoint() != engine::Vec2(0.5f, 0.5f)) label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    if (label->getPosition() != at) label->setPosition(at);
    if (label->getScale() != p.scale) label->setScale(p.scale);
    // A label that was given a place still stays hidden while its text is empty.
    const bool visible = p.shown && !label->getString().empty();
    if (label->isVisible() != visible) label->setVisible(visible);
  }
}

void GameScene::stopAddTime() {
  if (!clockRunning) return;
  unschedule(kClockKey);
  clockRunning = false;
  clockPaused = false;
}

// Looks only at the direct children of the running scene. A page counts when it is running, has
// the full-page style and bears a dialog's name; other children fail the cast or one of these
// tests.
bool GameScene::fullPageOpen() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return false;
  for (engine::Node* child : scene->getChildren()) {
    const auto* page = dynamic_cast<const DialogFrame*>(child);
    if (page != nullptr && page->isRunning() && page->getStyle() == DialogFrame::Style::FullPage &&
        DialogFrame::isDialogName(page->getName())) {
      return true;
    }
  }
  return false;
}

// Acts only when the covered state differs from clockPaused, so repeated calls neither stop nor
// schedule the clock twice. After a pause a whole new interval begins.
void GameScene::fullPageChanged() {
  if (!clockRunning) return;
  const bool covered = fullPageOpen();
  if (covered && !clockPaused) {
    unschedule(kClockKey);
    clockPaused = true;
  } else if (!covered && clockPaused) {
    clockPaused = false;
    schedule([this](float dt) { updateSomething(dt); }, kClockInterval, kClockKey);
  }
}

// Clears the count of hints shown too, which lets hints that had come to rest start again after
// another idle spell.
void GameScene::resetIdelTime() {
  idleTime = 0.0f;
  autoTipsShown = 0;
  unschedule(kAutoTipsKey);
}

// Counts up to 1 give 10 points, 2 to 5 give 15, and 6 or more give 20.
int TableForms::comboPoints(int comboCount) {
  if (comboCount <= 1) return 10;
  return comboCount <= 5 ? 15 : 20;
}

// With a score of 100, a delta of -15 becomes 2^64 - 15, and the sum wraps round to 85.
void GameScene::addScore(int points) {
  // Unsigned arithmetic: a negative delta takes off exactly what it names.
  gameScore += static_cast<uint64_t>(static_cast<int64_t>(points));
  if (scoreText == nullptr) return;
  scoreText->setString(languageText(textid::SCORE) + " " + std::to_string(gameScore));
  fitStatusBar();
}

// Each call counts exactly one step; both arguments are ignored.
void GameScene::addStep(int /*n*/, bool /*flag*/) {
  ++gameSteps;
  if (stepText == nullptr) return;
  stepText->setString(languageText(textid::MOVES) + " " + std::to_string(gameSteps));
  fitStatusBar();
}

void GameScene::startAddTime() {
  if (clockRunning) return;
  clockRunning = true;
  // Under an open full page the clock starts out paused: clockRunning is already true, so
  // fullPageChanged schedules the callback once the page has gone.
  clockPaused = fullPageOpen();
  if (!clockPaused) schedule([this](float dt) { updateSomething(dt); }, kClockInterval, kClockKey);
  // A restored game under way comes back started: it was counted already.
  if (gameStarted) return;
  // Set before the solver check, so a game begun by the solver is not counted at a later start of
  // the clock either.
  gameStarted = true;
  // A game the solver plays from its deal is not the player's game.
  if (solve.autoSolving) return;
  UserData* user = UserData::getInstance();
  user->setGameTimes(user->gameTimes + 1);
}

void GameScene::updateSomething(float dt) {
  // The sum in single precision, the fraction dropped at every tick.
  gameTime = static_cast<uint64_t>(static_cast<float>(gameTime) + dt);
  if (timeText != nullptr) {
    timeText->setString(languageText(textid::TIME) + formatGameTime(gameTime));
    // The bar keeps room for the time: only a text wider than that room
    // moves the labels (each is centred in its own room).
    if (timeSlotWidth < 0 || textWidth(timeText, timeText->getString()) > timeSlotWidth) fitStatusBar();
  } else {
    fitStatusBar();
  }
  if (dt > 0) saveTime();  // built by the saved-game code
  // With hints switched off the idle time stands still, neither growing nor being reset.
  if (!UserData::getInstance()->tipsSwitch) return;
  // Hints at rest wait for the player; the idle time starts again from then.
  if (autoTipsShown >= AUTO_TIPS_BEFORE_REST) return;
  const float idle = idleTime + dt;
  if (idle >= IDLE_TIPS_TIME) {
    idleTime = 0.0f;
    schedule([this](float step) { startAutoTips(step); }, kAutoTipsInterval, kAutoTipsKey);
    // Called at once, so the first hint need not wait for the two-second interval to pass.
    startAutoTips(0.0f);
  } else {
    idleTime = idle;
  }
}

// The first combo builds the badge and slides it in. A further one arriving while the badge is up
// reuses the node, with new digits, a short pulse and a shorter stay.
void GameScene::addComboEffect(int count) {
  const engine::Size win = winSize();
  const engine::Vec2 middle(win.width * 0.5f, win.height * 0.5f);
  const std::string digits = std::to_string(count);

  if (comboNode == nullptr) {
    engine::ui::Widget* root = engine::ui::LayoutLoader::createNodeWithFile(kComboLayout);
    if (root == nullptr) return;  // the loader has logged the fault
    engine::Node* back = root->getChildByName("back");
    if (back == nullptr) {
      engine::logWarning("GameScene: %s has no node \"back\", no combo is shown", kComboLayout);
      return;
    }
    // Holds a reference across removeFromParent, which may drop the last one before addChild takes
    // the node up again.
    engine::RefPtr<engine::Node> keep(back);
    back->removeFromParent();
    comboNode = back;
    if (auto* atlas = engine::ui::childByName<engine::ui::TextAtlas>(back, "L_atlas")) atlas->setString(digits);
    if (auto* num = engine::ui::childByName<engine::ui::ImageView>(back, "num")) {
      // Counts below 5 take the small frame and 5 or more the big one; the refresh branch draws
      // the same line with count > 4.
      num->loadTexture(count < 5 ? kComboSmallFrame : kComboBigFrame, engine::ui::Widget::TextureResType::PLIST);
    }
    // Lets the children follow the badge's opacity, so the digits and the picture fade in with it.
    engine::ui::cascadeOpacity(back);
    // Starts half the badge's width past the window's right edge, level with the middle it slides
    // to.
    back->setPosition(win.width + back->getContentSize().width * 0.5f, middle.y);
    back->setOpacity(0);
    addChild(back);
    back->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(kComboSlideTime, middle), engine::FadeIn::create(kComboFadeTime)),
        engine::DelayTime::create(kComboShowTime),
        engine::CallFuncN::create([this](engine::Node* node) { commboComplete(node); })));
    return;
  }

  if (auto* atlas = engine::ui::childByName<engine::ui::TextAtlas>(comboNode, "L_atlas")) atlas->setString(digits);
  if (auto* num = engine::ui::childByName<engine::ui::ImageView>(comboNode, "num")) {
    num->loadTexture(count > 4 ? kComboBigFrame : kComboSmallFrame, engine::ui::Widget::TextureResType::PLIST);
    // A pulse from the previous combo may have left the picture part-way enlarged.
    num->setScale(1.0f);
    num->runAction(engine::Sequence::create(engine::ScaleTo::create(kComboPulseTime, kComboPulseScale),
                                            engine::ScaleTo::create(kComboPulseTime, 1.0f)));
  }
  // Drops the earlier sequence along with its closing commboComplete, which would otherwise remove
  // the badge in the middle of the new showing.
  comboNode->stopAllActions();
  comboNode->setOpacity(255);
  comboNode->runAction(
      engine::Sequence::create(engine::Spawn::create(engine::MoveTo::create(kComboRefreshSlideTime, middle),
                                                     engine::FadeIn::create(kComboFadeTime)),
                               engine::DelayTime::create(kComboRefreshShowTime),
                               engine::CallFuncN::create([this](engine::Node* node) { commboComplete(node); })));
}

// Works on comboNode, not on the node handed in. Clearing the pointer makes the next combo build a
// new badge instead of reusing one that has left the scene.
void GameScene::commboComplete(engine::Node* /*node*/) {
  if (comboNode == nullptr) return;
  comboNode->removeFromParent();
  comboNode = nullptr;
}
