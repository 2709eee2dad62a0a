// Seeded randomness: integers with an exclusive upper bound, floats with both bounds
// inclusive. The same seed gives the same sequence on every platform.
#pragma once
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5EED) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
  float Range(float minInclusive, float maxInclusive);
  float Value();  // 0..1, both inclusive

 private:
  uint64_t state_[2];
};

}  // namespace engine
