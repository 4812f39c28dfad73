/*
 * Builds a playing card's picture and turns touches on it into lifts, drags, drops and taps. The
 * picture comes from a face or back layout and hangs under the container, and its touch listener
 * leads to pukerTouchEvent. That handler moves the card onto the table's flight layer and leaves
 * the choice of cell to the table; a refusal shows as a slide or a shake, whose closing callback
 * frees the table. The deal's flip runs showOpenCard, openCallFun and openOver in that order.
 */
#include "game/card/Poker.h"

#include <new>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/OrbitCamera.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "game/card/CardRules.h"
#include "game/data/AssetNames.h"
#include "game/data/swCsvMgr.h"
#include "game/record/UserData.h"

using engine::ui::ImageView;
using engine::ui::Widget;

namespace {

// A frame that is not in the cache leaves the picture the layout gave.
void loadFrameIfPresent(ImageView* image, const std::string& frame) {
  if (image == nullptr || frame.empty()) return;
  if (engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frame) == nullptr) return;
  image->loadTexture(frame, Widget::TextureResType::PLIST);
}

}  // namespace

// Two-step creation: the constructor leaves an empty card and init builds the picture. The result
// is autoreleased, so a caller that keeps it has to give it a parent or retain it.
Poker* Poker::create(Face face, Suit suit, Card_Type type, Card_Style style, Cardback_Style backStyle,
                     CardTable* scene) {
  auto* card = new (std::nothrow) Poker();
  if (card == nullptr) return nullptr;
  if (!card->init(face, suit, type, style, backStyle, scene)) {
    // Gives up the one reference new made, which destroys the half-built card.
    card->release();
    return nullptr;
  }
  card->autorelease();
  return card;
}

Poker::~Poker() = default;

// A card in a move, down or help cell goes straight to its face; with any other type, even an
// unknown saved one, it shows the back.
bool Poker::init(Face faceValue, Suit suitValue, Card_Type type, Card_Style style, Cardback_Style back,
                 CardTable* table) {
  // A plain node on purpose: the card has no size of its own, its position
  // is the reference point the table lays cards out by.
  if (!engine::Node::init()) return false;
  face = faceValue;
  suit = suitValue;
  scene = table;
  backStyle = back;
  cardType = type;

  container = Widget::create();
  addChild(container);

  // A face-down card starts deaf to touches; openOver or setType turns them on later.
  if (type != FACE_DOWN) customTouchEnabled = true;
  if (type == IN_MOVE_CELL || type == IN_DOWN_CELL || type == IN_HELP_CELL) {
    setCardStyle(style);
    return true;
  }

  cardImage = adoptPicture(kBackLayout);
  loadFrameIfPresent(cardImage, swCsvMgr::GetInst()->GetCsvCardBack()->getTexById(backStyle));
  return true;
}

ImageView* Poker::adoptPicture(const std::string& layoutFile) {
  Widget* root = engine::ui::LayoutLoader::createNodeWithFile(layoutFile);
  if (root == nullptr) return nullptr;  // the loader has logged the fault
  auto* picture = engine::ui::childByName<ImageView>(root, "back");
  if (picture == nullptr) {
    engine::logWarning("Poker: %s has no image \"back\", the card shows no picture", layoutFile.c_str());
    return nullptr;
  }
  // Leaving the old parent may drop the last reference to the picture, so this one keeps it alive
  // until the container has taken it.
  engine::RefPtr<ImageView> keep(picture);
  picture->removeFromParent();
  container->addChild(picture);
  picture->setTouchEnabled(true);
  // The listener holds a bare pointer to the card, so the picture must not outlive it; hanging it
  // under the card's container ties the two together.
  picture->addTouchEventListener(
      [this](engine::Ref* sender, engine::ui::TouchEventType type) { pukerTouchEvent(sender, type); });
  return picture;
}

