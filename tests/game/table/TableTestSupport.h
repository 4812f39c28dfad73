#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/GameSingletons.h"
#include "game/card/Poker.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

// A small asset folder of our own for the card and table tests: the four
// CSV tables, the card layouts and the table's layouts with cells of a known
// size, so positions can be worked out by hand. Frames go straight into the
// sprite-frame cache.
namespace tabletest {

constexpr float kCardW = 100;
constexpr float kCardH = 140;
constexpr float kHeadH = 46;
constexpr float kMenuH = 84;
// The background picture in design units (pixels / 2, the asset density).
constexpr float kDeskW = 128;
constexpr float kDeskH = 72;

inline std::string makeDir() { return harness::makeTempDir("fc-table"); }

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Face styles 1 (no prefix) and 2 ("s2_") share a layout, style 4 ("s4_")
// has its own; the prefix shows in every frame name the face asks for.
inline std::string faceLayout(const std::string& prefix) {
  auto part = [&](const char* name, const std::string& frame, int x, int y) {
    return std::string(R"({"type":"ImageView","name":")") + name + R"(","position":[)" + std::to_string(x) + "," +
           std::to_string(y) + R"(],"image":{"file":")" + prefix + frame + R"(","kind":"plist"}})";
  };
  return R"({"version":1,"root":{"type":"Node","name":"poker","children":[)"
         R"({"type":"ImageView","name":"back","position":[0,0],"image":{"file":")" +
         prefix + R"(card_front.png","kind":"plist"},"children":[)" + part("s_suit", "card_type_1.png", 12, 120) + "," +
         part("m_suit", "card_middle_1.png", 12, 95) + "," + part("num", "black_1.png", 50, 70) + "," +
         part("b_suit", "card_type_big_1.png", 50, 40) + "]}]}}";
}

inline std::string cellsJson(int count, float gap) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ",";
    s += R"({"type":"ImageView","name":")" + std::to_string(i + 1) + R"(","position":[)" +
         std::to_string(kCardW / 2 + static_cast<float>(i) * (gap + kCardW)) + "," + std::to_string(kCardH / 2) +
         R"(],"image":{"file":"cell.png","kind":"plist"}})";
  }
  return s;
}

