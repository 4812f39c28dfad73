#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "engine/scene/Layer.h"
#include "engine/storage/SettingsBatch.h"
#include "game/card/CardTable.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/CellGroup.h"
#include "game/table/FloatingTips.h"
#include "game/table/SaveMark.h"
#include "game/table/SavedGame.h"
#include "game/table/SolveController.h"
#include "game/table/TableKeyboard.h"
#include "game/table/TableView.h"
#include "game/table/UndoRecords.h"

namespace engine {
class SettingsStore;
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
// game/card/CardRules.h; keyboard play (TableKeyboard), the solver's control
// (SolveController), the floating messages (FloatingTips) and the unsaved
// mark (SaveMark) are parts the table owns.
//
// Cell numbers are 1-based in arguments, card fields and node names; the
// saved-game keys number cells from 0.
class GameScene : public engine::Layer, public CardTable {
 public:
  // --- model.cpp: construction, the board's types and accessors ----------------
  using Card_Info = cardrules::Card;
  // Values of gameState (4 is not used). The member stays a plain int, as
  // the saved game writes it.
  enum Game_State : int { STATE_CONSTRUCTED = 1, STATE_DEALING = 2, STATE_PLAYING = 3, STATE_FINISHED = 5 };
  static constexpr int MOVE_CELL_COUNT = cardrules::COLUMNS;
  static constexpr int HELP_CELL_COUNT = cardrules::FREE_CELLS;
  static constexpr int DOWN_CELL_COUNT = cardrules::FOUNDATIONS;
  static constexpr int DECK_SIZE = cardrules::DECK_SIZE;

  static GameScene* create(ScreenOrientation orientation, Operate_Mode mode);
  ~GameScene() override;
  Poker* getFrountPoke(unsigned long n);
  engine::Node* getPreNode(Poker* card);
  // The group a card of this type lies in; null for a face-down card.
  CellGroup* groupOf(Poker::Card_Type type);
  // The cell node numbered n under a container, or null.
  static engine::Node* cellNode(engine::Node* container, int n) { return CellGroup::cellIn(container, n); }
  // The 52 cards, suit 1 to 4, each Ace to King.
  static std::vector<Card_Info> newDeck();
  // Text forms of cards and cells, as the saved game writes them.
  static std::string cardInfoText(const Card_Info& info);
  static std::string cardInfoListText(const std::vector<Card_Info>& list);
  static std::string moveCellText(const std::vector<Poker*>& cell);
  static std::string plainCellText(const std::vector<Poker*>& cell);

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
  static bool isdifferentcolor(int32_t a, int32_t b);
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
  void initnlist() { moveGroup.reset(); }
  void initclist() { downGroup.reset(); }
  void inithlist() { helpGroup.reset(); }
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
  // The deck whose deal lays numbered deal n.
  static std::vector<Card_Info> numberedDeck(int32_t n);
  // The window's title names the numbered deal on the table.
  void updataDealTitle();
  // The deal-number dialog, when none is open.
  void openDealDialog();
  // The deal's scheduler key; like the clock's and the hints' (score.cpp) it
  // is a constant, so every file of the class (and the tests) name the same
  // schedule.
  static constexpr const char* kRollInKey = "rollInCard";
  // The press catcher over the table while it deals.
  static constexpr const char* kDealCatcherName = "dealCatcher";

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
  int getClickMoveCell(Poker* card) { return tapTarget(moveGroup, card); }
  int getClickHelpCell(Poker* card) { return tapTarget(helpGroup, card); }
  int getClickDownCell(Poker* card) { return tapTarget(downGroup, card); }
  bool isCollisonMoveCell(Poker* card, int n) { return collides(moveGroup, card, n); }
  bool isCollisonHelpCell(Poker* card, int n) { return collides(helpGroup, card, n); }
  bool isCollisonDownCell(Poker* card, int n) { return collides(downGroup, card, n); }
  int getCollisionMoveCell(Poker* card) { return dropTarget(moveGroup, card); }
  int getCollisionHelpCell(Poker* card) { return dropTarget(helpGroup, card); }
  int getCollisionDownCell(Poker* card) { return dropTarget(downGroup, card); }
  void clickMovePoke(Poker* card, unsigned long n, bool undo) { flyTo(moveGroup, card, n, undo); }
  void clickHelpPoke(Poker* card, unsigned long n, bool undo) { flyTo(helpGroup, card, n, undo); }
  void clickDownPoke(Poker* card, unsigned long n, bool undo) { flyTo(downGroup, card, n, undo); }
  void clickMovePokeCallFun(engine::Node* node, unsigned long n, bool u) { landed(moveGroup, node, n, u); }
  void clickHelpPokeCallFun(engine::Node* node, unsigned long n, bool u) { landed(helpGroup, node, n, u); }
  void clickDownPokeCallFun(engine::Node* node, unsigned long n, bool u) { landed(downGroup, node, n, u); }
  void movePoke(Poker* card, unsigned long n, bool undo) { placeCard(moveGroup, card, n, undo); }
  void helpPoke(Poker* card, unsigned long n, bool undo) { placeCard(helpGroup, card, n, undo); }
  void downPoke(Poker* card, unsigned long n, bool undo) { placeCard(downGroup, card, n, undo); }
  // Where a released card goes, by the table's order: a down cell first,
  // then a move cell, then a help cell. A dropped card completes there at
  // once, a tapped one flies; false when no cell takes the card.
  bool dropPoke(Poker* card) override;
  bool tapPoke(Poker* card) override;
  // A completion that ends a redo's flight gives back the combo the undo
  // took; every other completion leaves it as the move set it.
  void landRedo();
  static constexpr float MOVE_FLIGHT_TIME = 0.3f;
  static constexpr int DOWN_EFFECT_Z = 10;