// Rebuilds the face only when the style changes. Face-down cards are left alone: openCallFun reads
// the player's style when they turn over.
void Poker::setCardStyle(Card_Style style) {
  if (cardType != IN_MOVE_CELL && cardType != IN_DOWN_CELL && cardType != IN_HELP_CELL) return;
  if (style == faceStyle) return;

  if (cardImage != nullptr) {
    cardImage->removeFromParent();
    cardImage = nullptr;
  }
  // Records the style asked for, even when another row's layout ends up on screen, so asking for
  // it again does nothing.
  faceStyle = style;

  swCsvCard* table = swCsvMgr::GetInst()->GetCsvCard();
  csvCard_s styleRow = table->GetById(style);
  // An unknown id comes back as a default row, so the empty layout covers both a missing row and a
  // row without a layout.
  if (styleRow.layout.empty()) {
    // A face of some style is playable; an invisible card is not.
    const auto rows = table->GetAll();
    if (rows.empty() || rows.begin()->second->layout.empty()) {
      engine::logWarning("Poker: card style %d has no row in the card style table, the card shows no face", style);
      return;
    }
    styleRow = *rows.begin()->second;
    engine::logWarning("Poker: card style %d has no row in the card style table, showing style %d", style, styleRow.id);
  }
  cardImage = adoptPicture(styleRow.layout);
  if (cardImage != nullptr) dressFace(styleRow.prefix, style);
}

std::string Poker::suitFrame(const std::string& prefix, Suit s) {
  return prefix + "card_type_" + std::to_string(s) + ".png";
}

std::string Poker::middleFrame(const std::string& prefix, Suit s) {
  return prefix + "card_middle_" + std::to_string(s) + ".png";
}

// Rank 12 of suit 3 with the prefix "p/" gives "p/black_12.png". An empty name makes
// loadFrameIfPresent keep the layout's picture.
std::string Poker::numberFrame(const std::string& prefix, Face f, Suit s) {
  if (cardrules::isBlack(s)) return prefix + "black_" + std::to_string(f) + ".png";
  if (cardrules::isRed(s)) return prefix + "red_" + std::to_string(f) + ".png";
  return "";
}

// Ranks 11 to 13 get figures, with the suit before the rank: rank 12 of suit 3 gives
// "people_3_12.png" after the prefix. Style 4 uses the big suit sign for these ranks too.
std::string Poker::bigFrame(const std::string& prefix, Face f, Suit s, Card_Style style) {
  if (f >= 11 && f <= 13 && style != 4) {
    return prefix + "people_" + std::to_string(s) + "_" + std::to_string(f) + ".png";
  }
  return prefix + "card_type_big_" + std::to_string(s) + ".png";
}

// Needs a picture in cardImage. A part the layout lacks comes back null and is skipped.
void Poker::dressFace(const std::string& prefix, Card_Style style) {
  auto* small = engine::ui::childByName<ImageView>(cardImage, "s_suit");
  loadFrameIfPresent(small, suitFrame(prefix, suit));
  // Style 2 draws pip cards without the corner suit.
  if (small != nullptr && face <= 10 && style == 2) small->setVisible(false);

  loadFrameIfPresent(engine::ui::childByName<ImageView>(cardImage, "m_suit"), middleFrame(prefix, suit));
  loadFrameIfPresent(engine::ui::childByName<ImageView>(cardImage, "num"), numberFrame(prefix, face, suit));
  loadFrameIfPresent(engine::ui::childByName<ImageView>(cardImage, "b_suit"), bigFrame(prefix, face, suit, style));
}

void Poker::resetCardbackStyle(Cardback_Style style) {
  if (cardType != FACE_DOWN || backStyle == style) return;
  backStyle = style;
  loadFrameIfPresent(cardImage, swCsvMgr::GetInst()->GetCsvCardBack()->getTexById(style));
}

// Changes the state but not the picture. Setting IN_MOVE_CELL here before showOpenCard would make
// the flip return at once with the back still showing.
Poker* Poker::setType(Card_Type type) {
  cardType = type;
  if (type != FACE_DOWN) customTouchEnabled = true;
  return this;
}

engine::Size Poker::getContentSize() { return cardImage != nullptr ? cardImage->getContentSize() : engine::Size(); }

