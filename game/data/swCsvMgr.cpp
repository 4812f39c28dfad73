/*
 * Loads the four tables from their files and sends each line to the parser registered under the
 * table's name. The first GetInst call creates the manager and loads all tables; later calls
 * return the same object. LoadCsv cuts a file into lines, and the chosen ParseCsv method splits a
 * line into fields and stores them as a row. A file that cannot be read is logged and its table
 * stays as it was.
 */
#include "game/data/swCsvMgr.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "game/data/CsvHelpers.h"

namespace {
swCsvMgr* instance = nullptr;
}

swCsvMgr* swCsvMgr::GetInst() {
  if (instance == nullptr) {
    instance = new swCsvMgr();
    instance->FindAllCsv();
  }
  return instance;
}

void swCsvMgr::destroyInstance() {
  // Tables and row pointers handed out earlier die with the instance; the next GetInst call loads
  // the files again.
  delete instance;
  instance = nullptr;
}

swCsvMgr::swCsvMgr() : lineBuffer_(kLineBufferSize, '\0') {
  const std::pair<const char*, Parser> tables[] = {
      {"language", &swCsvMgr::ParseCsvLanguage},
      {"cardbackstyle", &swCsvMgr::ParseCsvCardBack},
      {"cardstyle", &swCsvMgr::ParseCsvCard},
      {"desktopstyle", &swCsvMgr::ParseCsvDesktop},
  };
  for (const auto& [name, parser] : tables) {
    handlers_[name] = parser;
    names_.emplace_back(name);
  }
}

void swCsvMgr::FindAllCsv() {
  for (const std::string& name : names_) LoadCsv(name);
}

const char* swCsvMgr::GetLineFromBuffer(char* out, const char* in, const char* end, int size) {
  if (in >= end || *in == '\0' || size <= 1) {
    out[0] = '\0';
    return in;
  }
  int n = 0;
  while (in < end && *in != '\0' && n < size - 1) {
    if (*in == '\n') {
      ++in;
      break;
    }
    out[n++] = *in++;
  }
  out[n] = '\0';
  if (n > 0 && out[n - 1] == '\r') out[n - 1] = '\0';
  return in;
}

void swCsvMgr::LoadCsv(const std::string& name) {
  const std::string path = "csv/" + name + ".csv";
  auto data = engine::FileUtils::getInstance().getDataFromFile(path);
  if (!data || data->empty()) {
    engine::logError("swCsvMgr::LoadCsv open file failed : %s", path.c_str());
    return;
  }
  const auto handler = handlers_.find(name);
  if (handler == handlers_.end()) return;

  const char* pos = reinterpret_cast<const char*>(data->data());
  const char* const end = pos + data->size();
  char* line = lineBuffer_.data();
  pos = GetLineFromBuffer(line, pos, end, kLineBufferSize);
  pos = GetLineFromBuffer(line, pos, end, kLineBufferSize);

  loading_ = path;
  lineNumber_ = 2;
  while (pos < end && *pos != '\0') {
    pos = GetLineFromBuffer(line, pos, end, kLineBufferSize);
    // An empty line still reaches the parser: it splits into one empty field and is logged as too
    // short.
    ++lineNumber_;
    (this->*(handler->second))(std::string(line));
  }
  loading_.clear();
}

void swCsvMgr::ParseCsvLanguage(const std::string& line) { parseInto(language_, line); }
void swCsvMgr::ParseCsvCard(const std::string& line) { parseInto(card_, line); }
void swCsvMgr::ParseCsvDesktop(const std::string& line) { parseInto(desktop_, line); }
void swCsvMgr::ParseCsvCardBack(const std::string& line) { parseInto(cardBack_, line); }
