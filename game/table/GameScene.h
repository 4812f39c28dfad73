#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "engine/scene/Layer.h"
#include "engine/storage/SettingsBatch.h"
#include "game/record/UserData.h"
#include "game/table/PositionSolver.h"
#include "game/table/SolverWorker.h"

namespace engine {
class SettingsStore;
namespace ui {
class ImageView;
class Layout;
class Text;
class Widget;
enum class TouchEventType;
}  // namespace ui
}  // namespace engine

class Poker;

// The table: owns the board (eight move cells, four help cells, four down
// cells), every counter of the game in progress and the saved game. One class
// split over files by concern: model, rules, deal, moves, autocollect, undo,
// hints, score, savegame, prop, layout, menubar, tips, appearance, hostcalls; each
// heading below names the file that defines what stands under it. The card
// rules themselves are pure functions in CardRules.h.
//
// Cell numbers are 1-based in arguments, card fields and node names; the
// saved-game keys number cells from 0.
class GameScene : public engine::Layer {
 public:
  // --- model.cpp: construction, the board's types and accessors ----------------
  struct Card_Info {
    int32_t face = 0;
    int32_t suit = 0;
    bool operator==(const Card_Info&) const = default;
  };

  // Values of gameState (4 is not used). The member stays a plain int, as
  // the saved game writes it.
  enum Game_State : int {
    STATE_CONSTRUCTED = 1,
    STATE_DEALING = 2,
    STATE_PLAYING = 3,
    STATE_FINISHED = 5,
  };

  static constexpr int MOVE_CELL_COUNT = 8;
  static constexpr int HELP_CELL_COUNT = 4;
  static constexpr int DOWN_CELL_COUNT = 4;
  static constexpr int DECK_SIZE = 52;

  static GameScene* create(ScreenOrientation orientation, Operate_Mode mode);
  ~GameScene() override;
  Poker* getFrountPoke(unsigned long n);
  engine::Node* getPreNode(Poker* card);
  // The cell node numbered n under a container, or null.
  static engine::Node* cellNode(engine::Node* container, int n);
  // The 52 cards, suit 1 to 4, each Ace to King.
  static std::vector<Card_Info> newDeck();
  // Text forms of cards and cells, as the saved game writes them.
  static std::string cardInfoText(const Card_Info& info);
  static std::string cardInfoListText(const std::vector<Card_Info>& list);
  static std::string moveCellText(const std::vector<Poker*>& cell);
  static std::string plainCellText(const std::vector<Poker*>& cell);

  // --- rules.cpp ---------------------------------------------------------------
  // Pure reads of the board; cell numbers 1-based, anything out of range
  // refuses.
  static bool isdifferentcolor(int32_t a, int32_t b);
  bool selfCanMove(Poker* card);
  int getCanMoveStep(Poker* card, int target);
  bool canMoveToCell(Poker* card, int target, bool showTips);
  bool canHeldToCell(Poker* card, int help);
  bool canDownToCell(Poker* card, int down);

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
  void initnlist();
  void initclist();
  void inithlist();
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
  static constexpr int TITLE_TEXT = 191;
  static constexpr int DEAL_TITLE_TEXT = 190;
  static constexpr float DEAL_STEP_INTERVAL = 0.03f;
  static constexpr float DEAL_FLIGHT_TIME = 0.15f;
  // The deal's scheduler key; like the clock's and the hints' (score.cpp) it
  // is a constant, so every file of the class (and the tests) name the same
  // schedule.
  static constexpr const char* kRollInKey = "rollInCard";
  // The press catcher over the table while it deals.
  static constexpr const char* kDealCatcherName = "dealCatcher";