  // --- autocollect.cpp: automatic collection and the win -----------------------
  Poker* getCanDownPoke();
  static int getDownIndex(int32_t suit);
  bool canWin();
  void sucess();
  // With the switch on, the next card that fits flies to its down cell.
  void autoCollect();

  // --- undo.cpp ----------------------------------------------------------------
  using OperationType = undo::OperationType;
  using enum undo::OperationType;
  using Operation_Info = undo::Operation_Info;
  using Redo_Info = undo::Redo_Info;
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
  // "%d,...,%d" of the ten fields.
  static std::string operationText(const Operation_Info& op);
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
  // The record's ten fields and the combo, joined by ",".
  static std::string redoText(const Redo_Info& entry);

  // --- hints.cpp ---------------------------------------------------------------
  // One hinted move.
  struct Tips_info {
    Poker* card = nullptr;
    int toMoveCell = 0;
    int count = 0;
    int toHelpCell = 0;
    int toDownCell = 0;
    int type = 0;
  };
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
  static constexpr int TIPS_GHOST_Z = 10;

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
  // " mm:ss" as the time label prints it (minutes may pass 99).
  static std::string formatGameTime(uint64_t seconds);
  // One step whatever the arguments (every caller passes 1 and false).
  void addStep(int n, bool flag);
  // The clock tick (kClockKey); with dt = 0 it only refreshes the time label.
  void updateSomething(float dt);
  void addComboEffect(int count);
  void commboComplete(engine::Node* node);
  // Points of a collection by the combo count after it: 10, 15 (2 to 5), 20.
  static int comboPoints(int comboCount);
  // The status bar's labels laid out for the bar's width and the texts they
  // show (statusrow::fit): score, time and moves, then the deal and the
  // solver's mark as a pair.
  void fitStatusBar();
  // "Deal n" in the status bar for a numbered deal; nothing for a shuffled one.
  void updataDealLabel();
  // The widest values the bar keeps room for, so that the labels stand
  // still while the counters grow: a game collects 52 cards for at most
  // 1010 points (undo takes back what it undoes), and moves and hours
  // rarely reach these. A text wider still widens its slot.
  static constexpr uint64_t STATUS_ROOM_SCORE = 9999;
  static constexpr uint64_t STATUS_ROOM_STEPS = 9999;
  static constexpr uint64_t STATUS_ROOM_TIME = 999 * 60 + 59;
  static constexpr const char* kDealLabelName = "deal";
  // A player away from the table is shown this many automatic hints; then
  // they rest (nothing more is drawn) until the next touch or key.
  static constexpr int AUTO_TIPS_BEFORE_REST = 3;
  // How long the table waits, untouched, before the automatic hints start.
  static constexpr float IDLE_TIPS_TIME = 8.0f;
  static constexpr const char* kClockKey = "updateSomething";
  static constexpr const char* kAutoTipsKey = "startAutoTips";

