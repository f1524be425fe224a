// The save text's scrambler on arbitrary text and key: the same key undoes
// itself, letters of the alphabet stay in it and nothing else changes; any
// salt bytes give a key below the modulus, and a piece table scrambled under
// any salt decodes back to itself.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/state.h"
#include "fuzz_util.h"
#include "store/save_codec.h"
#include "store/secret.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  int32_t key[3] = {0, 0, 0};
  const size_t keyBytes = std::min(size, sizeof key);
  std::memcpy(key, data, keyBytes);
  const std::string text(reinterpret_cast<const char*>(data) + keyBytes, size - keyBytes);

  std::string t = text;
  ClsSecret().Cipher(t, key[0], key[1], key[2]);
  KEL_FUZZ_CHECK(t.size() == text.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const bool in = AlphabetNumber(text[i]) >= 0;
    KEL_FUZZ_CHECK(in == (AlphabetNumber(t[i]) >= 0));
    if (!in) KEL_FUZZ_CHECK(t[i] == text[i]);
  }
  ClsSecret().Cipher(t, key[0], key[1], key[2]);
  KEL_FUZZ_CHECK(t == text);

  // The same text as a salt.
  const CipherKey k = DeriveKey(text);
  KEL_FUZZ_CHECK(k.Rvalue >= 0 && k.Rvalue < kKeyModulus);
  KEL_FUZZ_CHECK(k.A >= 0 && k.A < kKeyModulus);
  KEL_FUZZ_CHECK(k.B >= 0 && k.B < kKeyModulus);

  // A game in play, scrambled under that salt the way EncodeState does.
  State s;
  std::array<PieceRec, 16>& p = s.Pieces;
  for (uint8_t i = 0; i < 16; ++i) {
    p[i].CellPiece = p[i].SlotPiece = kEmpty;
  }
  // The layout is picked by the key's bits too.
  const uint32_t bits[3] = {static_cast<uint32_t>(key[0]), static_cast<uint32_t>(key[1]),
                            static_cast<uint32_t>(key[2])};
  for (uint8_t i = 0; i < 16; ++i) {
    const uint8_t place = static_cast<uint8_t>((i * 7u + bits[0]) & 15);
    p[i].Mirror = static_cast<uint8_t>((bits[1] >> (2 * i)) & 3);
    if ((bits[2] >> i) & 1) {
      p[i].OnBoard = 1;
      p[i].PosX = static_cast<int16_t>(64 * (place % 4));
      p[i].PosY = static_cast<int16_t>(64 * (place / 4));
      p[place].CellPiece = i;
    } else {
      p[i].Slot = place;
      p[place].SlotPiece = i;
    }
  }
  KEL_FUZZ_CHECK(IsConsistentTable(p));
  std::string body = BuildPieceText(p);
  ClsSecret().Cipher(body, k.Rvalue, k.A, k.B);
  s.SaveRec.State = body.substr(0, kHalfPieceText) + text + body.substr(kHalfPieceText);
  s.SaveRec.Picture = static_cast<uint8_t>(1 + (bits[0] >> 4) % 3);
  const auto table = p;
  for (PieceRec& row : p) row = PieceRec{};
  KEL_FUZZ_CHECK(DecodeState(s) == LoadResult::Ok);
  KEL_FUZZ_CHECK(p == table);
  return 0;
}
