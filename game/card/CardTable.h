#pragma once

#include "engine/base/Vec2.h"

namespace engine {
class Node;
}

class Poker;

// What a card asks of the table it lies on, and all it may ask: the card
// takes its own touches and shows a refusal, the table decides whether the
// card may be lifted, where it goes and when the table takes touches at all.
class CardTable {
 public:
  // A game is in play: cards react to touches only then.
  virtual bool isPlaying() const = 0;
  // A card animation owns the table; a card that starts or ends one says so.
  virtual bool isBusy() const = 0;
  virtual void setBusy(bool busy) = 0;
  // The card, with the cards lying on it, may be picked up.
  virtual bool canLift(Poker* card) = 0;
  // The node the card rests on, and where on it (in its space); null when
  // the card lies nowhere the table knows.
  virtual engine::Node* homeNode(Poker* card) = 0;
  virtual engine::Vec2 homePoint(Poker* card, engine::Node* home) = 0;
  // The node a lifted card rides on, above every cell, and its scale there.
  virtual engine::Node* flightLayer() = 0;
  virtual float cardScale() = 0;
  // A touch began on a card: the player is not idle.
  virtual void cardTouched() = 0;
  // A released card: dropped where it lies, or tapped to go where the table
  // sends it. False when no cell takes it.
  virtual bool dropPoke(Poker* card) = 0;
  virtual bool tapPoke(Poker* card) = 0;

 protected:
  ~CardTable() = default;
};
