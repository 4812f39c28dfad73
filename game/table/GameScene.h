#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "engine/scene/Layer.h"
#include "game/card/CardTable.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/AppWall.h"
#include "game/table/BackgroundChoice.h"
#include "game/table/CellGroup.h"
#include "game/table/FloatingTips.h"
#include "game/table/SaveMark.h"
#include "game/table/SavedGame.h"
#include "game/table/SolveController.h"
#include "game/table/TableCells.h"
#include "game/table/TableForms.h"
#include "game/table/TableKeyboard.h"
#include "game/table/TableMeasures.h"
#include "game/table/TableView.h"
#include "game/table/UndoRecords.h"

namespace engine {
namespace ui {
class ImageView;
class Text;
class Widget;
enum class TouchEventType;
}  // namespace ui
}  // namespace engine

// The table: owns the board (eight move cells, four help cells, four down
// cells as three cell groups), every counter of the game in progress and the
// saved game. One class split over files by concern: model, rules, deal,
// moves, autocollect, undo, hints, score, savegame, prop, layout, menubar,
// appearance, hostcalls, view; each heading below names the file that
// defines what stands under it. The card rules are pure functions in
// game/card/CardRules.h; the table's measures (TableMeasures), pure functions
// (TableForms) and board (TableCells: the three groups) are its bases;
// keyboard play (TableKeyboard), the solver's control (SolveController), the
// floating messages (FloatingTips), the unsaved mark (SaveMark) and the app
// wall (AppWall) are parts the table owns.
//
// Cell numbers are 1-based in arguments, card fields and node names; the
// saved-game keys number cells from 0.
class GameScene : public engine::Layer,
                  public CardTable,
                  public TableForms,
                  public TableMeasures,
                  public TableCells<GameScene> {
 public:
  // --- model.cpp: construction, the board's types and accessors ----------------
  // Values of gameState (4 is not used). The member stays a plain int, as
  // the saved game writes it.
  enum Game_State : int { STATE_CONSTRUCTED = 1, STATE_DEALING = 2, STATE_PLAYING = 3, STATE_FINISHED = 5 };

  static GameScene* create(ScreenOrientation orientation, Operate_Mode mode);
  ~GameScene() override;
  Poker* getFrountPoke(unsigned long n);
  engine::Node* getPreNode(Poker* card);
  // The group a card of this type lies in; null for a face-down card.
  CellGroup* groupOf(Poker::Card_Type type);

  // --- the card's questions (CardTable) -----------------------------------------
  bool isPlaying() const override { return gameState == STATE_PLAYING; }
  bool isBusy() const override { return busy; }
  void setBusy(bool b) override { busy = b; }
  bool canLift(Poker* card) override { return selfCanMove(card); }
  engine::Node* homeNode(Poker* card) override { return getPreNode(card); }
  engine::Vec2 homePoint(Poker* card, engine::Node* home) override;
  engine::Node* flightLayer() override { return this; }
  float cardScale() override { return getCardScale(); }
  void cardTouched() override { resetIdelTime(); }

  // --- view.cpp ----------------------------------------------------------------
  // What a host shows of the table, read in one go.
  TableView view() const;

  // --- rules.cpp ---------------------------------------------------------------
  // Pure reads of the board; cell numbers 1-based, anything out of range
  // refuses.
  bool selfCanMove(Poker* card);
  int getCanMoveStep(Poker* card, int target);
  bool canMoveToCell(Poker* card, int target, bool showTips);
  bool canHeldToCell(Poker* card, int help);
  bool canDownToCell(Poker* card, int down);
  // The group's own rule: canMoveToCell, canHeldToCell or canDownToCell.
  bool accepts(const CellGroup& group, Poker* card, int n, bool showTips);

  // --- deal.cpp: set-up, the deal and the game's lifecycle ---------------------
  using engine::Layer::init;
  virtual bool init(ScreenOrientation orientation, Operate_Mode mode);
  void start();
  void replay();
  void over();
  void clear();
  void prepare(bool sameDeal);
  void initCards(bool sameDeal);
  void shuffle();
  void rollInCard(float dt);
  void rollInCallFun(engine::Node* card, engine::Node* attach);
  // A deal under way ends at once, every card in its place (what a click
  // during the deal does); nothing otherwise.
  void skipDeal();
  Card_Info popCard();
  // Gives up the game in progress, as start() does, and deals the classic
  // numbered deal n; false (nothing changed) for a number outside 1 to
  // 2^31 - 1.
  bool startDeal(int32_t n);
  // The window's title names the numbered deal on the table.
  void updataDealTitle();
  // The deal-number dialog, when none is open.
  void openDealDialog();

  // --- moves.cpp: one target rule, flight and completion for every group -------
  // Where a tap sends the card in a group, and where a drop over the group
  // lands it: a cell number, 0 for none.
  int tapTarget(const CellGroup& group, Poker* card);
  bool collides(const CellGroup& group, Poker* card, int n);
  int dropTarget(const CellGroup& group, Poker* card);
  // A flight of MOVE_FLIGHT_TIME to cell n, dropped while `busy`; its
  // landing completes the move there.
  void flyTo(CellGroup& group, Poker* card, unsigned long n, bool undo);
  void landed(CellGroup& group, engine::Node* node, unsigned long n, bool undo);
  // The completion: the board, the scene graph, undo record, score, sound,
  // the position's change, save, hints and spacing, then automatic collection.
  void placeCard(CellGroup& group, Poker* card, unsigned long n, bool undo);
  // Each kind's own names for these (getClickMoveCell, helpPoke, ...) are in
  // TableCells.
  // Where a released card goes, by the table's order: a down cell first,
  // then a move cell, then a help cell. A dropped card completes there at
  // once, a tapped one flies; false when no cell takes the card.
  bool dropPoke(Poker* card) override;
  bool tapPoke(Poker* card) override;
  // A completion that ends a redo's flight gives back the combo the undo
  // took; every other completion leaves it as the move set it.
  void landRedo();

  // --- autocollect.cpp: automatic collection and the win -----------------------
  Poker* getCanDownPoke();
  bool canWin();
  void sucess();
  // With the switch on, the next card that fits flies to its down cell.
  void autoCollect();

  // --- undo.cpp ----------------------------------------------------------------
  using OperationType = undo::OperationType;
  using enum undo::OperationType;
  // Records a new move: the record, its text, a step and the undo button;
  // a new move also empties the redo list.
  void addOperation(int type, int fromMoveCell, int fromMoveRow, int toMoveCell, int toMoveRow, int fromDownCell,
                    int toDownCell, int fromHelpCell, int toHelpCell, int score);
  // Takes the last record off the list and its text (the all-zero record and
  // no change when the list is empty); resets the combo and counts a step.
  Operation_Info popOperation();
  // The undo button's handler.
  void returnTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // Refreshes the undo button, and the redo button with it.
  void updataBtnBackStatu();
  // The redo button's handler: the last undone move is made again, the
  // card flying as the move's did, its points and combo given back, and for
  // the prop the prop spent again. A redo counts one step, as an undo does;
  // like undo it works only in play and waits while a card flies.
  void redoTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // Enabled exactly while the redo list holds an entry and the game is in play.
  void updataBtnRedoStatu();
  // The redo list, oldest undo first (the back is the next to redo), kept
  // with its text as the undo list is.
  void pushRedo(const Operation_Info& op, int comboBefore);
  // The last entry off the list and its text; the all-zero entry when empty.
  Redo_Info popRedo();
  void clearRedo();

  // --- hints.cpp ---------------------------------------------------------------
  void updataTipList();
  void tipsTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void startAutoTips(float dt);
  void tipsCallFun(engine::Node* node);
  // The ghost copy of the tip's card and the cards on it, framed, gliding to
  // the target in `moveTime` s, resting `delay` s, then fading.
  void showTipAnimation(const Tips_info& tip, float moveTime, float delay);
  // Blinks the first empty help cell; false when every help cell is full.
  bool blinkFreeHelpCell();
  // Where a tip's card would come to rest, in the table's space.
  engine::Vec2 tipTarget(const Tips_info& tip);
  // The solver's next move as a hint, when it has one for this position.
  bool solverTip(Tips_info& tip);

  // --- score.cpp: score, steps, clock and combo --------------------------------
  void initStatuBar();
  void startAddTime();
  void stopAddTime();
  // The clock counts play: it stands still while a full page (settings,
  // themes, statistics) covers the table and goes on when the last one
  // closes. The pages call this as they come and go.
  void fullPageChanged();
  static bool fullPageOpen();
  void resetIdelTime();
  void addScore(int points);
  // One step whatever the arguments (every caller passes 1 and false).
  void addStep(int n, bool flag);
  // The clock tick (kClockKey); with dt = 0 it only refreshes the time label.
  void updateSomething(float dt);
  void addComboEffect(int count);
  void commboComplete(engine::Node* node);
  // The status bar's labels laid out for the bar's width and the texts they
  // show (statusrow::fit): score, time and moves, then the deal and the
  // solver's mark as a pair.
  void fitStatusBar();
  // "Deal n" in the status bar for a numbered deal; nothing for a shuffled one.
  void updataDealLabel();

  // --- savegame.cpp ------------------------------------------------------------
  void updataMoveStr();
  // The whole position, or the finished state alone, through the SaveQueue.
  void save();
  void saveCloneList();
  void saveCardList();
  using TableForms::saveCardList;
  SaveSnapshot takeSnapshot() const;
  // The clock's share of the saved game, written at every tick so a restart
  // does not lose the time since the last move.
  void saveTime();
  // Restores the saved game, or leaves the table as constructed when none is
  // saved or the saved table is damaged (one log line then).
  void read();

  // --- prop.cpp: the arrange prop ---------------------------------------------
  // Spends one prop on the card the down cell of getPropDownCell needs next:
  // lifted out of its column (the cards on it close the gap) and flown onto
  // that down cell, scoring as a collection; from a help cell it goes by the
  // ordinary tap move. Does nothing without a prop, outside play, past
  // its uses in a game or while `busy`.
  void useProp();
  void usePropCallFun(engine::Node* card, engine::Node* downCell, int n);
  // The undo's flight of a prop card ended: the prop comes back and the card
  // goes in again at its old row of move cell n.
  void userPropReturnCallFun(engine::Node* card, engine::Node* target, int n, int row, int down);
  // The badge on the menu bar's prop button.
  void updataPropNum();
  // The first empty down cell, else the one needing the lowest face (the
  // lower number on a tie); 0 only without down cells.
  int getPropDownCell() const;

  // --- layout.cpp --------------------------------------------------------------
  float getCardScale();
  void initspacelist();
  void updataCellSpace(int n);
  float getCellSpace(int n);
  engine::Vec2 getBtnStartPos();
  engine::Vec2 getBtnPropPos();
  void initBack(engine::ui::Widget* layout);
  void operateModeChanged();
  void screenSizeChanged(ScreenOrientation o);
  void operateModeChanged(Operate_Mode m);
  // World y of the menu bar's top at its resting place (0 without a bar).
  float menuBarTop();
  // The menu bar's node of buttons, or null.
  engine::Node* menuNode() const;

  // --- menubar.cpp -------------------------------------------------------------
  void initMenu();
  // The table background's touch: every phase counts as activity; a release
  // slides the menu bar out of sight or back.
  void backTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void startTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void propTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void themeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void settingTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void add_key_event();
  // The back key closes the first open dialog in the fixed order, or asks
  // to quit when none is open.
  void onKeyReleased(engine::KeyCode key);

  // --- FloatingTips.cpp: the floating message ---------------------------------
  // `text` for `duration` seconds in `layout` (the lock tips layout when
  // empty), above everything in the running scene; a text wider than the
  // window wraps to it.
  void addTips(float duration, std::string text, std::string layout) { messages.add(duration, text, layout); }
  void tipsMoveCallFun(engine::Node* node) { messages.finished(node); }

  // --- appearance.cpp ----------------------------------------------------------
  // A new face or back style redraws every card in the cells at once; the
  // style already in use changes nothing.
  void resetCardStyle(Card_Style s);
  void resetCardbackStyle(Cardback_Style s);
  // Loads the background picture `name` (a file or a table texture) now.
  void resetDesktopTexture(std::string name);
  // Makes `path` the background and loads it a moment later.
  void setBackTex(std::string path);
  void resetBack();
  // A picked photo became the background: the table shows it and the open
  // style dialog lists it.
  void showPickedPhoto(const std::string& path);
  // Every card in the cells: the columns bottom card first, then the down
  // and the help cells.
  void forEachTableCard(const std::function<void(Poker*)>& visit);

  // --- hostcalls.cpp -----------------------------------------------------------
  static void showlog(std::string text);
  // The host's banner came or went; `height` is in screen pixels.
  void bannerShow(bool shown, float height);
  void setAppNum(int n) { appwall.setAppNum(n); }
  // Subscribes the table to "ImagePickerEvent" (user data: a std::string*
  // holding the picture's path), handled like the host's photo completion.
  void listenImagePicker();

  // --- the table's state, in its declaration order -----------------------------
  // Initialised here; model.cpp's destructor forgets it (the nodes belong to
  // the scene graph). The cells are TableCells'.
  ScreenOrientation screenOrientation = SCREEN_AUTO;
  Operate_Mode operateMode = static_cast<Operate_Mode>(1);
  Card_Style cardStyle = 1;
  Cardback_Style cardbackStyle = 1;
  int gameState = STATE_CONSTRUCTED;
  float faceDownSpace = 0.0f;
  float faceUpSpace = 0.0f;
  bool busy = false;
  uint64_t gameScore = 0;
  uint64_t gameSteps = 0;
  uint64_t gameTime = 0;
  bool clockRunning = false;
  // The clock runs but its tick is off while a full page covers the table.
  bool clockPaused = false;
  bool gameStarted = false;
  float idleTime = 0.0f;
  // Automatic hints shown since the player's last touch or key.
  int autoTipsShown = 0;
  bool tipsShowing = false;
  int propsUsed = 0;
  int combo = 0;
  engine::Node* comboNode = nullptr;
  engine::ui::Text* stepText = nullptr;
  engine::ui::Text* scoreText = nullptr;
  engine::ui::Text* timeText = nullptr;
  engine::ui::Text* dealText = nullptr;
  // The width the status bar's layout spreads its labels over.
  float headRowWidth = 0.0f;
  // The width the status bar last kept for the time label (below 0: not laid
  // out yet): a tick whose text fits in it moves nothing.
  float timeSlotWidth = -1.0f;
  AppWall appwall{*this};
  std::vector<Card_Info> cardList;
  std::vector<Card_Info> cloneList;
  // The classic number of the deal on the table (0: shuffled), and the one
  // the next initCards deals.
  int32_t dealNumber = 0;
  int32_t requestedDeal = 0;
  std::vector<Poker*> pokerList;
  engine::ui::ImageView* backImage = nullptr;
  std::string backTexture;
  engine::ui::Widget* menuRoot = nullptr;
  engine::ui::Widget* headRoot = nullptr;
  std::string operationStr;
  std::string cardListStr;
  std::string cloneListStr;
  uint64_t dealCount = 0;
  int dealRow = 1;
  int dealColumn = 1;
  std::vector<float> cellSpaceList;
  std::vector<Tips_info> tipsList;
  int tipsIndex = 0;
  std::vector<Operation_Info> operationList;
  std::vector<Redo_Info> redoList;
  std::string redoStr;
  // A redo's flight is under way: its landing gives back redoCombo, the
  // combo the undo took, and starts no automatic collection.
  bool redoFlight = false;
  int redoCombo = 0;
  bool menuShown = true;
  float bannerHeight = 0.0f;
  FloatingTips messages{*this};
  std::vector<engine::Node*>& tipsNodes = messages.nodes;
  uint64_t imagePickerListener = 0;
  TableKeyboard keyboard{*this};
  SolveController solve{*this};
  SaveMark saveMark{*this};

 protected:
  GameScene() = default;

 private:
  // --- deal.cpp ----------------------------------------------------------------
  // The face-down pile of a new deal, based at y = base, and the deal timer.
  void layPile(float base);
  // The deck of a new deal (shuffled or numbered) into its texts and the store.
  void saveNewDeck();
  // The data half of one deal step: the next card into its column, flipping.
  Poker* dealNextCard();
  void finishDeal();

  // --- undo.cpp ----------------------------------------------------------------
  // The prop's record: its card flies from the top of the down cell back into
  // the middle of its column; false, with nothing moved, when the record
  // names no such card or row.
  bool returnPropCard(const Operation_Info& op);
  // The record, its text, the step it counts and the undo button.
  void recordOperation(const Operation_Info& op);
  // A redo's move under way; false, with nothing changed, when the entry
  // names no move the table can make now.
  bool startRedo(const Redo_Info& entry);
  bool redoProp(const Redo_Info& entry);

  // --- prop.cpp ----------------------------------------------------------------
  // The data, the scene graph, score and record of a prop use that found its
  // card at row r of move cell m, with the flight to down cell d. A redo
  // gives the entry: its points, combo and record instead of new ones.
  void liftPropCard(int m, int r, int d, const Redo_Info* redo = nullptr);

  // --- score.cpp ---------------------------------------------------------------
  void findStatusLabels();
  // The three labels from the counters (the starting texts when they are 0).
  void setStatusLabels();

  // --- layout.cpp --------------------------------------------------------------
  // Set-up's share of the layout: orientation, hand, offsets, the three
  // layouts, background, menu and status bars, cell placement.
  void setUpLayout(ScreenOrientation orientation, Operate_Mode mode);
  // Loads, fits and names the background picture the player record asks for.
  void fitBackground();
  // Shows `wanted`, or built-in background 1 when it cannot be shown (one log
  // line), and fits what is shown: to the window's height in portrait, to its
  // width otherwise, bottom-left corner on the window's. With no picture at
  // all the background keeps the window's size, so the cells under it stay
  // where the window puts them. `retry` tries again a name refused before
  // (a choice); a re-layout takes the earlier verdict without a word.
  void applyBackground(const std::string& wanted, bool retry);
  BackgroundChoice backgroundChoice;
  // The menu and head layouts of the current orientation and hand.
  void loadBarLayouts();
  void removeBarLayouts();
  // Adds the head layout again and refills its labels from the counters.
  void rebuildBars();
  void placeHead();
  // Above the banner when one is up, else 20 units over the bottom edge.
  void placeMenu(bool raiseForBanner);
  // A layout change during the deal puts every card where the deal would have.
  void finishRollIn();

  // --- menubar.cpp -------------------------------------------------------------
  // Button captions and the prop badge; the handlers come with their buttons.
  void wireMenu();
  void wireTipButton();
};
