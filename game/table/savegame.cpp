#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/table/CardRules.h"
#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"

namespace {

// The store keeps 32-bit ints: the low 32 bits of a 64-bit counter go in.
int counter(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

std::string indexedKey(const char* prefix, size_t index) { return prefix + std::to_string(index); }

}  // namespace

void GameScene::updataMoveStrAtCell(int n) {
  if (n < 1 || static_cast<size_t>(n) > moveCells.size() || static_cast<size_t>(n) > moveStrList.size()) return;
  moveStrList[static_cast<size_t>(n - 1)] = moveCellText(moveCells[static_cast<size_t>(n - 1)]);
}

void GameScene::updataHelpStrAtCell(int n) {
  if (n < 1 || static_cast<size_t>(n) > helpCells.size() || static_cast<size_t>(n) > helpStrList.size()) return;
  helpStrList[static_cast<size_t>(n - 1)] = plainCellText(helpCells[static_cast<size_t>(n - 1)]);
}

void GameScene::updataDownStrAtCell(int n) {
  if (n < 1 || static_cast<size_t>(n) > downCells.size() || static_cast<size_t>(n) > downStrList.size()) return;
  downStrList[static_cast<size_t>(n - 1)] = plainCellText(downCells[static_cast<size_t>(n - 1)]);
}

void GameScene::updataMoveStr() {
  for (int n = 1; n <= MOVE_CELL_COUNT; ++n) updataMoveStrAtCell(n);
}

GameScene::SaveSnapshot GameScene::takeSnapshot() const {
  SaveSnapshot snap;
  snap.gameState = gameState;
  snap.gameSteps = gameSteps;
  snap.gameTime = gameTime;
  snap.gameScore = gameScore;
  snap.combo = combo;
  // A group that does not exist yet saves as empty cells, so the snapshot
  // always has every key.
  snap.downStr = downStrList;
  snap.moveStr = moveStrList;
  snap.helpStr = helpStrList;
  snap.downStr.resize(DOWN_CELL_COUNT);
  snap.moveStr.resize(MOVE_CELL_COUNT);
  snap.helpStr.resize(HELP_CELL_COUNT);
  snap.cardListStr = cardListStr;
  snap.operationStr = operationStr;
  snap.redoStr = redoStr;
  snap.solverPlayed = solverPlayed;
  return snap;
}

void GameScene::saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setIntegerForKey(kSavedStateKey, snap.gameState)
      .setIntegerForKey(kSavedStepKey, counter(snap.gameSteps))
      .setIntegerForKey(kSavedTimeKey, counter(snap.gameTime))
      .setIntegerForKey(kSavedScoreKey, counter(snap.gameScore))
      .setIntegerForKey(kSavedComboKey, snap.combo);
}

void GameScene::saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.downStr.size(); ++i) {
    batch.setStringForKey(indexedKey(kSavedDownPrefix, i), snap.downStr[i]);
  }
}

void GameScene::saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.moveStr.size(); ++i) {
    batch.setStringForKey(indexedKey(kSavedMovePrefix, i), snap.moveStr[i]);
  }
}

void GameScene::saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.helpStr.size(); ++i) {
    batch.setStringForKey(indexedKey(kSavedHelpPrefix, i), snap.helpStr[i]);
  }
}

void GameScene::saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey(kSavedCardListKey, snap.cardListStr);
}

void GameScene::saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey(kSavedOperationKey, snap.operationStr);
}

void GameScene::saveRedo(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey(kSavedRedoKey, snap.redoStr);
}

void GameScene::saveSolverPlayed(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setBoolForKey(kSavedSolverPlayedKey, snap.solverPlayed);
}

void GameScene::addSnapshot(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  saveDate(batch, snap);
  saveDown(batch, snap);
  saveMove(batch, snap);
  saveHelp(batch, snap);
  saveCardList(batch, snap);
  saveOperation(batch, snap);
  saveRedo(batch, snap);
  saveSolverPlayed(batch, snap);
}

