/*
 * Expands one seed into two state words, which each 32-bit draw advances; the integer and float
 * results derive from those draws.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
  // SplitMix advances seed by reference, so the two words differ and cannot both be zero, a state
  // xorshift would never leave.
  state_[0] = SplitMix(seed);
  state_[1] = SplitMix(seed);
}

uint32_t Random::NextU32() {  // xorshift128+
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return static_cast<uint32_t>((state_[1] + s0) >> 32);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // With span 10 the limit is 4294967290: the six draws from there up are redrawn, so a call may
  // advance the state more than once.
  uint64_t limit = (0x100000000ull / span) * span;  // reject the biased tail
  uint64_t r;
  do { r = NextU32(); } while (r >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() { return static_cast<float>(NextU32() / 4294967295.0); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace engine