// Without a picture this is an empty box at the card's world position. Otherwise the picture's
// rectangle goes through its world transform, so the card's scale on the flight layer counts.
engine::Rect Poker::getBoundingBox() const {
  if (cardImage == nullptr) {
    const engine::Vec2 at = getNodeToWorldTransform().apply(engine::Vec2());
    return engine::Rect(at, engine::Size());
  }
  const engine::Size size = cardImage->getContentSize();
  return cardImage->getNodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height));
}

void Poker::showOpenCard() {
  if (flipping || cardType == IN_MOVE_CELL) return;
  // Set directly, not through setType: the card stays untouchable until the
  // face lies flat.
  cardType = IN_MOVE_CELL;
  // Stops whatever still moves the card node; the flip itself runs on the picture.
  stopAllActions();
  flipping = true;
  if (cardImage == nullptr) {
    openCallFun(nullptr);
    return;
  }
  cardImage->runAction(
      engine::Sequence::create(engine::OrbitCamera::create(FLIP_HALF_TIME, 1, 0, 0, 90, 0, 0),
                               engine::CallFuncN::create([this](engine::Node* node) { openCallFun(node); })));
}

// Runs when the back is edge-on. setCardStyle accepts the card here because showOpenCard has
// already set the type to IN_MOVE_CELL.
void Poker::openCallFun(engine::Node* node) {
  if (node != nullptr) {
    // Cleared before the node goes, or setCardStyle would reach for a picture that may be
    // destroyed.
    if (node == cardImage) cardImage = nullptr;
    node->removeFromParent();
  }
  // Whatever face was built before, the card now shows the back no longer:
  // build the face even when the style did not change.
  faceStyle = 0;
  setCardStyle(UserData::getInstance()->cardStyle);
  // With no face to turn, the flip has to end here, or flipping would stay set and the card would
  // not get its touches.
  if (cardImage == nullptr) {
    openOver(nullptr);
    return;
  }
  // Starts at 270 degrees and adds 90, so it ends at 360, flat again; going on from 90 to 180
  // would show the face mirrored.
  cardImage->runAction(engine::Sequence::create(engine::OrbitCamera::create(FLIP_HALF_TIME, 1, 0, 270, 90, 0, 0),
                                                engine::CallFuncN::create([this](engine::Node* n) { openOver(n); })));
}

void Poker::openOver(engine::Node* /*node*/) {
  flipping = false;
  customTouchEnabled = true;
}

namespace {

// The card must lie in a cell, and the table has the last word. The touch handler asks again at
// each stage, since the answer may change between press and release.
bool liftable(Poker* card) {
  const bool placed = card->cardType == Poker::IN_MOVE_CELL || card->cardType == Poker::IN_DOWN_CELL ||
                      card->cardType == Poker::IN_HELP_CELL;
  return placed && card->scene != nullptr && card->scene->canLift(card);
}

}  // namespace

