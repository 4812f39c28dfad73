#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "game/data/CsvHelpers.h"
#include "game/data/CsvTables.h"

// Owner of the four data tables, loaded once from "csv/<name>.csv" on first use.
class swCsvMgr {
 public:
  static swCsvMgr* GetInst();
  static void destroyInstance();

  swCsvLanguage* GetCsvLanguage() { return &language_; }
  swCsvCard* GetCsvCard() { return &card_; }
  swCsvDesktop* GetCsvDesktop() { return &desktop_; }
  swCsvCardBack* GetCsvCardBack() { return &cardBack_; }

  void FindAllCsv();
  void LoadCsv(const std::string& name);

  // Copies one line (at most size - 1 characters) of `in` into `out`, drops a
  // trailing carriage return, and returns the read position after the line.
  static const char* GetLineFromBuffer(char* out, const char* in, const char* end, int size);

  void ParseCsvLanguage(const std::string& line);
  void ParseCsvCard(const std::string& line);
  void ParseCsvDesktop(const std::string& line);
  void ParseCsvCardBack(const std::string& line);

  swCsvMgr(const swCsvMgr&) = delete;
  swCsvMgr& operator=(const swCsvMgr&) = delete;

 private:
  swCsvMgr();

  // A line of the language table holds every text of one id in fifteen
  // languages, about 1.6 KB for the longest; a longer line is cut here and
  // its remainder read as the next line.
  static constexpr int kLineBufferSize = 4096;
  using Parser = void (swCsvMgr::*)(const std::string&);

  // A row with fewer fields than its table reads is skipped: filling it with
  // blanks would put a style with no picture into the style dialog.
  template <typename Table>
  void parseInto(Table& table, const std::string& line) {
    SplitString(line, ',', fields_);
    if (!table.SetData(fields_)) {
      engine::logWarning("swCsvMgr: %s line %d has too few fields, skipped", loading_.c_str(), lineNumber_);
    }
  }

  swCsvLanguage language_;
  swCsvCard card_;
  swCsvDesktop desktop_;
  swCsvCardBack cardBack_;
  std::map<std::string, Parser> handlers_;
  std::vector<char> lineBuffer_;
  std::vector<std::string> fields_;
  std::vector<std::string> names_;
  std::string loading_;  // file being parsed, for the short-row log line
  int lineNumber_ = 0;
};
