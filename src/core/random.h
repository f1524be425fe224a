// The game's one random source: uniform draws in [0, 1), reseedable from a
// clock value. Reseeding mixes the clock into the running state instead of
// replacing it, so two reseeds within the same clock tick never repeat draws.
#pragma once

#include <cstdint>

namespace kel {

class Random {
 public:
  explicit Random(uint64_t seed = 0x4B656C2D302E3931ull) { Seed(seed); }

  void Seed(uint64_t seed) {
    state_ = seed;
    Mix();
  }

  // Stir a clock reading into the state.
  void Reseed(uint64_t clock) {
    state_ ^= clock * 0x9E3779B97F4A7C15ull;
    Mix();
  }

  // Uniform in [0, 1), 53 bits.
  double Next() { return static_cast<double>(Step() >> 11) * (1.0 / 9007199254740992.0); }

  uint64_t Step() {
    // splitmix64: small, fast, passes the usual statistical batteries.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  void Mix() { state_ = Step(); }
  uint64_t state_ = 0;
};

}  // namespace kel
