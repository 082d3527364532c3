// The uniform random generator the game draws from; seeded so that headless runs repeat.
#pragma once

#include <cstdint>
#include <random>

namespace mt {

class Random {
 public:
  explicit Random(uint32_t seed = 0) : generator_(seed) {}
  void Seed(uint32_t seed) { generator_.seed(seed); }
  // An integer in [min, maxExclusive); min when the range is empty.
  int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(generator_);
  }
  // A float in [min, max].
  float Range(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(generator_);
  }

 private:
  std::mt19937 generator_;
};

}  // namespace mt
