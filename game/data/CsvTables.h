#pragma once

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The four data tables. Each keeps its rows in id order; the first row with an
// id wins, later duplicates are dropped.

struct csvLanguage_s {
  int id = 0;
  std::string note;         // column 1, for translators; the game does not read it
  std::string chinaText;    // Chinese, country "CN"
  std::string englishText;  // English, and any language the table does not hold
  std::string chineseText;  // Chinese, any other country
  // Columns 5 on: swCsvLanguage::kMoreLanguages, in that order. A row that
  // stops short leaves the rest empty, and those languages read English.
  std::vector<std::string> moreTexts;
};

struct csvCard_s {
  int id = 0;
  int kind = 0;  // column 1, not read by the game
  std::string preview;
  std::string layout;  // face layout; its child "back" is the face picture
  std::string prefix;  // put in front of the face-part frame names
};

// Card backs and table backgrounds share their columns.
struct csvStyle_s {
  int id = 0;
  int kind = 0;         // column 1, not read by the game
  std::string texture;  // the picture; also the key of the "unlock announced" flag
  std::string preview;  // preview frame; also the key of the "seen" flag
  int unlockWins = 0;
};
using csvCardBack_s = csvStyle_s;
using csvDesktop_s = csvStyle_s;

namespace csvdetail {
// Adds a row unless a row with that id exists; false when the line is too short.
template <typename Row>
class RowTable {
 public:
  std::map<int, Row*> GetAll() const {
    std::map<int, Row*> copy;
    for (const auto& [id, row] : rows_) copy.emplace(id, row.get());
    return copy;
  }
  size_t size() const { return rows_.size(); }

 protected:
  Row* find(int id) const {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.get();
  }
  void insert(std::unique_ptr<Row> row) {
    const int id = row->id;
    rows_.emplace(id, std::move(row));  // keeps the first row with this id
  }

 private:
  std::map<int, std::unique_ptr<Row>> rows_;
};
}  // namespace csvdetail

class swCsvLanguage : public csvdetail::RowTable<csvLanguage_s> {
 public:
  // The languages of columns 5 on, as the ISO 639 codes the host reports;
  // Portuguese reads the Brazilian texts.
  static constexpr const char* kMoreLanguages[] = {"de", "fr", "es", "it", "pt", "ru",
                                                   "pl", "nl", "tr", "uk", "ja", "ko"};
  // Every language column, numbered from 0 (file column 2), named as the
  // file's header names it: "zh_CN", "en", "zh_TW", then kMoreLanguages
  // ("pt_BR" for "pt").
  static constexpr size_t kChinaColumn = 0;
  static constexpr size_t kEnglishColumn = 1;
  static constexpr size_t kChineseColumn = 2;
  static constexpr size_t kColumnCount = 3 + std::size(kMoreLanguages);
  static const char* columnName(size_t column);
  // Whether a language code ("de", "pt_BR", "zh-TW") has a column of its own.
  static bool holdsLanguage(const std::string& code);
  // Counted texts hold one form per plural class of their language, joined
  // by this character, in the order pluralForm() numbers them.
  static constexpr char kPluralSeparator = '|';
  static size_t pluralFormCount(size_t column);
  static size_t pluralForm(size_t column, long long count);

  // Where the table learns the device's language (an ISO 639 code such as
  // "zh" or "pt_BR") and country ("CN"), asked on every lookup; the
  // application points it at the host. Without one the device reads as
  // English.
  struct DeviceLocale {
    std::function<std::string()> language;
    std::function<std::string()> country;
  };
  static void setDeviceLocale(DeviceLocale locale);

  // The column the device's language reads now: Chinese asks for the
  // country on every call; a language the table does not hold reads English.
  size_t currentColumn() const;
  // The text of the device's language; the empty text for an unknown id.
  std::string getByID(int id) const;
  // A counted text (such as "Win %d more games to unlock"): the form of the
  // device's language for `count`, its %d left for the caller to fill.
  std::string getPluralByID(int id, long long count) const;
  csvLanguage_s* GetByID(int id) const { return find(id); }
  // The text of one column, English where a column after the first three is empty.
  static const std::string& columnText(const csvLanguage_s& row, size_t column);
  bool SetData(const std::vector<std::string>& fields);
};

class swCsvCard : public csvdetail::RowTable<csvCard_s> {
 public:
  // A copy; zeros and empty texts for an unknown id.
  csvCard_s GetById(int id) const;
  bool SetData(const std::vector<std::string>& fields);
};

class swCsvCardBack : public csvdetail::RowTable<csvCardBack_s> {
 public:
  std::string getTexById(int id) const;
  csvCardBack_s* getCsvById(int id) const { return find(id); }
  bool SetData(const std::vector<std::string>& fields);
};

class swCsvDesktop : public csvdetail::RowTable<csvDesktop_s> {
 public:
  std::string getTexById(int id) const;
  csvDesktop_s* getCsvByID(int id) const { return find(id); }
  bool SetData(const std::vector<std::string>& fields);
};
