/*
 * Stores split table rows as typed records and looks texts up in the device's language. The
 * SetData methods refuse a row with too few fields and hand the others to insert. A text lookup
 * finds the row, asks currentColumn for the language and reads the cell through columnText; a
 * counted text also picks its plural form. Language and country come from callbacks that the
 * language tables share and setDeviceLocale replaces.
 */
#include "game/data/CsvTables.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "game/data/CsvHelpers.h"

namespace {

constexpr size_t kLanguageColumns = 5;
constexpr size_t kCardColumns = 5;
constexpr size_t kStyleColumns = 5;

// Card backs and desktops share this five-field row. Null tells SetData to refuse it.
std::unique_ptr<csvStyle_s> parseStyle(const std::vector<std::string>& f) {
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

// pluralRule goes by these names, so changing one also changes how its language counts.
const char* swCsvLanguage::columnName(size_t column) {
  switch (column) {
    case kChinaColumn:
      return "zh_CN";
    case kEnglishColumn:
      return "en";
    case kChineseColumn:
      return "zh_TW";
    default:
      break;
  }
  if (column >= kColumnCount) return "";
  const std::string_view code = kMoreLanguages[column - 3];
  return code == "pt" ? "pt_BR" : kMoreLanguages[column - 3];
}

namespace {

// "pt_BR", "pt-br", "PT" → "pt".
std::string languagePart(const std::string& code) {
  std::string language = code.substr(0, code.find_first_of("_-.@"));
  // tolower is undefined for most negative values, which a plain char above 127 may hold, so the
  // byte is made unsigned first.
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

// The column after the first three that reads `language`, or 0 for none.
size_t moreColumnOf(const std::string& language) {
  for (size_t i = 0; i < std::size(swCsvLanguage::kMoreLanguages); ++i) {
    if (language == swCsvLanguage::kMoreLanguages[i]) return 3 + i;
  }
  // 0 can stand for none because a match gives 3 or more.
  return 0;
}

enum class PluralRule { One, OneOther, ZeroOneOther, EastSlavic, Polish };

PluralRule pluralRule(size_t column) {
  const std::string_view name = swCsvLanguage::columnName(column);
  if (name == "en" || name == "de" || name == "es" || name == "it" || name == "nl") return PluralRule::OneOther;
  // French and Brazilian Portuguese take the singular for 0 as well.
  if (name == "fr" || name == "pt_BR") return PluralRule::ZeroOneOther;
  if (name == "ru" || name == "uk") return PluralRule::EastSlavic;
  if (name == "pl") return PluralRule::Polish;
  // Chinese, Turkish, Japanese and Korean put a counted noun in one form.
  return PluralRule::One;
}

}  // namespace

// The region does not matter: "zh_HK" and "en-GB" are both held.
bool swCsvLanguage::holdsLanguage(const std::string& code) {
  const std::string language = languagePart(code);
  return language == "zh" || language == "en" || moreColumnOf(language) != 0;
}

// Must agree with pluralForm, whose result stays below this count for the same column.
size_t swCsvLanguage::pluralFormCount(size_t column) {
  switch (pluralRule(column)) {
    case PluralRule::One:
      return 1;
    case PluralRule::OneOther:
    case PluralRule::ZeroOneOther:
      return 2;
    case PluralRule::EastSlavic:
    case PluralRule::Polish:
      return 3;
  }
  return 1;
}

size_t swCsvLanguage::pluralForm(size_t column, long long count) {
  // Works on the magnitude, so -3 counts like 3. Subtracting from zero in unsigned arithmetic also
  // covers the lowest long long, whose plain negation would overflow.
  const unsigned long long n =
      count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
  const unsigned long long last = n % 10;
  const unsigned long long lastTwo = n % 100;
  // An ending in 2 to 4, except 12 to 14: 22 and 103 qualify, 12 and 112 do not.
  const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
  switch (pluralRule(column)) {
    case PluralRule::One:
      return 0;
    case PluralRule::OneOther:
      return n == 1 ? 0 : 1;
    case PluralRule::ZeroOneOther:
      return n <= 1 ? 0 : 1;
    case PluralRule::EastSlavic:
      // 21 takes form 0, 22 form 1, and 11 falls through to form 2.
      if (last == 1 && lastTwo != 11) return 0;
      return few ? 1 : 2;
    case PluralRule::Polish:
      // Here only 1 itself is singular: 21 takes form 2, where the East Slavic rule gives 0.
      if (n == 1) return 0;
      return few ? 1 : 2;
  }
  return 0;
}

namespace {

swCsvLanguage::DeviceLocale& deviceLocale() {
  // A function-local static is built on first use, so setting the locale does not depend on the
  // order in which globals start.
  static swCsvLanguage::DeviceLocale locale;
  return locale;
}

}  // namespace

void swCsvLanguage::setDeviceLocale(DeviceLocale locale) { deviceLocale() = std::move(locale); }

// Without a language callback the answer is English, as it is for a language that has no column.
// Chinese splits by country: "CN" gives kChinaColumn, while another country or no country callback
// gives kChineseColumn.
size_t swCsvLanguage::currentColumn() const {
  const DeviceLocale& locale = deviceLocale();
  const std::string language = locale.language ? locale.language() : "en";
  if (language.rfind("zh", 0) == 0) {
    // Asked on every call: the answer may change after a SIM change.
    return locale.country && locale.country() == "CN" ? kChinaColumn : kChineseColumn;
  }
  const size_t more = moreColumnOf(languagePart(language));
  return more != 0 ? more : kEnglishColumn;
}

// An empty or missing cell of an extra language reads English; the three fixed columns are
// returned even when empty. getPluralByID compares the address of the result with englishText, so
// returning a copy would break that test.
const std::string& swCsvLanguage::columnText(const csvLanguage_s& row, size_t column) {
  switch (column) {
    case kChinaColumn:
      return row.chinaText;
    case kEnglishColumn:
      return row.englishText;
    case kChineseColumn:
      return row.chineseText;
    default:
      break;
  }
  const size_t i = column - 3;
  if (column < kColumnCount && i < row.moreTexts.size() && !row.moreTexts[i].empty()) return row.moreTexts[i];
  return row.englishText;
}

// The whole cell comes back, plural separators included; an unknown id gives an empty text.
std::string swCsvLanguage::getByID(int id) const {
  const csvLanguage_s* row = find(id);
  if (row == nullptr) return {};
  return columnText(*row, currentColumn());
}

// With a Russian cell of three forms, 22 picks form 1. If the cell has only two, 5 asks for form 2
// and gets form 1, the last.
std::string swCsvLanguage::getPluralByID(int id, long long count) const {
  const csvLanguage_s* row = find(id);
  if (row == nullptr) return {};
  size_t column = currentColumn();
  // An empty cell reads English, so it counts by the English rule too.
  if (column >= 3 && &columnText(*row, column) == &row->englishText) column = kEnglishColumn;
  const std::string& cell = columnText(*row, column);
  std::vector<std::string> forms;
  // Splitting gives at least one piece, so the size minus one below cannot wrap around.
  SplitString(cell, kPluralSeparator, forms);
  // A cell with fewer forms than its language has gives its last one.
  const size_t form = std::min(pluralForm(column, count), forms.size() - 1);
  return forms[form];
}

bool swCsvLanguage::SetData(const std::vector<std::string>& f) {
  if (f.size() < kLanguageColumns) return false;
  auto row = std::make_unique<csvLanguage_s>();
  row->id = StringToInt(f[0]);
  row->note = f[1];
  row->chinaText = f[2];
  row->englishText = f[3];
  row->chineseText = f[4];
  // Fields after the fifth are the extra languages: a row of 7 fields brings two. Fields beyond
  // the known languages are dropped.
  const size_t more = std::min(f.size() - kLanguageColumns, std::size(kMoreLanguages));
  row->moreTexts.assign(f.begin() + kLanguageColumns, f.begin() + static_cast<std::ptrdiff_t>(kLanguageColumns + more));
  insert(std::move(row));
  return true;
}

// Returns a copy; for an unknown id its layout is empty, which sends Poker::setCardStyle to its
// fallback row.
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

// The empty text for an unknown id makes a card keep the back picture of its layout.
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
