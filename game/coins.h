// Coin arithmetic shared by every place that pays coins: the stored total is a 32-bit integer,
// and a payment that would pass its limits stops at them instead of wrapping round (a wrapped
// total would turn a rich player's coins negative).
#pragma once

#include <cstdint>
#include <limits>

namespace mt {

constexpr int32_t AddCoins(int32_t total, int32_t amount) {
  int64_t sum = int64_t(total) + int64_t(amount);
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(sum);
}

}  // namespace mt
