// Internal: a fast 64-bit content hash for the idle-frame skip (not cryptographic).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

// Folds bytes into one 64-bit state, eight at a time, through Mix; value() can be read at any
// point without changing that state.
class Hasher {
 public:
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n >= 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      Mix(v);
      p += 8;
      n -= 8;
    }
    uint64_t tail = 0;
    // Mixing the count, 0 to 7, into the top byte makes one trailing zero byte hash differently
    // from two.
    if (n) std::memcpy(&tail, p, n);
    Mix(tail ^ (uint64_t(n) << 56));
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof(T));
  }
  uint64_t value() const { return h_ ^ (h_ >> 31); }

 private:
  void Mix(uint64_t v) {
    h_ ^= v * 0x9E3779B97F4A7C15ull;
    h_ = (h_ << 27 | h_ >> 37) * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
  }
  uint64_t h_ = 0x84222325CBF29CE4ull;
};

}  // namespace engine
