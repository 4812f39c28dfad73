/*
 * Looks texts up in the language table that the shared swCsvMgr instance owns.
 */
#include "game/data/TextIds.h"

#include "game/data/swCsvMgr.h"

std::string languageText(int id) { return swCsvMgr::GetInst()->GetCsvLanguage()->getByID(id); }

std::string countedText(int id, long long count) {
  return swCsvMgr::GetInst()->GetCsvLanguage()->getPluralByID(id, count);
}
