/*
 * Turns the table of 16 pieces into the scrambled text of a save and back. Encoding writes the
 * digits, scrambles them with a key derived from a fresh salt and puts the salt in the middle.
 * Decoding finds the salt by length, derives the same key and repeats the cipher to undo it. It
 * then reads the fields in the order they were written and accepts only a consistent table.
 */
#include "store/save_codec.h"

#include <algorithm>

#include "store/secret.h"

namespace kel {
namespace {

// 4 + 4 + 5 * 2 digits, the fields BuildPieceText appends per piece; 16 groups must add up to
// kPieceTextLength.
constexpr size_t kGroupLength = 18;

void AppendField(std::string& out, int value, int width) {
  const int top = width == 4 ? 9999 : 99;
  value = std::clamp(value, 0, top);
  char digits[4];
  // Fills from the right, so unused leading places become zeros: 64 at width 4 gives 0064.
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<size_t>(width));
}

// Digits only: no sign, no blanks, nothing the scrambler's letters could make.
bool ReadField(const std::string& text, size_t pos, int width, int& out) {
  int v = 0;
  for (int i = 0; i < width; ++i) {
    const char c = text[pos + static_cast<size_t>(i)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool IsCellPos(int16_t p) { return p >= 0 && p <= 192 && p % 64 == 0; }
bool IsPlace(uint8_t v) { return v < 16 || v == kEmpty; }

}  // namespace

std::string BuildPieceText(const std::array<PieceRec, 16>& pieces) {
  std::string text;
  text.reserve(kPieceTextLength);
  for (const PieceRec& p : pieces) {
    AppendField(text, p.PosX, 4);
    AppendField(text, p.PosY, 4);
    AppendField(text, p.Mirror, 2);
    AppendField(text, p.Slot, 2);
    AppendField(text, p.OnBoard, 2);
    AppendField(text, p.CellPiece, 2);
    AppendField(text, p.SlotPiece, 2);
  }
  return text;
}

std::string EncodeState(const std::array<PieceRec, 16>& pieces, Random& rng, uint64_t clock) {
  const std::string salt = MakeSalt(rng, clock);
  const CipherKey key = DeriveKey(salt);
  std::string text = BuildPieceText(pieces);
  ClsSecret().Cipher(text, key.Rvalue, key.A, key.B);
  // The salt goes in unscrambled, after the cipher has run, since decoding must read it before it
  // has a key.
  return text.substr(0, kHalfPieceText) + salt + text.substr(kHalfPieceText);
}

bool IsConsistentTable(const std::array<PieceRec, 16>& pieces) {
  for (const PieceRec& p : pieces) {
    if (p.Mirror > 3 || p.Slot > 15 || p.OnBoard > 1 || !IsPlace(p.CellPiece) || !IsPlace(p.SlotPiece) ||
        !IsCellPos(p.PosX) || !IsCellPos(p.PosY)) {
      return false;
    }
  }
  // Each piece named by exactly one of the 32 places, and that place is the
  // one the piece says it lies in.
  std::array<int, 16> named{};
  // The range check above must come first: it leaves only values below 16 or kEmpty, so named is
  // never indexed out of bounds.
  for (const PieceRec& p : pieces) {
    if (p.CellPiece != kEmpty) ++named[p.CellPiece];
    if (p.SlotPiece != kEmpty) ++named[p.SlotPiece];
  }
  for (size_t k = 0; k < 16; ++k) {
    if (named[k] != 1) return false;
    const PieceRec& p = pieces[k];
    if (p.OnBoard == 1) {
      // PosX 128 and PosY 64 give column 2 and row 1, so cell 6.
      const size_t cell = static_cast<size_t>(p.PosX / 64 + 4 * (p.PosY / 64));
      if (pieces[cell].CellPiece != k) return false;
    } else if (pieces[p.Slot].SlotPiece != k) {
      return false;
    }
  }
  return true;
}

LoadResult DecodeState(State& s) {
  std::string& stored = s.SaveRec.State;
  if (stored.size() < kPieceTextLength) return LoadResult::Damaged;

  // Whatever exceeds 288 characters is salt: a text of 298 has 10, starting at position 144.
  const size_t salt_length = stored.size() - kPieceTextLength;
  const std::string salt = stored.substr(kHalfPieceText, salt_length);
  stored = stored.substr(0, kHalfPieceText) + stored.substr(kHalfPieceText + salt_length);
  const CipherKey key = DeriveKey(salt);
  ClsSecret().Cipher(stored, key.Rvalue, key.A, key.B);

  for (size_t i = 0; i < 16; ++i) {
    PieceRec& row = s.Pieces[i];
    const size_t g = kGroupLength * i;
    int v = 0;
    if (!ReadField(stored, g, 4, v)) return LoadResult::Damaged;
    row.PosX = static_cast<int16_t>(v);
    if (!ReadField(stored, g + 4, 4, v)) return LoadResult::Damaged;
    row.PosY = static_cast<int16_t>(v);
    // Must keep the order of BuildPieceText. Two digits reach at most 99, so the cast to a byte
    // loses nothing.
    uint8_t* bytes[] = {&row.Mirror, &row.Slot, &row.OnBoard, &row.CellPiece, &row.SlotPiece};
    for (size_t f = 0; f < 5; ++f) {
      if (!ReadField(stored, g + 8 + 2 * f, 2, v)) return LoadResult::Damaged;
      *bytes[f] = static_cast<uint8_t>(v);
    }
  }

  // The rows name each other, so this check has to wait until all 16 are read; if it fails,
  // s.Pieces already holds the new values.
  if (!IsConsistentTable(s.Pieces)) return LoadResult::Damaged;
  const SaveRecord& r = s.SaveRec;
  if (r.Picture < 1 || r.Picture > 3) return LoadResult::Damaged;
  if (r.Hours > 9 || r.Minutes > 59 || r.Seconds > 59) return LoadResult::Damaged;
  return LoadResult::Ok;
}

}  // namespace kel
