/*
 * Turns the split fields of a table line into typed rows and looks up texts and pictures by id.
 * Each SetData has the field count checked before a field is indexed, then hands the new row's
 * ownership to the table's insert; on false nothing was stored. The text and picture lookups give
 * an empty value for an unknown id, so callers need no null check there.
 */
#include "game/data/CsvTables.h"

#include "game/data/CsvHelpers.h"
#include "game/host/HostBridge.h"

namespace {

constexpr size_t kLanguageColumns = 5;
constexpr size_t kCardColumns = 5;
constexpr size_t kStyleColumns = 5;

std::unique_ptr<csvStyle_s> parseStyle(const std::vector<std::string>& f) {
  // Extra fields are ignored. Null stands for a short line, which both style tables pass on as
  // false.
  if (f.size() < kStyleColumns) return nullptr;
  auto row = std::make_unique<csvStyle_s>();
  row->id = StringToInt(f[0]);
  row->kind = StringToInt(f[1]);
  row->texture = f[2];
  row->preview = f[3];
  row->unlockWins = StringToInt(f[4]);
  return row;
}

}  // namespace

std::string swCsvLanguage::getByID(int id) const {
  const csvLanguage_s* row = find(id);
  if (row == nullptr) return {};
  // The device language is tested first, so the country matters only for Chinese.
  if (!host::deviceLanguageIsChinese()) return row->englishText;
  // Asked on every call: the host may answer differently after a SIM change.
  return host::getCurrentCountry() == "CN" ? row->chinaText : row->chineseText;
}

bool swCsvLanguage::SetData(const std::vector<std::string>& f) {
  if (f.size() < kLanguageColumns) return false;
  auto row = std::make_unique<csvLanguage_s>();
  row->id = StringToInt(f[0]);
  row->note = f[1];
  row->chinaText = f[2];
  row->englishText = f[3];
  row->chineseText = f[4];
  insert(std::move(row));
  // True means the line was long enough, not that the row was added: insert drops a second row
  // with the same id.
  return true;
}

csvCard_s swCsvCard::GetById(int id) const {
  const csvCard_s* row = find(id);
  return row == nullptr ? csvCard_s{} : *row;
}

bool swCsvCard::SetData(const std::vector<std::string>& f) {
  if (f.size() < kCardColumns) return false;
  auto row = std::make_unique<csvCard_s>();
  row->id = StringToInt(f[0]);
  row->kind = StringToInt(f[1]);
  row->preview = f[2];
  row->layout = f[3];
  row->prefix = f[4];
  insert(std::move(row));
  return true;
}

std::string swCsvCardBack::getTexById(int id) const {
  const csvCardBack_s* row = find(id);
  return row == nullptr ? std::string() : row->texture;
}

bool swCsvCardBack::SetData(const std::vector<std::string>& f) {
  auto row = parseStyle(f);
  if (!row) return false;
  insert(std::move(row));
  return true;
}

std::string swCsvDesktop::getTexById(int id) const {
  const csvDesktop_s* row = find(id);
  return row == nullptr ? std::string() : row->texture;
}

bool swCsvDesktop::SetData(const std::vector<std::string>& f) {
  auto row = parseStyle(f);
  if (!row) return false;
  insert(std::move(row));
  return true;
}
