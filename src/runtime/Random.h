#pragma once

#include <cstdint>

namespace qr {

// The runtime's one random source (PCG32). Seeded once per run so that a replay gives the same run.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    Next();
    state_ += seed;
    Next();
  }
  uint32_t Next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
  }
  // [0, 1)
  float Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  // [min, max] for floats (max reachable only by rounding), [min, max) for integers, as game code expects.
  float Range(float min, float max) { return min + (max - min) * Value(); }
  int Range(int min, int max) {
    if (max <= min) return min;
    return min + static_cast<int>(Next() % static_cast<uint32_t>(max - min));
  }

 private:
  uint64_t state_ = 0, inc_ = 1;
};

}  // namespace qr