inline std::string tableLayout() {
  // Deliberately wrong initial places: the table must move everything.
  auto container = [](const char* name, int count) {
    return std::string(R"({"type":"Node","name":")") + name + R"(","position":[3,3],"size":[)" +
           std::to_string(count * 100 + (count - 1) * 5) + "," + std::to_string(static_cast<int>(kCardH)) +
           R"(],"children":[)" + cellsJson(count, 5) + "]}";
  };
  return R"({"version":1,"root":{"type":"Node","name":"table","children":[)"
         R"({"type":"ImageView","name":"back","position":[10,10],"touchEnabled":true,)"
         R"("image":{"file":"desk/desk_1.png"},"children":[)" +
         container("help", 4) + "," + container("down", 4) + "," + container("move", 8) + "]}]}}";
}

inline std::string menuLayout() {
  std::string buttons;
  const char* names[] = {"back", "tip", "prop", "start", "theme", "seting", "redo"};
  for (int i = 0; i < 7; ++i) {
    if (i) buttons += ",";
    buttons += std::string(R"({"type":"Button","name":")") + names[i] + R"(","position":[)" +
               std::to_string(100 + i * 100) +
               R"(,42],"normal":{"file":"btn.png","kind":"plist"},"children":[)"
               R"({"type":"Text","name":"Label","text":"x","fontSize":15,"position":[40,17]})";
    if (std::string(names[i]) == "prop") {
      buttons += R"(,{"type":"ImageView","name":"red","visible":false,"position":[70,70],)"
                 R"("image":{"file":"badge.png","kind":"plist"},"children":[)"
                 R"({"type":"Text","name":"num","text":"0","fontSize":17,"position":[17,17]}]})";
    }
    buttons += "]}";
  }
  return R"({"version":1,"root":{"type":"Node","name":"menuRoot","children":[)"
         R"({"type":"Layout","name":"menu","anchor":[0.5,0],"position":[0,0],"size":[1280,84],"children":[)" +
         buttons + "]}]}}";
}

inline std::string headLayout() {
  return R"({"version":1,"root":{"type":"Node","name":"headRoot","children":[)"
         R"({"type":"ImageView","name":"head","position":[0,0],"size":[1280,46],)"
         R"("image":{"file":"head.png","kind":"plist"},"scale9":{"capInsets":[4,4,4,4]},"children":[)"
         R"({"type":"Text","name":"score","text":"s","fontSize":24,"position":[200,24]},)"
         R"({"type":"Text","name":"time","text":"t","fontSize":24,"position":[640,24]},)"
         R"({"type":"Text","name":"step","text":"m","fontSize":24,"position":[1000,24]}]}]}})";
}

inline void writeAssets(const std::filesystem::path& root) {
  const std::string head = "id,note,a,b,c\nint,string,string,string,string\n";
  writeText(root / "csv/language.csv", head +
                                           "1,score,CScore,Score,TScore\n"
                                           "2,time,CTime,Time,TTime\n"
                                           "3,steps,CMoves,Moves,TMoves\n"
                                           "4,undo,CUndo,Undo,TUndo\n"
                                           "5,hint,CHint,Hint,THint\n"
                                           "6,prop,CArrange,Arrange,TArrange\n"
                                           "7,new,CNew,New Game,TNew\n"
                                           "8,theme,CThemes,Themes,TThemes\n"
                                           "9,settings,CSettings,Settings,TSettings\n"
                                           "220,redo,CRedo,Redo,TRedo\n");
  writeText(root / "csv/cardstyle.csv", head +
                                            "1,0,p1.png,poker/face_a.csb,\n"
                                            "2,0,p2.png,poker/face_a.csb,s2_\n"
                                            "4,0,p4.png,poker/face_b.csb,s4_\n");
  writeText(root / "csv/cardbackstyle.csv", head +
                                                "1,0,back_1.png,pb1.png,0\n"
                                                "2,0,back_2.png,pb2.png,3\n"
                                                "3,0,,pb3.png,5\n");
  writeText(root / "csv/desktopstyle.csv", head + "1,0,desk/desk_1.png,pd1.png,0\n");
  writeText(root / "poker/face_a.csb", faceLayout(""));
  writeText(root / "poker/face_b.csb", faceLayout("s4_"));
  writeText(
      root / "poker/poker_back.csb",
      R"({"version":1,"root":{"type":"Node","name":"poker","children":[)"
      R"({"type":"ImageView","name":"back","position":[0,0],"image":{"file":"layout_back.png","kind":"plist"}}]}})");
  for (const char* file : {"GameScene/GameScene_H.csb", "GameScene/GameScene_H_R.csb", "GameScene/GameScene_V.csb",
                           "GameScene/GameScene_V_R.csb"}) {
    writeText(root / file, tableLayout());
  }
  for (const char* file :
       {"GameScene/Menu_H.csb", "GameScene/Menu_H_R.csb", "GameScene/Menu_V.csb", "GameScene/Menu_V_R.csb"}) {
    writeText(root / file, menuLayout());
  }
  for (const char* file : {"GameScene/Head_H.csb", "GameScene/Head_V.csb"}) writeText(root / file, headLayout());
  writeText(root / "GameScene/appwall.csb",
            R"({"version":1,"root":{"type":"Node","name":"appwall","children":[)"
            R"({"type":"Button","name":"back","position":[0,0],"normal":{"file":"wall.png","kind":"plist"},)"
            R"("children":[{"type":"ImageView","name":"red","position":[60,60],)"
            R"("image":{"file":"badge.png","kind":"plist"},"children":[)"
            R"({"type":"Text","name":"num","text":"0","fontSize":17,"position":[17,17]}]}]}]}})");

  std::vector<uint8_t> px(static_cast<size_t>(kDeskW * 2 * kDeskH * 2) * 4, 90);
  std::filesystem::create_directories(root / "desk");
  engine::Image::savePng((root / "desk/desk_1.png").string(), static_cast<int>(kDeskW * 2),
                         static_cast<int>(kDeskH * 2), px);
}

// Every frame the fixture's layouts and the card faces ask for, on one
// plain texture, each of a size chosen here.
inline void addFrames(const std::vector<std::string>& extra = {}) {
  engine::RefPtr<engine::Texture2D> texture(
      engine::Texture2D::create(256, 256, std::vector<uint8_t>(256 * 256 * 4, 200)));
  auto add = [&](const std::string& name, float w, float h) {
    engine::SpriteFrameCache::getInstance().addSpriteFrame(
        engine::SpriteFrame::create(texture.get(), engine::Rect(0, 0, w, h)), name);
  };
  add("cell.png", kCardW, kCardH);
  add("layout_back.png", kCardW, kCardH);
  add("card_front.png", kCardW, kCardH);
  add("s4_card_front.png", kCardW, kCardH);
  add("back_1.png", kCardW, kCardH);
  add("back_2.png", kCardW, kCardH);
  add("btn.png", 80, 80);
  add("undo_button.png", 80, 80);
  add("undo_button_grey.png", 80, 80);
  add("redo_button.png", 80, 80);
  add("redo_button_grey.png", 80, 80);
  add("badge.png", 34, 34);
  add("wall.png", 76, 76);
  add("head.png", 40, 40);
  for (const std::string& name : extra) add(name, 20, 20);
}

// The face frames for every rank and suit of the given prefixes.
inline std::vector<std::string> faceFrames(const std::vector<std::string>& prefixes) {
  std::vector<std::string> names;
  for (const std::string& p : prefixes) {
    for (int s = 1; s <= 4; ++s) {
      names.push_back(p + "card_type_" + std::to_string(s) + ".png");
      names.push_back(p + "card_middle_" + std::to_string(s) + ".png");
      names.push_back(p + "card_type_big_" + std::to_string(s) + ".png");
      for (int f = 1; f <= 13; ++f) {
        names.push_back(p + (s % 2 ? "black_" : "red_") + std::to_string(f) + ".png");
        if (f > 10) names.push_back(p + "people_" + std::to_string(s) + "_" + std::to_string(f) + ".png");
      }
    }
  }
  return names;
}

struct HostCalls {
  std::vector<std::string> log;
  int banners = 0;
  int appWallOpened = 0;
};

// A running headless engine on our asset folder, with the game's singletons
// fresh for every test and the host's log, banner and app-wall calls
// recorded (its app wall counts 0).
class TableTest : public ::testing::Test {
 protected:
  explicit TableTest(int width = 1280, int height = 720) : dir_(makeDir()), width_(width), height_(height) {
    writeAssets(dir_);
  }

  void SetUp() override {
    // Whatever an earlier test left in the game's singletons goes first.
    harness::resetGameSingletons();
    harness::TestApp::Options options;
    options.width = width_;
    options.height = height_;
    options.assetDir = dir_;
    app_ = std::make_unique<harness::TestApp>(nullptr, options);
    setDesign(width_, height_);
    addFrames(faceFrames({"", "s2_", "s4_"}));
    host::HostBridge& bridge = host::HostBridge::getInstance();
    bridge.registerMethod(host::kActivityClass, "cclog", "(Ljava/lang/String;)I",
                          [this](const std::vector<host::HostValue>& args) -> host::HostValue {
                            if (!args.empty()) {
                              if (auto* s = std::get_if<std::string>(&args[0])) calls_.log.push_back(*s);
                            }
                            return 0;
                          });
    bridge.registerMethod(host::kActivityClass, "_showBanner", "()V",
                          [this](const std::vector<host::HostValue>&) -> host::HostValue {
                            ++calls_.banners;
                            return {};
                          });
    bridge.registerMethod(host::kAppWallClass, "getNum", "()I",
                          [](const std::vector<host::HostValue>&) -> host::HostValue { return 0; });
    bridge.registerMethod(host::kAppWallClass, "IntentActivity", "()V",
                          [this](const std::vector<host::HostValue>&) -> host::HostValue {
                            ++calls_.appWallOpened;
                            return {};
                          });
    UserData::getInstance()->init();
    scene_ = engine::Scene::create();
    app_->manager().runWithScene(scene_);
  }

  void TearDown() override {
    app_.reset();
    harness::resetGameSingletons();
  }

  ~TableTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The game's fixed-width policy: 1280 wide in landscape, 720 in portrait.
  void setDesign(int w, int h) {
    if (w > h) {
      app_->manager().setDesignResolutionSize(1280, 720.0f * static_cast<float>(w) / 1280.0f);
    } else {
      app_->manager().setDesignResolutionSize(720, 1280.0f * static_cast<float>(w) / 1280.0f);
    }
  }

  void resizeWindow(int w, int h) {
    app_->manager().setFrameSize(static_cast<float>(w), static_cast<float>(h));
    setDesign(w, h);
  }

  harness::TestApp& app() { return *app_; }
  engine::Scene* scene() { return scene_; }
  engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
  // Waits for the saved-game writer.
  void drainWrites() { engine::TaskPool::getInstance().drain(); }

  std::filesystem::path dir_;
  int width_;
  int height_;
  std::unique_ptr<harness::TestApp> app_;
  engine::Scene* scene_ = nullptr;
  HostCalls calls_;
};

}  // namespace tabletest

// --- chosen tables for the move rules, moves and card touch tests ---------
// A dealt table re-laid to a chosen position: every card named is taken
// from the deal and hung where the table itself would hang it (cell node
// centre, or faceUpSpace under the card below); cards not named leave the
// table. The board vectors, the card fields and the saved strings follow.
namespace tabletest {

struct CardId {
  int face = 0;
  int suit = 0;
};

// "Ks Qh 10c Ad": rank A, 2..10, J, Q, K and suit s = 1, h = 2, c = 3, d = 4
// (s and c black, h and d red).
inline std::vector<CardId> cardsOf(const std::string& text) {
  std::vector<CardId> cards;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const size_t end = std::min(text.find(' ', i), text.size());
    const std::string word = text.substr(i, end - i);
    i = end;
    const std::string rank = word.substr(0, word.size() - 1);
    const char suit = word.back();
    CardId id;
    id.face = rank == "A" ? 1 : rank == "J" ? 11 : rank == "Q" ? 12 : rank == "K" ? 13 : std::atoi(rank.c_str());
    id.suit = suit == 's' ? 1 : suit == 'h' ? 2 : suit == 'c' ? 3 : suit == 'd' ? 4 : 0;
    if (id.face < 1 || id.face > 13 || id.suit == 0) ADD_FAILURE() << "bad card \"" << word << "\"";
    cards.push_back(id);
  }
  return cards;
}

struct ChosenTable {
  std::array<std::vector<CardId>, 8> move;
  std::array<std::vector<CardId>, 4> help;  // one card at most each
  std::array<std::vector<CardId>, 4> down;
};

// Eight columns, four help cells, four down cells, each in cardsOf's form.
inline ChosenTable tableOf(const std::array<const char*, 8>& move, const std::array<const char*, 4>& help = {},
                           const std::array<const char*, 4>& down = {}) {
  ChosenTable t;
  for (size_t i = 0; i < 8; ++i) t.move[i] = cardsOf(move[i] != nullptr ? move[i] : "");
  for (size_t i = 0; i < 4; ++i) t.help[i] = cardsOf(help[i] != nullptr ? help[i] : "");
  for (size_t i = 0; i < 4; ++i) t.down[i] = cardsOf(down[i] != nullptr ? down[i] : "");
  return t;
}

// The refusal texts and the two tip layouts the moves show, and the
// collection effect from the real asset set.
inline void writeMoveAssets(const std::filesystem::path& root) {
  std::ofstream(root / "csv/language.csv", std::ios::app)
      << "135,too long,CLong %d %d,Needs %d cards; %d can move,TLong %d %d\n"
      << "136,rank,CRank,Wrong rank,TRank\n"
      << "137,colour,CColour,Wrong colour,TColour\n";
  // The two layouts differ in their root's name, so a test can tell which
  // one a message was built from.
  for (const char* name : {"move_tips", "lock_tips"}) {
    writeText(root / (std::string("GameScene/") + name + ".csb"),
              R"({"version":1,"root":{"type":"Node","name":")" + std::string(name) +
                  R"(","children":[)"
                  R"({"type":"ImageView","name":"back","position":[0,0],"size":[300,60],)"
                  R"("image":{"file":"cell.png","kind":"plist"},"scale9":{"capInsets":[4,4,4,4]}},)"
                  R"({"type":"Text","name":"text","text":"Tip","fontSize":20,"position":[0,0]}]}})");
  }
  const std::filesystem::path effects = std::filesystem::path(FREECELL_SOURCE_DIR) / "assets/effect";
  std::filesystem::create_directories(root / "effect");
  for (const char* file : {"down.plist", "suit_1.png", "suit_2.png", "suit_3.png", "suit_4.png"}) {
    std::filesystem::copy_file(effects / file, root / "effect" / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

inline Poker* takeCard(std::vector<engine::RefPtr<Poker>>& pool, CardId id) {
  for (auto& card : pool) {
    if (card && card->face == id.face && card->suit == id.suit) {
      if (card->getParent() != nullptr) {
        ADD_FAILURE() << "card " << id.face << "," << id.suit << " is named twice";
        return nullptr;
      }
      return card.get();
    }
  }
  ADD_FAILURE() << "card " << id.face << "," << id.suit << " is not on the table";
  return nullptr;
}

// Every card on the board now, to lay any number of chosen tables from.
inline std::vector<engine::RefPtr<Poker>> boardCards(GameScene* table) {
  std::vector<engine::RefPtr<Poker>> pool;
  for (auto* group : {&table->moveCells, &table->helpCells, &table->downCells}) {
    for (auto& cell : *group) {
      for (Poker* card : cell) pool.emplace_back(card);
    }
  }
  return pool;
}

inline void layTable(GameScene* table, const ChosenTable& chosen, std::vector<engine::RefPtr<Poker>>& pool) {
  for (auto& card : pool) {
    card->stopAllActions();
    card->removeFromParentAndCleanup(true);
    card->row = card->moveCell = card->helpCell = card->downCell = 0;
    card->pressed = card->dragged = false;
    card->setCustomTouchEnabled(true);
  }
  table->initnlist();
  table->inithlist();
  table->initclist();
  table->initspacelist();

  for (int c = 1; c <= 8; ++c) {
    engine::Node* parent = GameScene::cellNode(table->moveNode, c);
    engine::Vec2 at(parent->getContentSize().width / 2, parent->getContentSize().height / 2);
    for (const CardId& id : chosen.move[static_cast<size_t>(c - 1)]) {
      Poker* card = takeCard(pool, id);
      if (card == nullptr) return;
      parent->addChild(card);
      card->setPosition(at);
      card->setScale(1.0f);
      card->setType(Poker::IN_MOVE_CELL);
      auto& column = table->moveCells[static_cast<size_t>(c - 1)];
      column.push_back(card);
      card->row = column.size();
      card->moveCell = static_cast<uint64_t>(c);
      parent = card;
      at = engine::Vec2(0, -table->faceUpSpace);
    }
  }
  auto hang = [&](engine::Node* container, std::vector<std::vector<Poker*>>& cells, int n, const CardId& id,
                  Poker::Card_Type type) {
    Poker* card = takeCard(pool, id);
    if (card == nullptr) return;
    engine::Node* cell = GameScene::cellNode(container, n);
    cell->addChild(card);
    card->setPosition(cell->getContentSize().width / 2, cell->getContentSize().height / 2);
    card->setScale(1.0f);
    card->setType(type);
    if (type == Poker::IN_HELP_CELL) card->helpCell = static_cast<uint64_t>(n);
    if (type == Poker::IN_DOWN_CELL) card->downCell = static_cast<uint64_t>(n);
    cells[static_cast<size_t>(n - 1)].push_back(card);
  };
  for (int h = 1; h <= 4; ++h) {
    for (const CardId& id : chosen.help[static_cast<size_t>(h - 1)]) {
      hang(table->helpNode, table->helpCells, h, id, Poker::IN_HELP_CELL);
    }
  }
  for (int d = 1; d <= 4; ++d) {
    for (const CardId& id : chosen.down[static_cast<size_t>(d - 1)]) {
      hang(table->downNode, table->downCells, d, id, Poker::IN_DOWN_CELL);
    }
  }
  table->updataMoveStr();
  for (int n = 1; n <= 4; ++n) {
    table->updataHelpStrAtCell(n);
    table->updataDownStrAtCell(n);
  }
  for (int n = 1; n <= 8; ++n) table->updataCellSpace(n);
  table->updataTipList();
}

// A landscape table, dealt and then laid to a chosen position; taps and
// drags go in as real touches on the cards' pictures.
class ChosenTableTest : public TableTest {
 protected:
  ChosenTableTest() { writeMoveAssets(dir_); }

  void SetUp() override {
    TableTest::SetUp();
    table_ = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    ASSERT_NE(table_, nullptr);
    scene()->addChild(table_);
    // 52 deal steps of 0.03 s, the last flight and the last 0.4 s flip.
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, 3);
    pool_ = boardCards(table_);
  }

  void TearDown() override {
    pool_.clear();
    TableTest::TearDown();
  }

  void lay(const ChosenTable& chosen) {
    layTable(table_, chosen, pool_);
    table_->busy = false;
    table_->combo = 0;
    // Column respacing runs for 0.2 s.
    app().advance(0.25f);
    app().sounds().clearRecord();
  }

  Poker* card(int face, int suit) const {
    for (auto* group : {&table_->moveCells, &table_->helpCells, &table_->downCells}) {
      for (auto& cell : *group) {
        for (Poker* c : cell) {
          if (c->face == face && c->suit == suit) return c;
        }
      }
    }
    ADD_FAILURE() << "card " << face << "," << suit << " is not on the table";
    return nullptr;
  }

  // The world centre of a card's picture.
  static engine::Vec2 centreOfCard(Poker* c) { return harness::TestApp::centreOf(c->cardImage); }
  // Where a finger touches a card: near the top edge of its picture, the
  // strip the next card of the column leaves showing.
  static engine::Vec2 grabPoint(Poker* c) {
    const engine::Rect box = c->getBoundingBox();
    return engine::Vec2(box.getMidX(), box.getMaxY() - 10);
  }
  void tapCard(Poker* c) { app().tap(grabPoint(c)); }
  // Presses the card, drags it so its picture's centre lands on `to`
  // (world), releases.
  void dragCardTo(Poker* c, engine::Vec2 to) {
    const engine::Vec2 from = grabPoint(c);
    // The card rides DRAG_LIFT above the finger.
    app().drag(from, to - engine::Vec2(0, Poker::DRAG_LIFT));
  }
  static engine::Vec2 cellCentre(engine::Node* container, int n) {
    return harness::TestApp::centreOf(GameScene::cellNode(container, n));
  }

  GameScene* table_ = nullptr;
  std::vector<engine::RefPtr<Poker>> pool_;
};

// The words of every floating message the table shows now.
inline std::vector<std::string> tipWords(const GameScene* table) {
  std::vector<std::string> words;
  for (engine::Node* node : table->tipsNodes) {
    auto* text = engine::ui::childByName<engine::ui::Text>(node, "text");
    words.push_back(text != nullptr ? text->getString() : "<no text>");
  }
  return words;
}

}  // namespace tabletest