  // --- moves.cpp ---------------------------------------------------------------
  // Targets return a cell number, 0 for none.
  int getClickMoveCell(Poker* card);
  int getClickHelpCell(Poker* card);
  int getClickDownCell(Poker* card);
  bool isCollisonMoveCell(Poker* card, int n);
  bool isCollisonHelpCell(Poker* card, int n);
  bool isCollisonDownCell(Poker* card, int n);
  int getCollisionMoveCell(Poker* card);
  int getCollisionHelpCell(Poker* card);
  int getCollisionDownCell(Poker* card);
  // Where a released card goes, by the table's order: a down cell first,
  // then a move cell, then a help cell. A dropped card completes there at
  // once, a tapped one flies; false when no cell takes the card.
  bool dropPoke(Poker* card);
  bool tapPoke(Poker* card);
  // Flights of 0.3 s; dropped while `busy`.
  void clickMovePoke(Poker* card, unsigned long n, bool undo);
  void clickHelpPoke(Poker* card, unsigned long n, bool undo);
  void clickDownPoke(Poker* card, unsigned long n, bool undo);
  void clickMovePokeCallFun(engine::Node* node, unsigned long n, bool undo);
  void clickHelpPokeCallFun(engine::Node* node, unsigned long n, bool undo);
  void clickDownPokeCallFun(engine::Node* node, unsigned long n, bool undo);
  // Completions: the board, the scene graph, undo record, score, sound,
  // save, hints and spacing, then automatic collection.
  void movePoke(Poker* card, unsigned long n, bool undo);
  void helpPoke(Poker* card, unsigned long n, bool undo);
  void downPoke(Poker* card, unsigned long n, bool undo);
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

  // --- undo.cpp ----------------------------------------------------------------
  enum OperationType : int32_t {
    HELP_TO_MOVE = 1,
    DOWN_TO_MOVE = 2,
    MOVE_TO_MOVE = 3,
    MOVE_TO_DOWN = 4,
    HELP_TO_DOWN = 5,
    DOWN_TO_HELP = 6,
    MOVE_TO_HELP = 7,
    PROP_TO_DOWN = 8,
  };

  // One undo record; the ten fields in their saved order.
  struct Operation_Info {
    int32_t type = 0;
    int32_t fromMoveCell = 0;
    int32_t fromMoveRow = 0;
    int32_t toMoveCell = 0;
    int32_t toMoveRow = 0;
    int32_t fromDownCell = 0;
    int32_t toDownCell = 0;
    int32_t fromHelpCell = 0;
    int32_t toHelpCell = 0;
    int32_t score = 0;
  };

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

  // One undone move that redo makes again: the record the undo took off the
  // list, and the combo count the undo reset.
  struct Redo_Info {
    Operation_Info op;
    int32_t combo = 0;
  };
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
  static constexpr int REDO_TEXT = 220;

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
  // Hooks the menu bar's "tip" button to tipsTouch.
  void wireTipButton();
  static constexpr float TIPS_BUTTON_MOVE_TIME = 0.5f;
  static constexpr float TIPS_BUTTON_DELAY = 0.15f;
  static constexpr float TIPS_AUTO_MOVE_TIME = 0.3f;
  static constexpr float TIPS_AUTO_DELAY = 0.2f;
  static constexpr float TIPS_FADE_TIME = 0.1f;
  static constexpr float TIPS_BLINK_TIME = 0.3f;
  static constexpr int TIPS_GHOST_Z = 10;
  static constexpr const char* kTipsFrameFile = "card_yellow_box.png";

