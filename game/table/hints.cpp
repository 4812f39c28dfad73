/*
 * Works out which moves the position allows and shows them as hints, one at a time. updataTipList
 * fills tipsList in order of preference; the tip button steps through it with tipsIndex, while the
 * idle timer shows the front entry. A hint is a copy of the card gliding to the point tipTarget
 * gives, so the real card never moves. tipsShowing goes up when an animation starts and makes the
 * button ignore presses until tipsCallFun takes it down. The list holds plain card pointers, so it
 * has to be rebuilt or cleared when the cards change.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"
#include "game/card/CardRules.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

using engine::ui::centreOf;

namespace {

// The frame's stretchable centre: corners of 20 units stay square however
// long the framed run is.
const engine::Rect kTipsFrameInsets(20, 20, 69, 98);

// Glide, pause and fade add up to 0.75 seconds for a hint asked for by button (0.5 + 0.15 + 0.1)
// and 0.6 for an automatic one (0.3 + 0.2 + 0.1).
constexpr float kButtonMoveTime = 0.5f;
constexpr float kButtonDelay = 0.15f;
constexpr float kAutoMoveTime = 0.3f;
constexpr float kAutoDelay = 0.2f;
constexpr float kFadeTime = 0.1f;
constexpr float kBlinkTime = 0.3f;

// The clone keeps each picture's touch flag; a copy that caught touches would
// swallow a tap meant for the card underneath while the hint glides.
void refuseTouches(engine::Node* node) {
  // A node that is no widget has no flag to clear, but its children are still visited.
  if (auto* widget = dynamic_cast<engine::ui::Widget*>(node)) widget->setTouchEnabled(false);
  for (engine::Node* child : node->getChildren()) refuseTouches(child);
}

}  // namespace

// Moves to a down cell enter tipsList as they are found, while the other moves wait in three
// buckets that are appended afterwards in order of worth. Resetting tipsIndex makes the next
// button press start at the best hint of the new position.
void GameScene::updataTipList() {
  tipsList.clear();
  tipsIndex = 0;
  // The loops below index the columns by number, so a table without its full set of columns gets
  // no hints.
  if (moveCells.size() != static_cast<size_t>(MOVE_CELL_COUNT)) return;

  std::vector<Tips_info> fromHelp;  // help cell onto a non-empty column
  std::vector<Tips_info> useful;    // onto a non-empty column, breaking no built pair
  std::vector<Tips_info> rest;      // everything else between columns

  for (int m = 1; m <= MOVE_CELL_COUNT; ++m) {
    const auto& cell = moveCells[static_cast<size_t>(m - 1)];
    // k counts from the top card, so it is also the length of the run that would move: in a column
    // of 7, k = 3 looks at index 4 and moves three cards.
    for (size_t k = 1; k <= cell.size(); ++k) {
      const size_t at = cell.size() - k;
      Poker* card = cell[at];
      if (k == 1) {
        // The values are the card, target column, number of cards, help cell, down cell and type.
        // Cells count from 1, so 0 marks a target that is not used.
        if (const int d = getClickDownCell(card)) tipsList.push_back({card, 0, 1, 0, d, MOVE_TO_DOWN});
      }
      // The first card that cannot be lifted ends this column; the cards below it are not tried.
      if (!selfCanMove(card)) break;
      // True when the card already lies on one it may stack on, so moving it would gain little.
      // The bottom card has nothing under it, and at > 0 keeps at - 1 from wrapping.
      const bool placed =
          at > 0 && cardrules::stacksOn({card->face, card->suit}, {cell[at - 1]->face, cell[at - 1]->suit});
      for (int t = 1; t <= MOVE_CELL_COUNT; ++t) {
        if (!canMoveToCell(card, t, false)) continue;
        const Tips_info tip{card, t, static_cast<int>(k), 0, 0, MOVE_TO_MOVE};
        if (!moveCells[static_cast<size_t>(t - 1)].empty() && !placed) {
          useful.push_back(tip);
        } else {
          rest.push_back(tip);
        }
      }
    }
  }

  for (size_t h = 0; h < helpCells.size(); ++h) {
    for (Poker* card : helpCells[h]) {
      if (const int d = getClickDownCell(card)) tipsList.push_back({card, 0, 1, 0, d, HELP_TO_DOWN});
      const int t = getClickMoveCell(card);
      // Keeps a number without a column, such as 0, away from the t - 1 index below.
      if (!moveGroup.has(t)) continue;
      const Tips_info tip{card, t, 1, 0, 0, HELP_TO_MOVE};
      if (!moveCells[static_cast<size_t>(t - 1)].empty()) {
        fromHelp.push_back(tip);
      } else {
        rest.push_back(tip);
      }
    }
  }

  // Parking the top card frees the one under it for its down cell. Only the
  // first empty help cell is named, and only for the first column in order.
  int freeHelp = 0;
  for (size_t h = 0; h < helpCells.size(); ++h) {
    if (helpCells[h].empty()) {
      freeHelp = static_cast<int>(h) + 1;
      break;
    }
  }
  // freeHelp is a cell number from 1, so 0 still means that no help cell is empty.
  if (freeHelp != 0 && downCells.size() == static_cast<size_t>(DOWN_CELL_COUNT)) {
    for (const auto& cell : moveCells) {
      if (cell.size() < 2) continue;
      const Poker* under = cell[cell.size() - 2];
      const int d = cardrules::downCellOf(under->suit);
      if (d == 0) continue;
      const Poker* top = downGroup.top(d);
      // An empty down cell counts as face 0, so the rule can be asked in the same way with or
      // without a top card.
      if (cardrules::foundationTakes(d, top == nullptr ? 0 : top->face, {under->face, under->suit})) {
        tipsList.push_back({cell.back(), 0, 1, freeHelp, 0, MOVE_TO_HELP});
        break;
      }
    }
  }

  tipsList.insert(tipsList.end(), fromHelp.begin(), fromHelp.end());
  tipsList.insert(tipsList.end(), useful.begin(), useful.end());
  tipsList.insert(tipsList.end(), rest.begin(), rest.end());

  // A winnable position's first hint is the solver's next move, which keeps
  // it winnable; the table's own hints follow, that move not among them
  // again.
  Tips_info first;
  if (solverTip(first)) {
    auto same = [&first](const Tips_info& t) {
      return t.card == first.card && t.type == first.type && t.toMoveCell == first.toMoveCell &&
             t.toHelpCell == first.toHelpCell && t.toDownCell == first.toDownCell && t.count == first.count;
    };
    // The duplicate is erased before the insert; the other way round, the solver's own entry would
    // match and be erased too.
    tipsList.erase(std::remove_if(tipsList.begin(), tipsList.end(), same), tipsList.end());
    tipsList.insert(tipsList.begin(), first);
  }
}

// Finds the target in its own node's space and converts it through world space to the scene's,
// where the ghost lives. With no node for the target the result is the origin.
engine::Vec2 GameScene::tipTarget(const Tips_info& tip) {
  engine::Node* node = nullptr;
  engine::Vec2 local;
  switch (tip.type) {
    case MOVE_TO_MOVE:
    case HELP_TO_MOVE:
      // The column number is raised to at least 0 before the cast, as a negative one would become
      // a huge unsigned value.
      if (Poker* top = getFrountPoke(static_cast<unsigned long>(tip.toMoveCell > 0 ? tip.toMoveCell : 0))) {
        // Where the next card of that column would lie.
        node = top->getParent();
        // Cards hang from the card or cell below them, so the point is taken in the top card's
        // parent: a top card at y 60 with spacing 40 gives y 20.
        local = top->getPosition() - engine::Vec2(0, getCellSpace(tip.toMoveCell));
      } else if ((node = moveGroup.cellNode(tip.toMoveCell)) != nullptr) {
        local = centreOf(node);
      }
      break;
    case MOVE_TO_DOWN:
    case HELP_TO_DOWN:
      if ((node = downGroup.cellNode(tip.toDownCell)) != nullptr) local = centreOf(node);
      break;
    case MOVE_TO_HELP:
      if ((node = helpGroup.cellNode(tip.toHelpCell)) != nullptr) local = centreOf(node);
      break;
    default:
      break;
  }
  if (node == nullptr) return engine::Vec2();
  return convertToNodeSpace(node->convertToWorldSpace(local));
}

void GameScene::showTipAnimation(const Tips_info& tip, float moveTime, float delay) {
  Poker* card = tip.card;
  // The parent is needed to turn the card's position into world space.
  if (card == nullptr || card->getParent() == nullptr) return;
  engine::ui::Widget* ghost = card->clone();
  if (ghost == nullptr) return;
  addChild(ghost, TIPS_GHOST_Z);
  // A card in a cell has scale 1 because its ancestors scale it; the ghost hangs directly from the
  // scene and needs the card scale itself.
  ghost->setScale(getCardScale());
  ghost->setPosition(convertToNodeSpace(card->getParent()->convertToWorldSpace(card->getPosition())));

  int extra = 0;  // the height of the cards lying on the tip's card
  if (card->cardType == Poker::IN_MOVE_CELL) {
    // Three cards at spacing 40.5 give 81 extra units. The frame grows by 81 and its centre drops
    // by 40, the half cut to a whole number, so it reaches down over the run.
    extra = static_cast<int>(
        std::trunc(static_cast<float>(tip.count - 1) * getCellSpace(static_cast<int>(card->moveCell))));
  }
  const engine::Size cardSize = card->getContentSize();
  auto* frame = engine::ui::ImageView::create(asset::FRAME_PICTURE, engine::ui::Widget::TextureResType::LOCAL);
  if (frame != nullptr) {
    frame->setScale9Enabled(true);
    frame->setCapInsets(kTipsFrameInsets);
    frame->ignoreContentAdaptWithSize(false);
    frame->setContentSize(engine::Size(cardSize.width, cardSize.height + static_cast<float>(extra)));
    frame->setPosition(0, static_cast<float>(-(extra / 2)));
    ghost->addChild(frame);
  }
  // Both calls come after the frame is added, so that it too fades with the ghost and lets touches
  // through.
  engine::ui::cascadeOpacity(ghost);
  refuseTouches(ghost);

  ghost->runAction(
      engine::Sequence::create(engine::EaseSineOut::create(engine::MoveTo::create(moveTime, tipTarget(tip))),
                               engine::DelayTime::create(delay), engine::FadeOut::create(kFadeTime),
                               engine::CallFuncN::create([this](engine::Node* node) { tipsCallFun(node); })));
}

// Shows that a card can still be parked by blinking the first empty help cell. True means a blink
// has started and tipsShowing is set; callers use false to choose another answer.
bool GameScene::blinkFreeHelpCell() {
  for (size_t h = 0; h < helpCells.size(); ++h) {
    if (!helpCells[h].empty()) continue;
    engine::Node* cell = helpGroup.cellNode(static_cast<int>(h) + 1);
    if (cell == nullptr) return false;
    auto* frame = engine::ui::ImageView::create(asset::FRAME_PICTURE, engine::ui::Widget::TextureResType::LOCAL);
    if (frame == nullptr) return false;
    cell->addChild(frame, TIPS_GHOST_Z);
    frame->setPosition(centreOf(cell));
    // Starts invisible so the first fade-in shows. Two rounds of 0.3 in and 0.3 out last 1.2
    // seconds.
    frame->setOpacity(0);
    frame->runAction(engine::Sequence::create(
        engine::Repeat::create(
            engine::Sequence::create(engine::FadeIn::create(kBlinkTime), engine::FadeOut::create(kBlinkTime)), 2),
        engine::CallFuncN::create([this](engine::Node* node) { tipsCallFun(node); })));
    tipsShowing = true;
    return true;
  }
  return false;
}

// Common end of the gliding ghost and the blinking frame: it lets the button work again and takes
// the picture off the table.
void GameScene::tipsCallFun(engine::Node* node) {
  tipsShowing = false;
  if (node != nullptr) node->removeFromParent();
}

// The click sounds for every completed press, even one that is then ignored because the game is
// not in play, a hint is showing or the table is busy.
void GameScene::tipsTouch(engine::Ref* /*sender*/, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  UserData* user = UserData::getInstance();
  user->playEffectSound(asset::BUTTON_SOUND, 1);
  if (gameState != STATE_PLAYING || tipsShowing || busy) return;
  resetIdelTime();

  if (tipsList.empty()) {
    if (blinkFreeHelpCell()) return;
    // propsUsed starts again at 0 with each deal. The gift needs an empty stock and at most one
    // prop used, so having a prop left or having used two brings the plain message.
    if (propsUsed > 1 || user->propNum > 0) {
      addTips(1.0f, languageText(textid::NO_MOVES), "");
    } else {
      // A player stuck without props is given two.
      addTips(2.0f, languageText(textid::NO_MOVES_GIFT), asset::MOVE_TIPS_LAYOUT);
      user->setPropNum(2);
      updataPropNum();
    }
    return;
  }

  // Wraps round after the last hint: with three hints the presses show 0, 1, 2 and then 0 again.
  if (tipsIndex < 0 || static_cast<size_t>(tipsIndex) >= tipsList.size()) tipsIndex = 0;
  const int i = tipsIndex;
  showTipAnimation(tipsList[static_cast<size_t>(i)], kButtonMoveTime, kButtonDelay);
  tipsShowing = true;
  tipsIndex = i + 1;
}

