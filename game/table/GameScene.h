#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/scene/Layer.h"
#include "game/record/UserData.h"

namespace engine {
class SettingsBatch;
class SettingsStore;
namespace ui {
class ImageView;
class Text;
class Widget;
}  // namespace ui
}  // namespace engine

class Poker;

// The table: owns the board (eight move cells, four help cells, four down
// cells), every counter of the game in progress and the saved game. One class
// split over files by concern: model, deal, layout, score, savegame, menubar,
// undo, prop, hints, autocollect, hostcalls.
//
// Cell numbers are 1-based in arguments, card fields and node names; the
// saved-game keys number cells from 0.
class GameScene : public engine::Layer {
 public:
  struct Card_Info {
    int32_t face = 0;
    int32_t suit = 0;
    bool operator==(const Card_Info&) const = default;
  };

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

  // One hinted move.
  struct Tips_info {
    Poker* card = nullptr;
    int toMoveCell = 0;
    int count = 0;
    int toHelpCell = 0;
    int toDownCell = 0;
    int type = 0;
  };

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
  };

  static constexpr int MOVE_CELL_COUNT = 8;
  static constexpr int HELP_CELL_COUNT = 4;
  static constexpr int DOWN_CELL_COUNT = 4;
  static constexpr int DECK_SIZE = 52;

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
  static constexpr float DEAL_STEP_INTERVAL = 0.03f;
  static constexpr float DEAL_FLIGHT_TIME = 0.15f;
  static constexpr float CELL_SPACE_MOVE_TIME = 0.2f;
  // A column is squeezed once it would reach below this world y.
  static constexpr float COLUMN_BOTTOM_Y = 150.0f;

  // Scheduler keys of the table's timed call-backs, so every file of the
  // class (and the tests) name the same schedule.
  static constexpr const char* kRollInKey = "rollInCard";
  static constexpr const char* kClockKey = "updateSomething";
  static constexpr const char* kAutoTipsKey = "startAutoTips";

  static GameScene* create(ScreenOrientation orientation, Operate_Mode mode);
  using engine::Layer::init;
  virtual bool init(ScreenOrientation orientation, Operate_Mode mode);
  ~GameScene() override;

  // --- model ---------------------------------------------------------------
  Poker* getFrountPoke(unsigned long n);
  engine::Node* getPreNode(Poker* card);
  // The cell node numbered n under a container, or null.
  static engine::Node* cellNode(engine::Node* container, int n);

  // --- deal and game lifecycle ---------------------------------------------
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
  Card_Info popCard();
  // The 52 cards, suit 1 to 4, each Ace to King.
  static std::vector<Card_Info> newDeck();

  // --- layout ----------------------------------------------------------------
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

  // --- score, steps and clock --------------------------------------------------
  void initStatuBar();
  void stopAddTime();
  void resetIdelTime();
  // " mm:ss" as the time label prints it (minutes may pass 99).
  static std::string formatGameTime(uint64_t seconds);

  // --- undo, prop, hints, win ------------------------------------------------------
  void updataBtnBackStatu();
  void updataPropNum();
  void updataTipList();
  bool canWin();

  // --- menu bar --------------------------------------------------------------------
  void initMenu();

  // --- saved game ------------------------------------------------------------------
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
  static void saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);

  // Text forms of the saved game.
  static std::string cardInfoText(const Card_Info& info);
  static std::string cardInfoListText(const std::vector<Card_Info>& list);
  static std::string moveCellText(const std::vector<Poker*>& cell);
  static std::string plainCellText(const std::vector<Poker*>& cell);

  // --- host ------------------------------------------------------------------------
  static void showlog(std::string text);
  // The host's banner came or went; `height` is in screen pixels.
  void bannerShow(bool shown, float height);
  void setAppNum(int n);
  void changeAppText();

  // Members, in the table's declaration order.
  ScreenOrientation screenOrientation = SCREEN_AUTO;
  Operate_Mode operateMode = static_cast<Operate_Mode>(1);
  Card_Style cardStyle = 1;
  Cardback_Style cardbackStyle = 1;
  int gameState = 1;
  float faceDownSpace = 0.0f;
  float faceUpSpace = 0.0f;
  bool busy = false;
  uint64_t gameScore = 0;
  uint64_t gameSteps = 0;
  uint64_t gameTime = 0;
  bool clockRunning = false;
  bool gameStarted = false;
  float idleTime = 0.0f;
  bool tipsShowing = false;
  int propsUsed = 0;
  int combo = 0;
  engine::Node* comboNode = nullptr;
  engine::ui::Text* stepText = nullptr;
  engine::ui::Text* scoreText = nullptr;
  engine::ui::Text* timeText = nullptr;
  engine::ui::Widget* appwallButton = nullptr;
  engine::ui::Text* appwallText = nullptr;
  int appNum = 0;
  std::vector<Card_Info> cardList;
  std::vector<Card_Info> cloneList;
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
  bool menuShown = true;
  float bannerHeight = 0.0f;
  std::vector<engine::Node*> tipsNodes;

 protected:
  GameScene() = default;

 private:
  // Set-up's share of the layout: orientation, hand, offsets, the three
  // layouts, background, menu and status bars, cell placement.
  void setUpLayout(ScreenOrientation orientation, Operate_Mode mode);
  // The face-down pile of a new deal, based at y = base, and the deal timer.
  void layPile(float base);
  // The data half of one deal step: the next card into its column, flipping.
  Poker* dealNextCard();
  // Loads, fits and names the background picture the player record asks for.
  void fitBackground();
  // Loads `backTexture` and fits it: to the window's height in portrait, to
  // its width otherwise, bottom-left corner on the window's.
  void applyBackground();
  // The menu and head layouts of the current orientation and hand.
  void loadBarLayouts();
  void removeBarLayouts();
  // Adds the head layout again and refills its labels from the counters.
  void rebuildBars();
  void placeHead();
  void findStatusLabels();
  // The three labels from the counters (the starting texts when they are 0).
  void setStatusLabels();
  // Button captions and the prop badge; the handlers come with their buttons.
  void wireMenu();
  // Above the banner when one is up, else 20 units over the bottom edge.
  void placeMenu(bool raiseForBanner);
  static std::string languageText(int id);
  // A layout change during the deal puts every card where the deal would have.
  void finishRollIn();
  void finishDeal();
  // Queues a write of saved-game keys on the task pool's ordered I/O queue.
  static void enqueueWrite(std::function<void(engine::SettingsStore&)> write);
};
