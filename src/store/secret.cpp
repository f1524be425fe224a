/*
 * Makes the salt, derives a three-number key from it and scrambles text with that key. The cipher
 * XORs characters of a 64-character alphabet with the low six bits of a linear congruential
 * generator, so a second run with the same key restores the text.
 */
#include "store/secret.h"

#include <cmath>

namespace kel {
namespace {

constexpr int32_t kGenModulus = 32768;

// Non-negative remainder, whatever the sign of v.
int32_t Mod(int64_t v, int32_t m) {
  // The remainder takes the sign of v: -5 stays -5 here, and adding 32768 makes it 32763.
  const int64_t r = v % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

int DrawInt(Random& rng, int n) {
  const int v = static_cast<int>(std::floor(rng.Next() * n));
  return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

}  // namespace

int AlphabetNumber(char c) {
  const int u = static_cast<unsigned char>(c);
  if (u >= '0' && u <= '9') return u - '0';
  if (u == '?' || u == '@') return u - '?' + 10;
  if (u >= 'A' && u <= 'Z') return u - 'A' + 12;
  if (u >= 'a' && u <= 'z') return u - 'a' + 38;
  return -1;
}

char AlphabetChar(int n) {
  n &= 63;
  if (n < 10) return static_cast<char>('0' + n);
  if (n < 12) return static_cast<char>('?' + (n - 10));
  if (n < 38) return static_cast<char>('A' + (n - 12));
  return static_cast<char>('a' + (n - 38));
}

void ClsSecret::Cipher(std::string& Txt, int32_t Rvalue, int32_t A, int32_t B) {
  // Reducing first keeps every product below 2^30; the results are the same
  // as reducing after each step.
  value_ = Mod(Rvalue, kGenModulus);
  // A multiplier of the form 4A + 1 with an odd increment makes the generator pass through all
  // 32768 values before it repeats.
  multiplier_ = Mod(4 * static_cast<int64_t>(A) + 1, kGenModulus);
  increment_ = Mod(2 * static_cast<int64_t>(B) + 1, kGenModulus);
  for (char& c : Txt) {
    const int v = AlphabetNumber(c);
    if (v < 0) continue;
    value_ = (value_ * multiplier_ + increment_) % kGenModulus;
    // With low bits 40, '5' becomes 5 ^ 40 = 45, which is 'h'; 45 ^ 40 gives 5 again.
    c = AlphabetChar(v ^ (value_ & 63));
  }
}

CipherKey DeriveKey(const std::string& salt) {
  // Accumulators stay below 4093 and codes below 256, so every intermediate
  // is below (4093 + 4093) * 859 + 859, far inside 32 bits.
  int32_t r = 0, a = 0, b = 0;
  for (char ch : salt) {
    const int32_t c = static_cast<unsigned char>(ch);
    // r feeds a and a feeds b within the same round, so reordering these lines would change the
    // key and make stored texts unreadable.
    r = ((r + c) * kKeyMul[0] + kKeyAdd[0]) % kKeyModulus;
    a = ((a + r) * kKeyMul[1] + kKeyAdd[1]) % kKeyModulus;
    b = ((b + a) * kKeyMul[2] + kKeyAdd[2]) % kKeyModulus;
  }
  return CipherKey{r, a, b};
}

std::string MakeSalt(Random& rng, uint64_t clock) {
  rng.Reseed(clock);
  const int length = 8 + DrawInt(rng, 4);
  std::string salt;
  for (int i = 0; i < length; ++i) {
    int code = 'A' + DrawInt(rng, 26);
    if (DrawInt(rng, 2) == 1) code += 32;
    salt.push_back(static_cast<char>(code));
  }
  return salt;
}

}  // namespace kel