  // --- score.cpp: score, steps, clock and combo --------------------------------
  void initStatuBar();
  void startAddTime();
  void stopAddTime();
  // The clock counts play: it stands still while a full page (settings,
  // themes, statistics) covers the table and goes on when the last one
  // closes. The pages call this as they come and go.
  void fullPageChanged();
  // A full page is on stage above the table.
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
  static constexpr int DEAL_LABEL_TEXT = 230;
  // The widest values the bar keeps room for, so that the labels stand
  // still while the counters grow: a game collects 52 cards for at most
  // 1010 points (undo takes back what it undoes), and moves and hours
  // rarely reach these. A text wider still widens its slot.
  static constexpr uint64_t STATUS_ROOM_SCORE = 9999;
  static constexpr uint64_t STATUS_ROOM_STEPS = 9999;
  static constexpr uint64_t STATUS_ROOM_TIME = 999 * 60 + 59;
  static constexpr const char* kDealLabelName = "deal";
  static constexpr float CLOCK_INTERVAL = 1.0f;
  static constexpr float IDLE_TIPS_TIME = 8.0f;
  static constexpr float AUTO_TIPS_INTERVAL = 2.0f;
  // A player away from the table is shown this many automatic hints; then
  // they rest (nothing more is drawn) until the next touch or key.
  static constexpr int AUTO_TIPS_BEFORE_REST = 3;
  static constexpr const char* kComboLayout = "GameScene/combo.csb";
  static constexpr const char* kClockKey = "updateSomething";
  static constexpr const char* kAutoTipsKey = "startAutoTips";

  // --- savegame.cpp ------------------------------------------------------------
  // Keys of the saved game in the settings store; the three cell groups'
  // keys end in the cell's number from 0 ("save_move0" to "save_move7").
  static constexpr const char* kSavedStateKey = "save_game_state";
  static constexpr const char* kSavedStepKey = "save_step";
  static constexpr const char* kSavedTimeKey = "save_time";
  static constexpr const char* kSavedScoreKey = "save_score";
  static constexpr const char* kSavedComboKey = "game_combo";
  static constexpr const char* kSavedDownPrefix = "save_down";
  static constexpr const char* kSavedMovePrefix = "save_move";
  static constexpr const char* kSavedHelpPrefix = "save_help";
  static constexpr const char* kSavedCardListKey = "card_list";
  static constexpr const char* kSavedCloneListKey = "clone_list";
  static constexpr const char* kSavedOperationKey = "oprate_step";
  // The redo list: entries of eleven numbers, the record and the combo.
  static constexpr const char* kSavedRedoKey = "redo_step";
  // Solve-from-here played a move of the game, so its win is not counted.
  static constexpr const char* kSavedSolverPlayedKey = "solver_played";
  // The classic number of the deal in "clone_list", 0 for a shuffled one;
  // written with it.
  static constexpr const char* kSavedDealNumberKey = "deal_number";

  // Everything one full save writes, copied on the main thread so the writer
  // thread never touches the table.
  struct SaveSnapshot {
    int gameState = 0;
    uint64_t gameSteps = 0;
    uint64_t gameTime = 0;
    uint64_t gameScore = 0;
    int combo = 0;
    std::vector<std::string> downStr;  // 4
    std::vector<std::string> moveStr;  // 8
    std::vector<std::string> helpStr;  // 4
    std::string cardListStr;
    std::string operationStr;
    std::string redoStr;
    bool solverPlayed = false;
  };

