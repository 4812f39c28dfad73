#pragma once

#include <cstdint>

// The table's undo and redo records as plain values: what the undo list, the
// redo list and the saved game hold.
namespace undo {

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

// One move; the ten fields in their saved order. An all-zero record stands
// for none.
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

// One undone move that redo makes again: the record the undo took off the
// list, and the combo count the undo reset.
struct Redo_Info {
  Operation_Info op;
  int32_t combo = 0;
};

}  // namespace undo
