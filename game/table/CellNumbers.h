#pragma once

#include <cstddef>
#include <utility>

namespace cells {

// Cell numbers are 1-based on the table: does `n` name one of `count`
// cells? Signed or unsigned alike; 0 and negative numbers name none.
template <class Number>
constexpr bool inRange(Number n, size_t count) {
  return n >= 1 && std::cmp_less_equal(n, count);
}

}  // namespace cells