void GameScene::startAutoTips(float /*dt*/) {
  // A dialog covers the table: a hint gliding under it would show nothing
  // the player can act on.
  if (gameState != STATE_PLAYING || busy || TableKeyboard::dialogOpen()) return;
  if (tipsList.empty()) {
    blinkFreeHelpCell();
  } else {
    // Takes the front hint and leaves tipsIndex alone, so automatic hints do not disturb the
    // button's place in the list.
    showTipAnimation(tipsList.front(), kAutoMoveTime, kAutoDelay);
    tipsShowing = true;
  }
  idleTime = 0.0f;
  // Shown for minutes to nobody, the hint would cost a frame after frame
  // for nothing: after a few it rests until the player is back.
  if (++autoTipsShown >= AUTO_TIPS_BEFORE_REST) unschedule(kAutoTipsKey);
}

// Turns the solver's next move into a hint. tip is written only when the result is true.
bool GameScene::solverTip(Tips_info& tip) {
  const solver::Move* move = solve.firstMove();
  if (move == nullptr) return false;
  Poker* card = nullptr;
  if (move->fromKind == solver::Place::Column) {
    // For a run the hint needs its lowest card, the one the others lie on, so it is counted from
    // the top by the length of the move.
    card = moveGroup.fromTop(move->from, move->count);
  } else if (move->fromKind == solver::Place::FreeCell) {
    card = helpGroup.top(move->from);
  }
  // The card found must be the one the solver named; otherwise its answer does not fit the cards
  // now on the table and is dropped.
  if (card == nullptr || card->face != move->card.face || card->suit != move->card.suit) return false;
  const bool fromColumn = move->fromKind == solver::Place::Column;
  switch (move->toKind) {
    case solver::Place::Column:
      tip = Tips_info{card, move->to, move->count, 0, 0, fromColumn ? MOVE_TO_MOVE : HELP_TO_MOVE};
      return true;
    case solver::Place::FreeCell:
      if (!fromColumn) return false;  // no hint moves a card between free cells
      tip = Tips_info{card, 0, 1, move->to, 0, MOVE_TO_HELP};
      return true;
    case solver::Place::Foundation:
      tip = Tips_info{card, 0, 1, 0, move->to, fromColumn ? MOVE_TO_DOWN : HELP_TO_DOWN};
      return true;
  }
  return false;
}

// A menu without a tip button is left as it is. The listener passes every touch phase on, and
// tipsTouch picks out the release.
void GameScene::wireTipButton() {
  auto* button = engine::ui::childByName<engine::ui::Button>(menuNode(), "tip");
  if (button == nullptr) return;
  button->addTouchEventListener(
      [this](engine::Ref* sender, engine::ui::TouchEventType type) { tipsTouch(sender, type); });
}