  // --- savegame.cpp ------------------------------------------------------------
  void updataMoveStrAtCell(int n) { moveGroup.updateText(n); }
  void updataHelpStrAtCell(int n) { helpGroup.updateText(n); }
  void updataDownStrAtCell(int n) { downGroup.updateText(n); }
  void updataMoveStr();
  // The whole position, or the finished state alone, through the SaveQueue.
  void save();
  void saveCloneList();
  void saveCardList();
  SaveSnapshot takeSnapshot() const;
  // A save's writing steps, in the saved game's order, and all of them as
  // one all-or-nothing batch.
  static void saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveRedo(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveSolverPlayed(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void addSnapshot(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static bool writeSnapshot(engine::SettingsStore& store, const SaveSnapshot& snapshot);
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
  static std::string tableLayoutFile(ScreenOrientation o, Operate_Mode m);
  static std::string menuLayoutFile(ScreenOrientation o, Operate_Mode m);
  static std::string headLayoutFile(ScreenOrientation o);
  // The window in design units.
  static engine::Size winSize();
  // Scale of a background picture: the table's fit (window width in
  // landscape, height in portrait), grown where that would leave part of the
  // window uncovered.
  static float backgroundScale(ScreenOrientation o, engine::Size win, engine::Size picture);
  // World y of the menu bar's top at its resting place (0 without a bar).
  float menuBarTop();
  // The menu bar's node of buttons, or null.
  engine::Node* menuNode() const;
  // Shrinks a button's caption until it keeps CAPTION_MARGIN from both
  // sides; the menu's and the dialogs' buttons alike.
  static void fitCaption(engine::ui::Text* label, float buttonWidth);

  // Offsets of the cell containers from the window's centre line.
  static constexpr float RIGHT_LANDSCAPE_HELP_POSX = 39.0f;
  static constexpr float RIGHT_LANDSCAPE_DOWN_POSX = -569.0f;
  static constexpr float RIGHT_LANDSCAPE_MOVE_POSX = -569.0f;
  static constexpr float LEFT_LANDSCAPE_HELP_POSX = -569.0f;
  static constexpr float LEFT_LANDSCAPE_DOWN_POSX = 39.0f;
  static constexpr float LEFT_LANDSCAPE_MOVE_POSX = -569.0f;
  static constexpr float RIGHT_PORIT_HELP_POSX = 2.0f;
  static constexpr float RIGHT_PORIT_DOWN_POSX = -350.0f;
  static constexpr float RIGHT_PORIT_MOVE_POSX = -350.0f;
  static constexpr float LEFT_PORIT_HELP_POSX = -350.0f;
  static constexpr float LEFT_PORIT_DOWN_POSX = 2.0f;
  static constexpr float LEFT_PORIT_MOVE_POSX = -350.0f;
  // Gap between neighbouring cells, all three rows.
  static constexpr float LAND_MOVE_DELTA = 60.0f;
  static constexpr float LAND_DOWN_DELTA = 60.0f;
  static constexpr float PORIT_MOVE_DELTA = 8.0f;
  static constexpr float PORIT_DOWN_DELTA = 8.0f;
  static constexpr float FACE_UP_SPACE = 40.0f;
  // Where a menu bar (resting at MENU_REST_Y) would cover a squeezed column,
  // the column squeezes further, so the bar always leaves it in view.
  static constexpr float MENU_REST_Y = 20.0f;
  // The shortest landscape window, in design units, at which a 13-card column
  // still shows MIN_CARD_STRIP of each card above the menu bar: head 46, two
  // rows of 124 with a gap of 8, half a card (62) and the bar's top (106)
  // under the column's first card, and 12 strips.
  static constexpr float MIN_CARD_STRIP = 16.0f;
  static constexpr float LANDSCAPE_MIN_WIN_HEIGHT = 46 + 124 + 8 + 124 - 62 + 106 + 62 + 12 * MIN_CARD_STRIP;
  // Units kept free between a caption and each side of its button.
  static constexpr float CAPTION_MARGIN = 10.0f;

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
  // How far below the bottom edge the hidden bar's centre goes, past half its height.
  static constexpr float MENU_HIDE_DEPTH = 150.0f;
  static constexpr float MENU_SHOWN_Y = 20.0f;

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
  void setAppNum(int n);
  void changeAppText();
  // The app-wall button with its count badge, dropped onto the menu bar;
  // built again with every menu layout, each time asking the host's count.
  void addAppwall();
  void appwallTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // Subscribes the table to "ImagePickerEvent" (user data: a std::string*
  // holding the picture's path), handled like the host's photo completion.
  void listenImagePicker();

  // --- the table's state, in its declaration order -----------------------------
  // Initialised here; model.cpp's destructor forgets it (the nodes belong to
  // the scene graph). The cell groups hold the spec's cell vectors, nodes and
  // saved texts, which keep their names below.
  CellGroup moveGroup{CellGroup::Role::Move, MOVE_CELL_COUNT};
  CellGroup helpGroup{CellGroup::Role::Help, HELP_CELL_COUNT};
  CellGroup downGroup{CellGroup::Role::Down, DOWN_CELL_COUNT};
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
  engine::ui::Widget* appwallButton = nullptr;
  engine::ui::Text* appwallText = nullptr;
  int appNum = 0;
  std::vector<Card_Info> cardList;
  std::vector<Card_Info> cloneList;
  // The classic number of the deal on the table (0: shuffled), and the one
  // the next initCards deals.
  int32_t dealNumber = 0;
  int32_t requestedDeal = 0;
  std::vector<Poker*> pokerList;
  engine::ui::ImageView* backImage = nullptr;
  std::string backTexture;
  engine::Node*& helpNode = helpGroup.node;
  engine::Node*& downNode = downGroup.node;
  engine::Node*& moveNode = moveGroup.node;
  engine::ui::Widget* menuRoot = nullptr;
  engine::ui::Widget* headRoot = nullptr;
  std::string operationStr;
  std::string cardListStr;
  std::string cloneListStr;
  std::vector<std::string>& moveStrList = moveGroup.texts;
  std::vector<std::string>& helpStrList = helpGroup.texts;
  std::vector<std::string>& downStrList = downGroup.texts;
  uint64_t dealCount = 0;
  int dealRow = 1;
  int dealColumn = 1;
  std::vector<std::vector<Poker*>>& moveCells = moveGroup.cells;
  std::vector<std::vector<Poker*>>& downCells = downGroup.cells;
  std::vector<std::vector<Poker*>>& helpCells = helpGroup.cells;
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
  // `wanted` when it can be shown, else the name to show instead ("" for none).
  std::string showableBackground(const std::string& wanted, bool retry);
  // The last background that could not be shown, and what was shown instead.
  std::string refusedBackground_;
  std::string refusedBackgroundStandIn_;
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

  // --- hostcalls.cpp -----------------------------------------------------------
  // The app wall's resting place on the bar for the current window and hand;
  // with `drop` it falls there from above the window, else it is put there.
  void placeAppwall(bool drop);
};