  void updataMoveStrAtCell(int n);
  void updataHelpStrAtCell(int n);
  void updataDownStrAtCell(int n);
  void updataMoveStr();
  void save();
  void saveCloneList();
  void saveCardList();
  SaveSnapshot takeSnapshot() const;
  // The writer's work: the whole snapshot as one all-or-nothing batch, keys
  // in the saved-game order.
  static bool writeSnapshot(engine::SettingsStore& store, const SaveSnapshot& snapshot);
  // The snapshot's keys, in that order, added to a batch.
  static void addSnapshot(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveRedo(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveSolverPlayed(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);

  // One card of a saved move cell: face, suit and the card type it had.
  struct SavedCard {
    int32_t face = 0;
    int32_t suit = 0;
    int32_t type = 0;
  };
  // The saved game as read back from the store, checked before anything of
  // the table changes.
  struct SavedGame {
    uint64_t gameSteps = 0;
    uint64_t gameTime = 0;
    uint64_t gameScore = 0;
    int combo = 0;
    std::vector<std::vector<Card_Info>> down;  // 4 cells, bottom card first
    std::vector<std::vector<Card_Info>> help;  // 4
    std::vector<std::vector<SavedCard>> move;  // 8
    std::vector<Card_Info> cardList;
    // Empty when the saved deck of the deal was unusable (a replay then
    // shuffles anew); cloneFault says why.
    std::vector<Card_Info> cloneList;
    std::string cloneFault;
    // 0 unless the key names the very deck in cloneList.
    int32_t dealNumber = 0;
    std::vector<Operation_Info> operations;
    // Empty when the saved redo list was unusable (the game is restored
    // without it); redoFault says why.
    std::vector<Redo_Info> redo;
    std::string redoFault;
    bool solverPlayed = false;
  };
  // Whether the saved cells are exactly what the deal lays from the saved
  // deck (without a usable deck: the dealt shape, nothing parked or home).
  static bool laidAsDealt(const SavedGame& saved);
  // The clock's share of the saved game, written at every tick so a restart
  // does not lose the time since the last move.
  void saveTime();
  // Restores the saved game, or leaves the table as constructed when none is
  // saved or the saved table is damaged (one log line then).
  void read();
  // False with `fault` empty when no game is saved, false with the fault
  // named when the saved table is damaged; the store is only read.
  static bool loadSavedGame(const engine::SettingsStore& store, SavedGame& out, std::string& fault);
  // A saved text's entries, each split at its commas into numbers read the
  // way atoi reads them (saturating instead of overflowing).
  static std::vector<std::vector<int32_t>> splitSavedText(const std::string& text);
  static int32_t savedNumber(const std::string& piece);

  // The quiet mark of changes the settings file has not taken (another
  // program holds its lock, the disk is full, the directory is read-only):
  // "Not saved" in the window's bottom-left corner, beside the menu bar where
  // the bar leaves room and under it where the bar spans the window, so it
  // never covers a card at rest, a label or a button. While it shows, the
  // store is asked every SAVE_RETRY_INTERVAL to write what waits.
  void updataSaveMark();
  void placeSaveMark();
  void saveRetryTick(float dt);
  // Made once; the store's listener reaches the table through it only while
  // the table lives.
  void watchStore();
  static constexpr float SAVE_RETRY_INTERVAL = 1.0f;
  static constexpr float SAVE_MARK_MARGIN = 12.0f;
  static constexpr float SAVE_MARK_PADDING = 8.0f;
  static constexpr float SAVE_MARK_FONT_SIZE = 20.0f;
  static constexpr uint8_t SAVE_MARK_OPACITY = 140;
  static constexpr int SAVE_MARK_TEXT = 260;
  static constexpr const char* kSaveRetryKey = "saveRetryTick";
  static constexpr const char* kSaveMarkName = "saveMark";

  // --- prop.cpp: the arrange prop ---------------------------------------------
  // Spends one prop on the card the down cell of getPropDownCell needs next:
  // lifted out of its column (the cards on it close the gap) and flown onto
  // that down cell, scoring as a collection; from a help cell it goes by the
  // ordinary tap move. Does nothing without a prop, outside play, past
  // MAX_PROPS_PER_GAME uses or while `busy`.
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
  static constexpr int MAX_PROPS_PER_GAME = 9998;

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

  static constexpr float FACE_DOWN_SPACE = 15.0f;
  static constexpr float FACE_UP_SPACE = 40.0f;
  static constexpr float CELL_SPACE_MOVE_TIME = 0.2f;
  // A column is squeezed once it would reach below this world y.
  static constexpr float COLUMN_BOTTOM_Y = 150.0f;
  // Where a menu bar (resting at MENU_REST_Y) would cover a squeezed column,
  // the column squeezes further, so the bar always leaves it in view.
  static constexpr float MENU_REST_Y = 20.0f;
  // The shortest landscape window, in design units, at which a 13-card column
  // still shows MIN_CARD_STRIP of each card above the menu bar: head 46, two
  // rows of 124 with a gap of 8, half a card (62) and the bar's top (106)
  // under the column's first card, and 12 strips.
  static constexpr float MIN_CARD_STRIP = 16.0f;
  // Units kept free between a caption and each side of its button.
  static constexpr float CAPTION_MARGIN = 10.0f;
  // Shrinks a button's caption until it keeps CAPTION_MARGIN from both
  // sides; the menu's and the dialogs' buttons alike.
  static void fitCaption(engine::ui::Text* label, float buttonWidth);
  static constexpr float LANDSCAPE_MIN_WIN_HEIGHT = 46 + 124 + 8 + 124 - 62 + 106 + 62 + 12 * MIN_CARD_STRIP;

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
  static constexpr float MENU_MOVE_TIME = 0.3f;
  // How far below the bottom edge the hidden bar's centre goes, past half its height.
  static constexpr float MENU_HIDE_DEPTH = 150.0f;
  static constexpr float MENU_SHOWN_Y = 20.0f;

  // --- keyboard.cpp: shortcuts and keyboard play -------------------------------
  // A place the keyboard focus can stand on: a move, help or down cell.
  enum Focus_Kind : int { FOCUS_MOVE = 1, FOCUS_HELP = 2, FOCUS_DOWN = 3 };
  struct Focus_Place {
    int kind = FOCUS_MOVE;
    int cell = 1;
    bool operator==(const Focus_Place&) const = default;
  };

  // The table's key listener: the back key (on release), the shortcuts and
  // keyboard play (on press). True when the key was the table's.
  bool onKeyEvent(const engine::KeyInput& key);
  // Ctrl+N, Ctrl+R, Ctrl+Z, Ctrl+Y (and Ctrl+Shift+Z) and H, each as its
  // button; false for other keys.
  bool shortcutKey(const engine::KeyInput& key);
  // Arrows, Shift+Up/Down, Enter and Space on the board.
  void playKey(const engine::KeyInput& key);
  void moveFocus(engine::KeyCode arrow);
  // Shift+Up (+1) and Shift+Down (-1): how many cards from the top of the
  // focused column Enter picks up (0: Enter taps the top card).
  void changeFocusDepth(int delta);
  // Enter or Space: a tap, picking up the chosen run, or putting it down.
  void focusEnter();
  // The first `depth` cards from the top of a column, bottom one first (all
  // of a free cell's one card for any depth above 0).
  Poker* focusCard(const Focus_Place& place, int depth);
  // The longest run the focused cell lets the keyboard pick up.
  int maxFocusDepth(const Focus_Place& place);
  // The world box the focus frame draws round: the chosen cards, or the
  // cell (a column's top card, as a drop sees it).
  engine::Rect focusBox(const Focus_Place& place, int depth);
  // The two rows of places in screen order (left to right): the free cells
  // and foundations above, the columns below.
  std::vector<Focus_Place> focusRow(bool upper);
  void showFocusFrame();
  void hideFocusFrame();
  void updataFocusFrame();
  // Keeps the frames on their cards while cards move after a key.
  void followFocus(float dt);
  void cancelHold();
  // A tap on the card, and a drag of it (with the cards on it) that lets go
  // with its box centred on `worldCentre`: the card's own touch handling,
  // so every gate, target rule and refusal is the same as by mouse.
  void keyTap(Poker* card);
  void keyDrop(Poker* card, engine::Vec2 worldCentre);
  // Whether any dialog is open over the table.
  static bool dialogOpen();
  static constexpr int FOCUS_Z = 20;
  // Units the frame stands off the box it surrounds.
  static constexpr float FOCUS_MARGIN = 6.0f;
  static constexpr uint8_t HELD_FRAME_OPACITY = 140;
  // Following stops this long after the last key once nothing flies.
  static constexpr float FOCUS_FOLLOW_TIME = 0.6f;
  static constexpr const char* kFocusFollowKey = "followFocus";

  // --- solver.cpp: whether the position can be won, and solve from here ------
  // The answer for the position on the table, as the mark and the
  // automation state show it.
  enum Solve_State : int { SOLVE_OFF = 0, SOLVE_PENDING = 1, SOLVE_WINNABLE = 2, SOLVE_LOST = 3, SOLVE_UNKNOWN = 4 };
  // The position changed (a deal landed, a move or an undo completed, a
  // restore): the search for the old one stops and a new one starts once
  // the table has been still for SOLVE_DEBOUNCE_TIME. Nothing at all while
  // the solver switch is off.
  void positionChanged();
  // The table's cards as the solver sees them.
  solver::Position currentPosition() const;
  // The rule the verdict follows: with automatic collection on, a position
  // is winnable only if it can be won with the table's collection after
  // every move.
  static solver::Collection solveCollection();
  // The per-frame work while a search is due, running or being played: the
  // debounce, the answer, the next move of solve-from-here.
  void solverTick(float dt);
  void applySolveResult(const solver::Result& result);
  // The switch was turned: off stops everything and hides the mark.
  void solverSwitchChanged();
  // Automatic collection was switched: the verdict is asked again under the
  // new rule.
  void collectSwitchChanged();
  // A new deal or replay: no answer, no play, nothing played by the solver.
  void forgetSolve();
  // Plays the solver's moves one every SOLVE_PLAY_INTERVAL s with the
  // table's own flights until the game is won, a touch or a key stops it, or
  // the position turns out not to be winnable. A position that cannot be
  // won, or whose answer is not in yet, is said so in a floating message.
  void solveFromHere();
  void stopSolveFromHere();
  // One planned move as an ordinary flight; false when it cannot start.
  bool playSolverMove(const solver::Move& move);
  // The answer's first move as a hint, when the answer is for the position
  // on the table and winnable; false otherwise.
  bool solverTip(Tips_info& tip);
  // The message for a move that lost a winnable game: what the move and the
  // collection after it did.
  std::string lostMessage() const;
  // A game solve-from-here played ends in the Solved dialog.
  void openSolvedDialog();
  // The mark in the status bar, made beside the clock's label; the bar's fit places it.
  void placeSolverMark();
  void updataSolverMark();
  // Ctrl+G (deal by number) and Ctrl+Shift+S (solve from here), and any key
  // stopping solve-from-here; false for every other key.
  bool solverShortcutKey(const engine::KeyInput& key);
  // The deal-number dialog, when none is open.
  void openDealDialog();
  static constexpr float SOLVE_DEBOUNCE_TIME = 0.25f;
  static constexpr float SOLVE_PLAY_INTERVAL = 0.4f;
  // The search's budget, chosen by bench/VerdictBench.cpp over the classic
  // deals 1 to 32000 and a thousand random ones: the library holds about
  // 600 bytes a position it has seen, so its iterations are kept few; our
  // own search holds at most SOLVE_MAX_MEMORY and looks at so many
  // positions, the first SOLVE_BEST_FIRST_POSITIONS best first. The
  // seconds are the worker's processor time, so a busy machine changes no
  // answer.
  static constexpr int64_t SOLVE_MAX_ITERATIONS = 40'000;
  static constexpr double SOLVE_MAX_SECONDS = 2.0;
  static constexpr int64_t SOLVE_MAX_POSITIONS = 3'000'000;
  static constexpr size_t SOLVE_MAX_MEMORY = size_t{32} << 20;
  static constexpr int64_t SOLVE_BEST_FIRST_POSITIONS = 700'000;
  static constexpr float SOLVE_LOST_TIP_TIME = 2.5f;
  static constexpr float SOLVE_TIP_TIME = 2.0f;
  static constexpr int SOLVER_TEXT_WINNABLE = 192;
  static constexpr int SOLVER_TEXT_LOST = 193;
  static constexpr int SOLVER_TEXT_UNKNOWN = 194;
  static constexpr int SOLVER_TEXT_LOST_TIP = 195;
  static constexpr int SOLVER_TEXT_LOST_COLLECTED_TIP = 203;
  static constexpr int SOLVER_TEXT_CANNOT_SOLVE = 204;
  static constexpr int SOLVER_TEXT_NO_ANSWER = 205;
  static constexpr int SOLVER_TEXT_LOOKING = 206;
  static constexpr int SOLVER_TEXT_GAME_OVER = 207;
  static constexpr const char* kSolverKey = "solverTick";
  static constexpr const char* kSolverMarkName = "solverMark";

  // --- tips.cpp: the floating message ------------------------------------------
  // `text` for `duration` seconds in `layout` (the lock tips layout when
  // empty), above everything in the running scene; a text wider than the
  // window wraps to it.
  void addTips(float duration, std::string text, std::string layout);
  void tipsMoveCallFun(engine::Node* node);
  // Every message on screen wrapped to the window again and moved where it
  // covers no text of an open dialog: run when a dialog opens and when the
  // window changes size.
  void placeTips();
  // A message's words wrap at the window's width less TIPS_MARGIN on either
  // side, and its backdrop ("back", `lineHeight` high for one line) grows
  // round them.
  static void wrapTips(engine::Node* tips, float windowWidth, float lineHeight);
  static constexpr const char* kLockTipsLayout = "GameScene/lock_tips.csb";
  static constexpr const char* kMoveTipsLayout = "GameScene/move_tips.csb";
  static constexpr int TIPS_Z = 999;
  static constexpr float TIPS_MARGIN = 20.0f;
  // The message's backdrop: wider than its words by TIPS_PADDING, and at
  // least TIPS_LINE_PADDING higher than wrapped words.
  static constexpr float TIPS_PADDING = 100.0f;
  static constexpr float TIPS_LINE_PADDING = 24.0f;
  static constexpr float TIPS_RISE = 50.0f;

  // --- appearance.cpp ----------------------------------------------------------
  // A new face or back style redraws every card in the cells at once; the
  // style already in use changes nothing.
  void resetCardStyle(Card_Style s);
  void resetCardbackStyle(Cardback_Style s);
  // Loads the background picture `name` (a file or a table texture) now.
  void resetDesktopTexture(std::string name);
  // Makes `path` the background and loads it BACK_TEX_DELAY s later.
  void setBackTex(std::string path);
  void resetBack();
  // Every card in the cells: the columns bottom card first, then the down
  // and the help cells.
  void forEachTableCard(const std::function<void(Poker*)>& visit);
  static constexpr float BACK_TEX_DELAY = 0.01f;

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
  static constexpr const char* kAppwallLayout = "GameScene/appwall.csb";
  static constexpr float APPWALL_DROP_TIME = 1.5f;
  // From the window's side edge, and above the bar's top.
  static constexpr float APPWALL_MARGIN = 20.0f;
  static constexpr float APPWALL_GAP = 10.0f;
  // Subscribes the table to "ImagePickerEvent" (user data: a std::string*
  // holding the picture's path), handled like the host's photo completion.
  void listenImagePicker();
  uint64_t imagePickerListener = 0;

  // --- the table's state, in its declaration order -----------------------------
  // Initialised here; model.cpp's destructor forgets it (the nodes belong to
  // the scene graph).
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
  engine::Node* helpNode = nullptr;
  engine::Node* downNode = nullptr;
  engine::Node* moveNode = nullptr;
  engine::ui::Widget* menuRoot = nullptr;
  engine::ui::Widget* headRoot = nullptr;
  std::string operationStr;
  std::string cardListStr;
  std::string cloneListStr;
  std::vector<std::string> moveStrList;
  std::vector<std::string> helpStrList;
  std::vector<std::string> downStrList;
  uint64_t dealCount = 0;
  int dealRow = 1;
  int dealColumn = 1;
  std::vector<std::vector<Poker*>> moveCells;
  std::vector<std::vector<Poker*>> downCells;
  std::vector<std::vector<Poker*>> helpCells;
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
  std::vector<engine::Node*> tipsNodes;
  // Where each message in tipsNodes began its rise (placeTips moves it), and
  // its backdrop's height for one line.
  struct Tips_Place {
    float baseY;
    float lineHeight;
  };
  std::map<const engine::Node*, Tips_Place> tipsPlaces;
  Focus_Place focusPlace;
  int focusDepth = 0;
  bool focusShown = false;
  bool holding = false;
  Focus_Place heldPlace;
  int heldDepth = 0;
  float focusFollowTime = 0.0f;
  engine::ui::ImageView* focusFrame = nullptr;
  engine::ui::ImageView* heldFrame = nullptr;
  std::unique_ptr<SolverWorker> solverWorker;
  int solveState = SOLVE_OFF;
  // The last winnable-or-not answer, for the message when a move loses the game.
  int lastVerdict = SOLVE_OFF;
  uint64_t solveJob = 0;
  // Seconds until the search starts; below 0 when none is due.
  float solveDelay = -1.0f;
  bool solveRunning = false;
  // The answer's moves, the position they start from and the rule they
  // follow.
  solver::Position solvedPosition;
  std::vector<solver::Move> solvedMoves;
  solver::Collection solvedCollection = solver::Collection::Optional;
  // The answer was asked for solve-from-here to play.
  bool solvedForPlay = false;
  // The last position found winnable, for what the move that lost it did.
  solver::Position winnablePosition;
  bool autoSolving = false;
  float autoSolveWait = 0.0f;
  // The moves being played, and the position the next one starts from.
  std::vector<solver::Move> autoPlan;
  solver::Position autoExpected;
  size_t autoNext = 0;
  // Solve-from-here played a move of this game: its win is not counted.
  bool solverPlayed = false;
  engine::ui::Text* solverMark = nullptr;
  engine::ui::Layout* saveMark = nullptr;
  engine::ui::Text* saveMarkText = nullptr;
  bool saveRetryQueued = false;
  // The store's listener may fire on the saved-game writer's thread, and
  // after the table is gone: it only asks the main thread to look, and only
  // while the table lives.
  struct StoreWatch {
    std::atomic<bool> alive{true};
    GameScene* table = nullptr;  // main thread only
  };
  std::shared_ptr<StoreWatch> storeWatch;
  // A shortcut acted on its press; its release is swallowed.
  bool shortcutRelease = false;
  engine::KeyCode shortcutReleaseKey = engine::KeyCode::Other;

 protected:
  // --- model.cpp ---------------------------------------------------------------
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
  // The language table's text by id; every text the table shows goes through it.
  static std::string languageText(int id);
  void findStatusLabels();
  // The three labels from the counters (the starting texts when they are 0).
  void setStatusLabels();

  // --- savegame.cpp ------------------------------------------------------------
  // Saved-game keys on the task pool's ordered I/O queue, or into the open
  // write scope's batch.
  void queueWrite(engine::SettingsBatch batch);

  // While one is alive, the saved-game writes and the player record's
  // changes gather into one batch that reaches the store as one transaction
  // when the outermost scope closes: a kill can never keep a move's count of
  // games without its save, or a win's save without its statistics.
  class WriteScope {
   public:
    explicit WriteScope(GameScene* table);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

   private:
    GameScene* table_;
  };
  int writeScopeDepth_ = 0;
  engine::SettingsBatch scopeBatch_;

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

  // --- hostcalls.cpp -----------------------------------------------------------
  // The app wall's resting place on the bar for the current window and hand;
  // with `drop` it falls there from above the window, else it is put there.
  void placeAppwall(bool drop);
};
