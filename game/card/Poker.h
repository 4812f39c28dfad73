#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Rect.h"
#include "engine/base/Size.h"
#include "engine/ui/Widget.h"
#include "game/card/CardRules.h"
#include "game/card/CardTable.h"
#include "game/record/UserData.h"

namespace engine::ui {
class ImageView;
}

// The card's rank and suit are the card rules' own types: what they mean
// (colour, down cell, what lies on what) is written there once.
using cardrules::Face;
using cardrules::Suit;

// One playing card: a face built from the face style's layout and dressed
// with per-suit and per-rank frames, or the back picture of the back style.
//
// The card node itself is a plain node with no size; the picture hangs under
// `container` where its layout put it, and every size or box of the card is
// the picture's.
class Poker : public engine::ui::Widget {
 public:
  // Where the card lies. Restored games may carry any saved value, so the
  // type holds every 32-bit int.
  enum Card_Type : int32_t {
    FACE_DOWN = 1,  // in the deck or on its way to a move cell in the deal
    IN_MOVE_CELL = 2,
    IN_DOWN_CELL = 3,
    IN_HELP_CELL = 4,
  };

  static constexpr const char* kBackLayout = "poker/poker_back.csb";

  static Poker* create(Face face, Suit suit, Card_Type type, Card_Style style, Cardback_Style backStyle,
                       CardTable* scene);
  using engine::ui::Widget::init;
  virtual bool init(Face face, Suit suit, Card_Type type, Card_Style style, Cardback_Style backStyle, CardTable* scene);
  // The picture's content size (zero without a picture).
  virtual engine::Size getContentSize();
  ~Poker() override;

  void setCardStyle(Card_Style style);
  void resetCardStyle(Card_Style style) { setCardStyle(style); }
  void resetCardbackStyle(Cardback_Style style);
  Poker* setType(Card_Type type);
  void setCustomTouchEnabled(bool enabled) { customTouchEnabled = enabled; }

  // The picture's box in world coordinates.
  engine::Rect getBoundingBox() const override;

  // The flip face up of the deal: the back turns edge-on in 0.2 s, the face
  // of the player's style replaces it and turns flat in 0.2 s.
  void showOpenCard();
  void openCallFun(engine::Node* node);
  void openOver(engine::Node* node);

  // Lifting, dragging, dropping and tapping; ignored unless the card takes
  // touches and the table is playing and not busy.
  void pukerTouchEvent(engine::Ref* sender, engine::ui::TouchEventType type);
  // End of a slide back: the card goes home.
  void moveCallFun(engine::Node* node);
  // End of a shake: the table takes touches again.
  void shankCallFun(engine::Node* node);

  // Movement beyond this many units turns a press into a drag.
  static constexpr float DRAG_THRESHOLD = 5.0f;
  // A dragged card rides this far above the finger.
  static constexpr float DRAG_LIFT = 20.0f;
  static constexpr float SLIDE_BACK_TIME = 0.1f;
  static constexpr float SHAKE_STEP_TIME = 0.015f;
  static constexpr float SHAKE_DISTANCE = 8.0f;
  static constexpr unsigned SHAKE_REPEATS = 3;

  // Frame names of the face parts; P is the style's prefix.
  static std::string suitFrame(const std::string& prefix, Suit suit);
  static std::string middleFrame(const std::string& prefix, Suit suit);
  // Empty for a suit outside 1..4.
  static std::string numberFrame(const std::string& prefix, Face face, Suit suit);
  static std::string bigFrame(const std::string& prefix, Face face, Suit suit, Card_Style style);

  static constexpr float FLIP_HALF_TIME = 0.2f;

  Face face = 0;
  Suit suit = 0;
  uint64_t row = 0;
  uint64_t moveCell = 0;
  uint64_t downCell = 0;
  uint64_t helpCell = 0;
  bool customTouchEnabled = false;
  bool dragged = false;
  bool flipping = false;
  bool rollInDone = false;
  // The running slide back is the one that made the table busy.
  bool slideHoldsTable = false;
  engine::ui::Widget* container = nullptr;
  engine::ui::ImageView* cardImage = nullptr;
  bool pressed = false;
  // The table the card lies on: all the card knows of it.
  CardTable* scene = nullptr;
  Card_Type cardType = static_cast<Card_Type>(0);
  Card_Style faceStyle = 0;
  Cardback_Style backStyle = 1;

 protected:
  Poker() = default;

 private:
  // Takes the picture "back" out of a loaded layout and hangs it under
  // `container`, touchable; null when the layout or its "back" is missing.
  engine::ui::ImageView* adoptPicture(const std::string& layoutFile);
  void dressFace(const std::string& prefix, Card_Style style);
};
