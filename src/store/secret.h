// The save text's scrambler: a salted key and a small generator whose low six
// bits are XORed into every character of a 64-character alphabet.
#pragma once

#include <cstdint>
#include <string>

#include "core/random.h"

namespace kel {

// Alphabet: "0"-"9" are 0-9, "?" 10, "@" 11, "A"-"Z" 12-37, "a"-"z" 38-63.
// Returns -1 for any other character.
int AlphabetNumber(char c);
// The character numbered n (0 to 63); n is taken modulo 64.
char AlphabetChar(int n);

class ClsSecret {
 public:
  // Scrambles or unscrambles Txt in place; the same key undoes itself.
  // Characters outside the alphabet pass through and do not advance the
  // generator. Any key is accepted: values are reduced modulo 32768 first.
  void Cipher(std::string& Txt, int32_t Rvalue, int32_t A, int32_t B);

 private:
  int32_t value_ = 0;       // generator value
  int32_t multiplier_ = 0;  // always one more than a multiple of 4
  int32_t increment_ = 0;   // always odd
};

struct CipherKey {
  int32_t Rvalue = 0;
  int32_t A = 0;
  int32_t B = 0;
  bool operator==(const CipherKey&) const = default;
};

// These values are part of the save format: changing any of them makes every
// existing save.dat unreadable.
inline constexpr int32_t kKeyModulus = 4093;  // 12 bits
inline constexpr int32_t kKeyMul[3] = {397, 613, 859};
inline constexpr int32_t kKeyAdd[3] = {211, 571, 89};

// The salt's character codes are taken as bytes 0 to 255, so a damaged salt
// of any bytes still gives a key below the modulus. The empty salt gives 0,0,0.
CipherKey DeriveKey(const std::string& salt);

// Reseeds from the clock, then 8 to 11 letters, each A-Z or a-z.
std::string MakeSalt(Random& rng, uint64_t clock);

}  // namespace kel