bool GameScene::writeSnapshot(engine::SettingsStore& store, const SaveSnapshot& snap) {
  // One transaction: a crash part-way leaves the previous position whole
  // instead of a table with cards lost or doubled.
  engine::SettingsBatch batch;
  addSnapshot(batch, snap);
  return store.commit(batch);
}

void GameScene::save() {
  // Every save follows a change of the position (or the end of the game).
  positionChanged();
  // Inside a write scope the keys go straight into the scope's batch.
  engine::SettingsBatch own;
  engine::SettingsBatch& batch = writeScopeDepth_ > 0 ? scopeBatch_ : own;
  if (gameState == STATE_PLAYING) {
    addSnapshot(batch, takeSnapshot());
  } else {
    batch.setIntegerForKey(kSavedStateKey, gameState);
  }
  if (&batch == &own) queueWrite(std::move(own));
}

void GameScene::saveTime() {
  // Only a game in play keeps its counters; after a win or a given-up game
  // the stored time is no longer read.
  if (gameState != STATE_PLAYING) return;
  engine::SettingsBatch batch;
  batch.setIntegerForKey(kSavedTimeKey, counter(gameTime));
  queueWrite(std::move(batch));
}

void GameScene::saveCloneList() {
  // The deck and its number go together: a replay after a restart is the
  // same numbered deal, and a shuffled deck never keeps an old number.
  engine::SettingsBatch batch;
  batch.setStringForKey(kSavedCloneListKey, cloneListStr).setIntegerForKey(kSavedDealNumberKey, dealNumber);
  queueWrite(std::move(batch));
}

void GameScene::saveCardList() {
  engine::SettingsBatch batch;
  batch.setStringForKey(kSavedCardListKey, cardListStr);
  queueWrite(std::move(batch));
}

namespace {

void appendTo(engine::SettingsBatch& into, const engine::SettingsBatch& from) {
  using Kind = engine::SettingsBatch::Kind;
  for (const auto& op : from.operations()) {
    switch (op.kind) {
      case Kind::SetBool: into.setBoolForKey(op.key, op.integer != 0); break;
      case Kind::SetInteger: into.setIntegerForKey(op.key, static_cast<int>(op.integer)); break;
      case Kind::SetFloat: into.setFloatForKey(op.key, static_cast<float>(op.real)); break;
      case Kind::SetString: into.setStringForKey(op.key, op.text); break;
      case Kind::Remove: into.removeKey(op.key); break;
    }
  }
}

}  // namespace

void GameScene::queueWrite(engine::SettingsBatch batch) {
  if (batch.empty()) return;
  if (writeScopeDepth_ > 0) {
    appendTo(scopeBatch_, batch);
    return;
  }
  // Every saved-game write goes through the one ordered queue, so a later
  // state-only save or a shuffle's deck is never overtaken by an earlier
  // full save still waiting.
  engine::TaskPool::getInstance().enqueue(
      [batch = std::move(batch)] { engine::SettingsStore::getInstance().commit(batch); });
}

GameScene::WriteScope::WriteScope(GameScene* table) : table_(table) {
  if (table_->writeScopeDepth_++ == 0) {
    table_->scopeBatch_.clear();
    UserData::getInstance()->beginBatch(&table_->scopeBatch_);
  }
}

GameScene::WriteScope::~WriteScope() {
  if (--table_->writeScopeDepth_ > 0) return;
  const bool record = UserData::getInstance()->endBatch();
  engine::SettingsBatch batch = std::move(table_->scopeBatch_);
  table_->scopeBatch_.clear();
  if (batch.empty()) return;
  if (record) {
    UserData::commitQueued(std::move(batch));
  } else {
    table_->queueWrite(std::move(batch));
  }
}

// --- the unsaved mark --------------------------------------------------------

void GameScene::watchStore() {
  storeWatch = std::make_shared<StoreWatch>();
  storeWatch->table = this;
  engine::SettingsStore::getInstance().setUnsavedListener([watch = storeWatch] {
    if (!watch->alive.load()) return;
    engine::TaskPool::getInstance().enqueue({}, [watch] {
      if (watch->table != nullptr) watch->table->updataSaveMark();
    });
  });
}

