/*
 * Builds cards of chosen face, suit, type and styles, puts them on the scene, and compares the
 * picture files and touch flags they end up with. The picture behind a card is its cardImage,
 * whose named children carry the rank and suit of a face, so most checks read those children's
 * texture names. Flips run as timed actions, so those tests start one and then step the frame
 * clock to look at the card before, during and after the turn. UserData's card style decides the
 * face a flip uncovers, and the log shows what the card reported about unusable input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "game/card/Poker.h"
#include "game/table/TableTestSupport.h"

namespace {

using engine::ui::ImageView;

// Shared helpers for building a card and reading its picture by child name. They take the picture
// from cardImage at the moment of the call, so after a style change or a flip they see the new
// picture.
class PokerTest : public tabletest::TableTest {
 protected:
  // A card on stage, so its actions run with the frame loop.
  Poker* card(Face face, Suit suit, Poker::Card_Type type, Card_Style style = 1, Cardback_Style back = 1) {
    Poker* c = Poker::create(face, suit, type, style, back, nullptr);
    // A null card is handed back and not added, so that a test can fail on its own ASSERT_NE.
    if (c != nullptr) scene()->addChild(c);
    return c;
  }

  static std::string part(Poker* c, const char* name) {
    auto* image = engine::ui::childByName<ImageView>(c->cardImage, name);
    return image != nullptr ? image->getTextureFile() : "<none>";
  }
  // A missing child counts as not visible. A false answer therefore proves nothing about the child
  // being there; the part() check beside it does that.
  static bool partVisible(Poker* c, const char* name) {
    auto* image = engine::ui::childByName<ImageView>(c->cardImage, name);
    return image != nullptr && image->isVisible();
  }
};

// One face to build and the picture expected on each of its four parts. The suit also fixes the
// number's colour: 1 and 3 are black, 2 and 4 are red.
struct FaceCase {
  Card_Style style;
  Face face;
  Suit suit;
  const char* small;
  bool smallVisible;
  const char* middle;
  const char* num;
  const char* big;
};

// The style sets the file prefix: none for 1, "s2_" for 2, "s4_" for 4. The large picture is a
// figure for the king and queen in style 1 and the jack in style 2, but style 4 gives its queen
// the plain large suit. Style 2 hides the small suit on the 7 and the 10 and shows it on the jack,
// so visibility depends on both style and rank.
TEST_F(PokerTest, FaceIsDressedWithTheStylesFramesForRankAndSuit) {
  const FaceCase cases[] = {
      {1, 7, 2, "card_type_2.png", true, "card_middle_2.png", "red_7.png", "card_type_big_2.png"},
      {2, 7, 2, "s2_card_type_2.png", false, "s2_card_middle_2.png", "s2_red_7.png", "s2_card_type_big_2.png"},
      {1, 12, 3, "card_type_3.png", true, "card_middle_3.png", "black_12.png", "people_3_12.png"},
      {4, 12, 3, "s4_card_type_3.png", true, "s4_card_middle_3.png", "s4_black_12.png", "s4_card_type_big_3.png"},
      {2, 11, 4, "s2_card_type_4.png", true, "s2_card_middle_4.png", "s2_red_11.png", "s2_people_4_11.png"},
      {2, 10, 1, "s2_card_type_1.png", false, "s2_card_middle_1.png", "s2_black_10.png", "s2_card_type_big_1.png"},
      {1, 13, 1, "card_type_1.png", true, "card_middle_1.png", "black_13.png", "people_1_13.png"},
      {1, 1, 4, "card_type_4.png", true, "card_middle_4.png", "red_1.png", "card_type_big_4.png"},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " face " + std::to_string(c.face) + " suit " +
                 std::to_string(c.suit));
    Poker* p = card(c.face, c.suit, Poker::IN_MOVE_CELL, c.style);
    // These stop the test at the first card that cannot be read, since the checks below
    // dereference both pointers.
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->cardImage, nullptr);
    EXPECT_EQ(p->faceStyle, c.style);
    // The picture hangs under the card's container and not directly under the card, which is why
    // later tests count the container's children to find leftovers.
    EXPECT_EQ(p->cardImage->getParent(), p->container);
    EXPECT_EQ(part(p, "s_suit"), c.small);
    EXPECT_EQ(partVisible(p, "s_suit"), c.smallVisible);
    EXPECT_EQ(part(p, "m_suit"), c.middle);
    EXPECT_EQ(part(p, "num"), c.num);
    EXPECT_EQ(part(p, "b_suit"), c.big);
  }
}

TEST_F(PokerTest, MissingFramesLeaveTheLayoutsPictures) {
  // Suit 9 names no frame and has no colour: every part keeps what the
  // layout gave it.
  Poker* p = card(5, 9, Poker::IN_HELP_CELL);
  // Suit 9 must still produce a picture, so a bad suit costs the right pictures and not the whole
  // card.
  ASSERT_NE(p->cardImage, nullptr);
  EXPECT_EQ(part(p, "s_suit"), "card_type_1.png");
  EXPECT_EQ(part(p, "m_suit"), "card_middle_1.png");
  EXPECT_EQ(part(p, "num"), "black_1.png");
  EXPECT_EQ(part(p, "b_suit"), "card_type_big_1.png");
}

// A back style without a usable picture leaves the one from the layout, yet backStyle keeps the
// number that was asked for. For style 7 the card shows layout_back.png and still reports 7.
TEST_F(PokerTest, FaceDownCardShowsTheBackOfItsStyle) {
  struct BackCase {
    Cardback_Style style;
    const char* picture;
  };
  const BackCase cases[] = {
      {1, "back_1.png"},
      {2, "back_2.png"},
      {3, "layout_back.png"},  // the style's picture name is empty
      {7, "layout_back.png"},  // no such style
  };
  for (const BackCase& c : cases) {
    SCOPED_TRACE(c.style);
    Poker* p = card(3, 1, Poker::FACE_DOWN, 1, c.style);
    ASSERT_NE(p->cardImage, nullptr);
    EXPECT_EQ(p->cardImage->getTextureFile(), c.picture);
    // Face style 1 was passed to create(), but a face-down card reports 0 because it shows no
    // face.
    EXPECT_EQ(p->faceStyle, 0);
    EXPECT_EQ(p->backStyle, c.style);
    EXPECT_FALSE(p->customTouchEnabled);
    // The picture takes the touches, so nothing under the card sees them.
    EXPECT_TRUE(p->cardImage->isTouchEnabled());
  }
}

// Two separate switches are involved: the picture takes touches whatever the type, while
// customTouchEnabled says whether the card itself reacts to them.
TEST_F(PokerTest, TypesOtherThanFaceDownAreTouchableFromTheStart) {
  for (auto type : {Poker::IN_MOVE_CELL, Poker::IN_DOWN_CELL, Poker::IN_HELP_CELL}) {
    Poker* p = card(2, 2, type);
    EXPECT_TRUE(p->customTouchEnabled) << type;
    EXPECT_EQ(p->cardType, type);
    EXPECT_TRUE(p->cardImage->isTouchEnabled());
  }
}

// The pointers are compared, not the file names, because a rebuilt face would show the same files
// while being a different node.
TEST_F(PokerTest, SetCardStyleChangesNothingForTheSameStyleOrAFaceDownCard) {
  Poker* up = card(7, 2, Poker::IN_MOVE_CELL, 1);
  ImageView* face = up->cardImage;
  up->setCardStyle(1);
  EXPECT_EQ(up->cardImage, face);

  Poker* down = card(7, 2, Poker::FACE_DOWN, 1);
  ImageView* back = down->cardImage;
  down->setCardStyle(4);
  EXPECT_EQ(down->cardImage, back);
  EXPECT_EQ(down->faceStyle, 0);
}

// The queen shows the change best: her style 1 figure gives way to the plain large suit of style
// 4. A single child in the container proves that the old face was taken off and not just covered.
TEST_F(PokerTest, ResetCardStyleRebuildsTheFace) {
  Poker* p = card(12, 3, Poker::IN_DOWN_CELL, 1);
  p->resetCardStyle(4);
  EXPECT_EQ(p->faceStyle, 4);
  EXPECT_EQ(p->cardImage->getTextureFile(), "s4_card_front.png");
  EXPECT_EQ(part(p, "b_suit"), "s4_card_type_big_3.png");
  // The old face is gone from the card.
  EXPECT_EQ(p->container->getChildrenCount(), 1u);
}

// On a face-up card the request is dropped altogether: backStyle stays 1, so the new back style is
// not remembered for later.
TEST_F(PokerTest, ResetCardbackStyleOnlyTouchesFaceDownCards) {
  Poker* up = card(4, 4, Poker::IN_MOVE_CELL, 1, 1);
  up->resetCardbackStyle(2);
  EXPECT_EQ(up->backStyle, 1);
  EXPECT_EQ(up->cardImage->getTextureFile(), "card_front.png");

  Poker* down = card(4, 4, Poker::FACE_DOWN, 1, 1);
  down->resetCardbackStyle(2);
  EXPECT_EQ(down->backStyle, 2);
  EXPECT_EQ(down->cardImage->getTextureFile(), "back_2.png");
}

// setType() returns the card itself, so calls can be chained. It switches touch on but does not
// switch it off: going from IN_DOWN_CELL back to FACE_DOWN leaves the flag true. Code that turns a
// card face down again has to clear the flag itself.
TEST_F(PokerTest, SetTypeTurnsTouchOnForEveryTypeButFaceDown) {
  Poker* p = card(1, 1, Poker::FACE_DOWN);
  EXPECT_EQ(p->setType(Poker::FACE_DOWN), p);
  EXPECT_FALSE(p->customTouchEnabled);
  p->setType(Poker::IN_DOWN_CELL);
  EXPECT_TRUE(p->customTouchEnabled);
  EXPECT_EQ(p->cardType, Poker::IN_DOWN_CELL);
  p->setType(Poker::FACE_DOWN);
  EXPECT_TRUE(p->customTouchEnabled);  // left as it was
}

TEST_F(PokerTest, SizeAndBoxComeFromThePicture) {
  Poker* p = card(9, 1, Poker::IN_MOVE_CELL);
  p->setPosition(300, 200);
  p->setScale(0.88f);
  // The size depends on the pointer's type: through Poker* it is the picture's size, through Node*
  // it is zero. Code that holds a card as a plain node cannot lay it out by its content size.
  EXPECT_EQ(p->getContentSize(), engine::Size(tabletest::kCardW, tabletest::kCardH));
  // The node itself has no size: the picture is centred on its position.
  EXPECT_EQ(static_cast<engine::Node*>(p)->getContentSize(), engine::Size());
  // A 100 by 140 picture at scale 0.88 measures 88 by 123.2. Half of that is taken off the
  // position, so the box starts at 300 - 44 and 200 - 61.6.
  const engine::Rect box = p->getBoundingBox();
  EXPECT_NEAR(box.origin.x, 300 - 44, 1e-3);
  EXPECT_NEAR(box.origin.y, 200 - 61.6, 1e-3);
  EXPECT_NEAR(box.size.width, 88, 1e-3);
  EXPECT_NEAR(box.size.height, 123.2, 1e-3);
}

TEST_F(PokerTest, UnknownFaceStyleLogsAndShowsTheFirstStylesFace) {
  // Emptied first so that the warning count below belongs to this one card.
  app().log().clear();
  Poker* p = card(12, 3, Poker::IN_MOVE_CELL, 9);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->cardImage, nullptr);
  // The unknown number is kept even though style 1 is drawn. That makes the setCardStyle(9) below
  // a request for the current style, which is why no second warning appears.
  EXPECT_EQ(p->faceStyle, 9);
  EXPECT_EQ(part(p, "b_suit"), "people_3_12.png");  // style 1, the table's first row
  EXPECT_TRUE(app().log().contains("card style 9"));
  EXPECT_EQ(app().log().count(engine::LogLevel::Warning), 1u);
  // Asking again for the style the card already has builds nothing more.
  p->setCardStyle(9);
  EXPECT_EQ(app().log().count(engine::LogLevel::Warning), 1u);
}

TEST_F(PokerTest, MissingBackLayoutLeavesACardWithoutAPicture) {
  // The layout has to go before the card is created, because the back is built during create().
  std::filesystem::remove(dir_ / "poker/poker_back.csb");
  app().log().clear();
  Poker* p = card(3, 3, Poker::FACE_DOWN);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->cardImage, nullptr);
  // Without a picture the size falls back to zero, so a caller must be ready for an empty size
  // from a card that does exist.
  EXPECT_EQ(p->getContentSize(), engine::Size());
  EXPECT_TRUE(app().log().contains("poker/poker_back.csb"));
  // It still turns over into a face.
  p->showOpenCard();
  // Half a second is longer than a whole flip, so the face must be in place and the card touchable
  // again.
  app().advance(0.5f);
  ASSERT_NE(p->cardImage, nullptr);
  EXPECT_FALSE(p->flipping);
  EXPECT_TRUE(p->customTouchEnabled);
}

TEST_F(PokerTest, FlipTurnsTheBackIntoThePlayersFaceAndThenAllowsTouches) {
  // The face a flip uncovers takes its style from here. The card is created with style 1 and still
  // opens as "s2_red_7.png".
  UserData::getInstance()->cardStyle = 2;
  Poker* p = card(7, 2, Poker::FACE_DOWN, 1, 1);
  p->showOpenCard();
  // The card counts as lying in a move cell at once, but stays untouchable.
  EXPECT_EQ(p->cardType, Poker::IN_MOVE_CELL);
  EXPECT_TRUE(p->flipping);
  EXPECT_FALSE(p->customTouchEnabled);
  EXPECT_EQ(p->cardImage->getTextureFile(), "back_1.png");

  // The swap comes when the picture is narrowest. At 0.1 s the back is still there but visibly
  // narrowed, and at 0.25 s the face has replaced it.
  app().advance(0.1f);
  EXPECT_EQ(p->cardImage->getTextureFile(), "back_1.png");
  EXPECT_LT(p->cardImage->getScaleX(), 0.9f);  // turning edge-on

  app().advance(0.15f);  // past the half-way swap
  EXPECT_EQ(p->cardImage->getTextureFile(), "card_front.png");
  EXPECT_EQ(part(p, "num"), "s2_red_7.png");
  EXPECT_EQ(p->faceStyle, 2);
  EXPECT_EQ(p->container->getChildrenCount(), 1u);
  // Touches stay off after the face appears, because it still has to widen to full scale.
  EXPECT_TRUE(p->flipping);
  EXPECT_FALSE(p->customTouchEnabled);

  // This brings the total to 0.45 s, by which time the turn is complete.
  app().advance(0.2f);
  EXPECT_FALSE(p->flipping);
  EXPECT_TRUE(p->customTouchEnabled);
  EXPECT_FLOAT_EQ(p->cardImage->getScaleX(), 1.0f);
}

// Two requests must do nothing: one on a card that already shows its face, and one on a card that
// is still turning.
TEST_F(PokerTest, FlipIsIgnoredWhileFlippingOrWhenAlreadyFaceUp) {
  Poker* up = card(7, 2, Poker::IN_MOVE_CELL);
  ImageView* face = up->cardImage;
  up->showOpenCard();
  EXPECT_FALSE(up->flipping);
  EXPECT_EQ(up->cardImage, face);

  Poker* down = card(7, 2, Poker::FACE_DOWN);
  down->showOpenCard();
  down->cardType = Poker::IN_HELP_CELL;  // a second request mid-flip
  down->showOpenCard();
  // The turn runs as an action on the picture, not on the card node. One running action there
  // shows that the second call did not start another turn on top of the first.
  EXPECT_EQ(down->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(down->cardImage->getNumberOfRunningActions(), 1u);
}

}  // namespace