void Poker::pukerTouchEvent(engine::Ref* /*sender*/, engine::ui::TouchEventType type) {
  // The picture takes every touch so nothing under the card sees it, even
  // the touches ignored here.
  if (!customTouchEnabled || scene == nullptr || !scene->isPlaying() || scene->isBusy()) return;
  if (cardImage == nullptr) return;
  engine::Node* layer = scene->flightLayer();

  // Slides the card from the flight layer to its home. The home point goes through world space
  // into the layer's space, because the card stays the layer's child until moveCallFun. Without a
  // home nothing starts and the table is not blocked.
  auto slideBack = [this, layer](bool blockTable) {
    engine::Node* home = scene->homeNode(this);
    if (home == nullptr) return;
    const engine::Vec2 target = layer->convertToNodeSpace(home->convertToWorldSpace(scene->homePoint(this, home)));
    runAction(engine::Sequence::create(engine::EaseSineOut::create(engine::MoveTo::create(SLIDE_BACK_TIME, target)),
                                       engine::CallFuncN::create([this](engine::Node* node) { moveCallFun(node); })));
    if (blockTable) scene->setBusy(true);
    slideHoldsTable = blockTable;
  };

  switch (type) {
    case engine::ui::TouchEventType::BEGAN: {
      pressed = true;
      scene->cardTouched();
      if (!liftable(this) || getParent() == nullptr) return;
      // Worked out while the card still has its old parent, so it keeps its place on screen when
      // it changes to the flight layer.
      const engine::Vec2 at = layer->convertToNodeSpace(getParent()->convertToWorldSpace(getPosition()));
      // Holds the card while it has no parent, when removal could release its last reference.
      engine::RefPtr<Poker> keep(this);
      setPosition(at);
      removeFromParent();
      layer->addChild(this);
      setScale(scene->cardScale());
      dragged = false;
      return;
    }
    case engine::ui::TouchEventType::MOVED: {
      if (!pressed || !liftable(this) || getParent() == nullptr) return;
      const engine::Vec2 m = cardImage->getTouchMovePosition();
      const engine::Vec2 b = cardImage->getTouchBeganPosition();
      // The distance must exceed 5: from (100, 100) to (103, 104) is exactly 5 and still a tap, to
      // (103, 105) about 5.8 and a drag. Coming back near the start does not clear dragged, so the
      // release is still a drop.
      if (m.distance(b) > DRAG_THRESHOLD) {
        setPosition(getParent()->convertToNodeSpace(m) + engine::Vec2(0, DRAG_LIFT));
        dragged = true;
      }
      return;
    }
    case engine::ui::TouchEventType::ENDED: {
      if (!pressed) return;
      pressed = false;
      if (!liftable(this)) return;
      // The table chooses the cell; the card only shows a refusal.
      if (dragged) {
        dragged = false;
        // A refused drop blocks the table for the 0.1 s slide, until moveCallFun frees it.
        if (!scene->dropPoke(this)) slideBack(true);
        return;
      }
      if (scene->tapPoke(this)) return;
      // The press has already put the card on the flight layer, so a refused tap must bring it
      // home before it shakes.
      if (engine::Node* home = scene->homeNode(this)) {
        const engine::Vec2 at = scene->homePoint(this, home);
        engine::RefPtr<Poker> keep(this);
        removeFromParent();
        home->addChild(this);
        setPosition(at);
        setScale(1.0f);
        scene->setBusy(true);
        const engine::Vec2 left(-SHAKE_DISTANCE, 0);
        const engine::Vec2 right(SHAKE_DISTANCE, 0);
        // The steps lead to -8, 0, 8 and back to 0, so the card ends where it began. One round
        // lasts 0.06 s, all three 0.18 s.
        auto* once = engine::Sequence::create(
            engine::MoveBy::create(SHAKE_STEP_TIME, left), engine::MoveBy::create(SHAKE_STEP_TIME, right),
            engine::MoveBy::create(SHAKE_STEP_TIME, right), engine::MoveBy::create(SHAKE_STEP_TIME, left));
        runAction(
            engine::Sequence::create(engine::Repeat::create(once, SHAKE_REPEATS),
                                     engine::CallFuncN::create([this](engine::Node* node) { shankCallFun(node); })));
        UserData::getInstance()->playEffectSound(asset::WRONG_SOUND, 1);
      }
      dragged = false;
      return;
    }
    case engine::ui::TouchEventType::CANCELED:
      if (!pressed || !liftable(this)) return;
      slideBack(false);
      dragged = false;
      return;
  }
}

void Poker::moveCallFun(engine::Node* /*node*/) {
  if (scene == nullptr) return;
  // Only the slide that blocked the table frees it: a cancelled touch slides
  // back without blocking, and a flight may have started meanwhile. Cleared
  // even when the card has no home, or the table would stay deaf.
  if (slideHoldsTable) scene->setBusy(false);
  slideHoldsTable = false;
  engine::Node* home = scene->homeNode(this);
  if (home == nullptr || getParent() == nullptr) return;
  // Taken through world space before the card changes parent, so it does not jump at the end of
  // the slide.
  const engine::Vec2 local = home->convertToNodeSpace(getParent()->convertToWorldSpace(getPosition()));
  engine::RefPtr<Poker> keep(this);
  removeFromParent();
  home->addChild(this);
  setPosition(local);
  setScale(1.0f);
}

// Pairs with the setBusy(true) that started the shake; without it the table would go on ignoring
// touches.
void Poker::shankCallFun(engine::Node* /*node*/) {
  if (scene != nullptr) scene->setBusy(false);
}