void GameScene::updataSaveMark() {
  const bool unsaved = engine::SettingsStore::getInstance().hasUnsavedChanges();
  if (saveMark != nullptr) saveMark->setVisible(unsaved);
  if (!unsaved) {
    unschedule(kSaveRetryKey);
  } else if (!isScheduled(kSaveRetryKey)) {
    schedule([this](float dt) { saveRetryTick(dt); }, SAVE_RETRY_INTERVAL, kSaveRetryKey);
  }
}

void GameScene::saveRetryTick(float) {
  // Behind the saves already queued, so the retry never jumps them; one at a
  // time, so a busy writer does not gather a pile of them.
  if (saveRetryQueued || !storeWatch) return;
  saveRetryQueued = true;
  engine::TaskPool::getInstance().enqueue([] { engine::SettingsStore::getInstance().retryPending(); },
                                          [watch = storeWatch] {
                                            if (watch->table == nullptr) return;
                                            watch->table->saveRetryQueued = false;
                                            watch->table->updataSaveMark();
                                          });
}

void GameScene::placeSaveMark() {
  if (saveMark == nullptr) {
    const std::string font = timeText != nullptr ? timeText->getFontName() : std::string();
    engine::ui::Layout* mark = engine::ui::Layout::create();
    engine::ui::Text* text = engine::ui::Text::create(languageText(SAVE_MARK_TEXT), font, SAVE_MARK_FONT_SIZE);
    if (mark == nullptr || text == nullptr) return;
    mark->setName(kSaveMarkName);
    mark->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
    mark->setBackGroundColor(engine::Color3B::black());
    mark->setBackGroundColorOpacity(SAVE_MARK_OPACITY);
    text->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    mark->addChild(text);
    // Added once, before any card takes flight over this corner: a flying
    // or dragged card passes above it.
    addChild(mark);
    mark->setVisible(false);
    saveMark = mark;
    saveMarkText = text;
  }
  const engine::Size text = saveMarkText->getContentSize();

  // What the player sees of the bar at rest (its picture stands a little out
  // of the menu's own box), in the window, as menuBarTop takes its top.
  engine::Node* menu = menuRoot != nullptr ? menuRoot->getChildByName("menu") : nullptr;
  float barLeft = 0.0f;
  float barBottom = MENU_REST_Y;
  if (menu != nullptr) {
    const engine::Size box = menu->getContentSize();
    float left = box.width;
    float bottom = 0.0f;
    for (engine::Node* child : menu->getChildren()) {
      if (!child->isVisible() || child == appwallButton) continue;
      left = std::min(left, child->getBoundingBox().getMinX());
      bottom = std::min(bottom, child->getBoundingBox().getMinY());
    }
    const float restY =
        engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false) ? bannerHeight : MENU_REST_Y;
    const engine::Vec2 anchor = menu->getAnchorPoint();
    const engine::Vec2 corner(menu->getPositionX() - anchor.x * box.width + left, restY - anchor.y * box.height + bottom);
    engine::Node* parent = menu->getParent();
    const engine::Vec2 world = parent != nullptr ? parent->convertToWorldSpace(corner) : corner;
    barLeft = world.x;
    barBottom = world.y;
  }
  const float barTop = menu != nullptr ? menuBarTop() : barBottom;
  const engine::Size roomy(text.width + 2 * SAVE_MARK_PADDING, text.height + SAVE_MARK_PADDING);
  engine::Size size = roomy;
  float scale = 1.0f;
  engine::Vec2 at(SAVE_MARK_MARGIN, (barBottom + barTop - roomy.height) / 2);
  if (menu != nullptr && barLeft < roomy.width + 2 * SAVE_MARK_MARGIN) {
    // The bar spans the window: the strip under it is the one place no
    // card rests, so the mark fills its height, a unit clear of each edge.
    size = engine::Size(text.width + SAVE_MARK_PADDING, text.height);
    scale = std::clamp((barBottom - 2.0f) / size.height, 0.5f, 1.0f);
    at = engine::Vec2(SAVE_MARK_MARGIN / 2, (barBottom - scale * size.height) / 2);
  }
  // Otherwise beside the bar, on its middle line: no card rests below the
  // bar's top.
  saveMark->setContentSize(size);
  saveMarkText->setPosition(engine::Vec2(size.width / 2, size.height / 2));
  saveMark->setScale(scale);
  saveMark->setPosition(at);
}

// --- restore ---------------------------------------------------------------

namespace {

constexpr int kFaces = cardrules::FACE_COUNT;
constexpr int kSuits = cardrules::SUIT_COUNT;

bool namesCard(int32_t face, int32_t suit) { return cardrules::isCard({face, suit}); }

// A field of an entry; a missing one reads as 0, as an empty piece would.
int32_t field(const std::vector<int32_t>& entry, size_t i) { return i < entry.size() ? entry[i] : 0; }

std::string cardName(int32_t face, int32_t suit) { return std::to_string(face) + "," + std::to_string(suit); }

// Where each of the 52 cards was seen, to find a card held twice or not at all.
class CardCensus {
 public:
  // False (and `fault` set) when the card was seen already.
  bool see(int32_t face, int32_t suit, const std::string& where, std::string& fault) {
    std::string& seen = where_[static_cast<size_t>((suit - 1) * kFaces + (face - 1))];
    if (!seen.empty()) {
      fault = "card " + cardName(face, suit) + " is held twice (" + seen + " and " + where + ")";
      return false;
    }
    seen = where;
    return true;
  }
  bool complete(std::string& fault) const {
    for (size_t i = 0; i < where_.size(); ++i) {
      if (where_[i].empty()) {
        fault = "card " + cardName(static_cast<int32_t>(i % kFaces) + 1, static_cast<int32_t>(i / kFaces) + 1) +
                " is missing";
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<std::string> where_ = std::vector<std::string>(static_cast<size_t>(kFaces * kSuits));
};

std::string entryName(const std::string& key, size_t index) { return key + " entry " + std::to_string(index + 1); }

// A face-and-suit list (down cell, help cell, deck): every entry a card.
bool readCards(const engine::SettingsStore& store, const std::string& key, std::vector<GameScene::Card_Info>& out,
               std::string& fault) {
  const auto entries = GameScene::splitSavedText(store.getStringForKey(key, ""));
  out.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t face = field(entries[i], 0);
    const int32_t suit = field(entries[i], 1);
    if (!namesCard(face, suit)) {
      fault = entryName(key, i) + " (" + cardName(face, suit) + ") names no card";
      return false;
    }
    out.push_back({face, suit});
  }
  return true;
}

}  // namespace

int32_t GameScene::savedNumber(const std::string& piece) {
  // atoi's reading, but a number too long for 32 bits saturates instead of
  // being undefined.
  size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    value = value * 10 + (piece[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

std::vector<std::vector<int32_t>> GameScene::splitSavedText(const std::string& text) {
  std::vector<std::vector<int32_t>> entries;
  if (text.empty()) return entries;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    const size_t end = bar == std::string::npos ? text.size() : bar;
    std::vector<int32_t> fields;
    size_t piece = start;
    while (true) {
      const size_t comma = text.find(',', piece);
      const size_t stop = comma == std::string::npos || comma > end ? end : comma;
      fields.push_back(savedNumber(text.substr(piece, stop - piece)));
      if (stop == end) break;
      piece = stop + 1;
    }
    entries.push_back(std::move(fields));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return entries;
}

bool GameScene::loadSavedGame(const engine::SettingsStore& store, SavedGame& out, std::string& fault) {
  fault.clear();
  out = SavedGame();
  if (store.getIntegerForKey(kSavedStateKey, 0) != STATE_PLAYING) return false;

  // Written as the low 32 bits. No game counts near 2^31 steps, seconds or
  // points, so a negative value is damage: it reads as 0, not as a count
  // above four thousand million.
  auto widened = [&](const char* key) {
    const int stored = store.getIntegerForKey(key, 0);
    if (stored >= 0) return static_cast<uint64_t>(stored);
    engine::logWarning("GameScene: the saved \"%s\" in %s is %d, out of range; reading 0", key,
                       store.getPath().c_str(), stored);
    return uint64_t{0};
  };
  out.gameSteps = widened(kSavedStepKey);
  out.gameTime = widened(kSavedTimeKey);
  out.gameScore = widened(kSavedScoreKey);
  out.combo = store.getIntegerForKey(kSavedComboKey, 0);

  CardCensus census;
  out.down.resize(DOWN_CELL_COUNT);
  for (int n = 1; n <= DOWN_CELL_COUNT; ++n) {
    const std::string key = indexedKey(kSavedDownPrefix, static_cast<size_t>(n - 1));
    auto& cell = out.down[static_cast<size_t>(n - 1)];
    if (!readCards(store, key, cell, fault)) return false;
    // A down cell builds one suit from its Ace up; anything else could not
    // have been played there.
    for (size_t i = 0; i < cell.size(); ++i) {
      const cardrules::Face below = i == 0 ? 0 : cell[i - 1].face;
      if (!cardrules::foundationTakes(n, below, {cell[i].face, cell[i].suit})) {
        fault = entryName(key, i) + " (" + cardName(cell[i].face, cell[i].suit) + ") cannot lie on down cell " +
                std::to_string(n) + " there";
        return false;
      }
      if (!census.see(cell[i].face, cell[i].suit, key, fault)) return false;
    }
  }

  out.help.resize(HELP_CELL_COUNT);
  for (int n = 1; n <= HELP_CELL_COUNT; ++n) {
    const std::string key = indexedKey(kSavedHelpPrefix, static_cast<size_t>(n - 1));
    auto& cell = out.help[static_cast<size_t>(n - 1)];
    if (!readCards(store, key, cell, fault)) return false;
    if (cell.size() > 1) {
      fault = key + " holds " + std::to_string(cell.size()) + " cards, a help cell holds one";
      return false;
    }
    for (const Card_Info& info : cell) {
      if (!census.see(info.face, info.suit, key, fault)) return false;
    }
  }

  out.move.resize(MOVE_CELL_COUNT);
  for (int n = 1; n <= MOVE_CELL_COUNT; ++n) {
    const std::string key = indexedKey(kSavedMovePrefix, static_cast<size_t>(n - 1));
    const auto entries = splitSavedText(store.getStringForKey(key, ""));
    auto& cell = out.move[static_cast<size_t>(n - 1)];
    cell.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const SavedCard card{field(entries[i], 0), field(entries[i], 1), field(entries[i], 2)};
      if (!namesCard(card.face, card.suit)) {
        fault = entryName(key, i) + " (" + cardName(card.face, card.suit) + ") names no card";
        return false;
      }
      // In a column a card lies face down (still being dealt) or face up.
      if (card.type != Poker::FACE_DOWN && card.type != Poker::IN_MOVE_CELL) {
        fault = entryName(key, i) + " has the card type " + std::to_string(card.type) + ", impossible in a move cell";
        return false;
      }
      if (!census.see(card.face, card.suit, key, fault)) return false;
      cell.push_back(card);
    }
  }

  if (!readCards(store, kSavedCardListKey, out.cardList, fault)) return false;
  for (const Card_Info& info : out.cardList) {
    if (!census.see(info.face, info.suit, kSavedCardListKey, fault)) return false;
  }
  if (!census.complete(fault)) return false;

  // The deal's deck only serves a replay: an unusable one costs the replay,
  // not the game.
  std::string cloneFault;
  CardCensus deck;
  if (readCards(store, kSavedCloneListKey, out.cloneList, cloneFault)) {
    for (const Card_Info& info : out.cloneList) {
      if (!deck.see(info.face, info.suit, kSavedCloneListKey, cloneFault)) break;
    }
    if (cloneFault.empty()) deck.complete(cloneFault);
  }
  if (!cloneFault.empty()) {
    out.cloneList.clear();
    out.cloneFault = cloneFault;
  }
  // A number counts only with the very deck it names; an older save without
  // the key is a shuffled deal.
  const int32_t number = store.getIntegerForKey(kSavedDealNumberKey, 0);
  if (number != 0 && !out.cloneList.empty() && numbereddeal::isDealNumber(number) &&
      numberedDeck(number) == out.cloneList) {
    out.dealNumber = number;
  }

  for (const auto& entry : splitSavedText(store.getStringForKey(kSavedOperationKey, ""))) {
    // Records are not checked here: undoing a damaged one drops it.
    out.operations.push_back({field(entry, 0), field(entry, 1), field(entry, 2), field(entry, 3), field(entry, 4),
                              field(entry, 5), field(entry, 6), field(entry, 7), field(entry, 8), field(entry, 9)});
  }

  // The redo list only serves redo: an unusable one costs the redo, not the
  // game. Each entry must at least be a record of a known kind and a combo;
  // whether its move can be made is asked when it is redone.
  const auto redo = splitSavedText(store.getStringForKey(kSavedRedoKey, ""));
  for (size_t i = 0; i < redo.size(); ++i) {
    const auto& entry = redo[i];
    if (entry.size() != 11 || entry[0] < HELP_TO_MOVE || entry[0] > PROP_TO_DOWN || entry[10] < 0) {
      out.redo.clear();
      out.redoFault = entryName(kSavedRedoKey, i) + " is no undone move";
      break;
    }
    out.redo.push_back({{entry[0], entry[1], entry[2], entry[3], entry[4], entry[5], entry[6], entry[7], entry[8],
                         entry[9]},
                        entry[10]});
  }
  out.solverPlayed = store.getBoolForKey(kSavedSolverPlayedKey, false);
  return true;
}

bool GameScene::laidAsDealt(const SavedGame& saved) {
  for (const auto* group : {&saved.down, &saved.help}) {
    for (const auto& cell : *group) {
      if (!cell.empty()) return false;
    }
  }
  if (!saved.cardList.empty() || saved.move.size() != static_cast<size_t>(MOVE_CELL_COUNT)) return false;
  // The deal takes the deck from its back, one card a column in turn, and
  // turns every card face up.
  const size_t deck = saved.cloneList.empty() ? static_cast<size_t>(DECK_SIZE) : saved.cloneList.size();
  for (size_t c = 0; c < saved.move.size(); ++c) {
    const auto& column = saved.move[c];
    if (column.size() != (deck - c + MOVE_CELL_COUNT - 1) / MOVE_CELL_COUNT) return false;
    for (size_t r = 0; r < column.size(); ++r) {
      if (column[r].type != Poker::IN_MOVE_CELL) return false;
      if (saved.cloneList.empty()) continue;
      const Card_Info& dealt = saved.cloneList[deck - 1 - (c + r * MOVE_CELL_COUNT)];
      if (column[r].face != dealt.face || column[r].suit != dealt.suit) return false;
    }
  }
  return true;
}

void GameScene::read() {
  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  SavedGame saved;
  std::string fault;
  if (!loadSavedGame(store, saved, fault)) {
    if (!fault.empty()) {
      engine::logError("GameScene: the saved game in %s is damaged, nothing restored: %s", store.getPath().c_str(),
                       fault.c_str());
    }
    return;
  }
  if (!saved.cloneFault.empty()) {
    engine::logWarning("GameScene: the saved deck \"clone_list\" in %s is unusable (%s); a replay shuffles anew",
                       store.getPath().c_str(), saved.cloneFault.c_str());
  }
  if (!saved.redoFault.empty()) {
    engine::logWarning("GameScene: the saved redo list \"%s\" in %s is unusable (%s); the game comes back without it",
                       kSavedRedoKey, store.getPath().c_str(), saved.redoFault.c_str());
  }

  gameState = STATE_PLAYING;
  gameSteps = saved.gameSteps;
  gameTime = saved.gameTime;
  gameScore = saved.gameScore;
  combo = saved.combo;
  // A game under way was counted as played at its first move: the next move
  // must not count it again, and replacing it records the loss. Cards moved
  // or undone moves say so whatever the saved count of steps says.
  gameStarted = saved.gameSteps > 0 || !saved.operations.empty() || !saved.redo.empty() || !laidAsDealt(saved);
  solverPlayed = saved.solverPlayed;

  initclist();
  initnlist();
  inithlist();
  initspacelist();

  auto place = [this](Poker* card, engine::Node* parent, engine::Vec2 at) {
    // Without its cell node (a broken table layout) a card still needs an
    // owner in the scene graph.
    (parent != nullptr ? parent : this)->addChild(card);
    card->setPosition(at);
    card->rollInDone = true;
  };

  for (int n = 1; n <= DOWN_CELL_COUNT; ++n) {
    engine::Node* node = cellNode(downNode, n);
    for (const Card_Info& info : saved.down[static_cast<size_t>(n - 1)]) {
      Poker* card = Poker::create(info.face, info.suit, Poker::IN_DOWN_CELL, cardStyle, cardbackStyle, this);
      if (card == nullptr) continue;
      card->downCell = static_cast<uint64_t>(n);
      place(card, node, engine::ui::centreOf(node));
      downCells[static_cast<size_t>(n - 1)].push_back(card);
    }
    updataDownStrAtCell(n);
  }
  for (int n = 1; n <= HELP_CELL_COUNT; ++n) {
    engine::Node* node = cellNode(helpNode, n);
    for (const Card_Info& info : saved.help[static_cast<size_t>(n - 1)]) {
      Poker* card = Poker::create(info.face, info.suit, Poker::IN_HELP_CELL, cardStyle, cardbackStyle, this);
      if (card == nullptr) continue;
      card->helpCell = static_cast<uint64_t>(n);
      place(card, node, engine::ui::centreOf(node));
      helpCells[static_cast<size_t>(n - 1)].push_back(card);
    }
    updataHelpStrAtCell(n);
  }
  for (int n = 1; n <= MOVE_CELL_COUNT; ++n) {
    engine::Node* node = cellNode(moveNode, n);
    auto& column = moveCells[static_cast<size_t>(n - 1)];
    for (const SavedCard& savedCard : saved.move[static_cast<size_t>(n - 1)]) {
      Poker* card = Poker::create(savedCard.face, savedCard.suit, static_cast<Poker::Card_Type>(savedCard.type),
                                  cardStyle, cardbackStyle, this);
      if (card == nullptr) continue;
      card->moveCell = static_cast<uint64_t>(n);
      card->row = column.size() + 1;
      if (column.empty()) {
        place(card, node, engine::ui::centreOf(node));
      } else {
        Poker* below = column.back();
        const float gap = below->cardType == Poker::FACE_DOWN ? faceDownSpace : faceUpSpace;
        place(card, below, engine::Vec2(0, -gap));
      }
      column.push_back(card);
    }
    updataMoveStrAtCell(n);
    updataCellSpace(n);
  }

  cardList = saved.cardList;
  cardListStr = cardInfoListText(cardList);
  cloneList = saved.cloneList;
  cloneListStr = cardInfoListText(cloneList);
  dealNumber = saved.dealNumber;
  updataDealLabel();

  operationList.clear();
  operationStr.clear();
  // The step label is set once at the end: a long game's hundreds of
  // intermediate counts would each lay out text no frame ever shows.
  engine::ui::Text* steps = stepText;
  stepText = nullptr;
  for (const Operation_Info& op : saved.operations) {
    addOperation(op.type, op.fromMoveCell, op.fromMoveRow, op.toMoveCell, op.toMoveRow, op.fromDownCell, op.toDownCell,
                 op.fromHelpCell, op.toHelpCell, op.score);
  }
  stepText = steps;
  // Replaying the records counted steps; the restore does not.
  gameSteps = saved.gameSteps;
  // After the records: replaying them as new moves would empty the list.
  redoList = saved.redo;
  redoStr.clear();
  for (const Redo_Info& entry : redoList) redoStr += (redoStr.empty() ? "" : "|") + redoText(entry);
  updataBtnRedoStatu();
  setStatusLabels();
}
