/*
 * Follows a saved piece table through its stages: 16 records become 288 digits, a salt gives a
 * key, the key scrambles the digits, and the salt goes unscrambled between the two halves. Loading
 * must undo each stage and refuse a table that does not hold together. The cipher and key tests
 * pin exact outputs, since a save is read back by deriving the same key again. The codec tests
 * share MidGame for a table from play and Store for turning any plain text, even a wrong one, into
 * stored text.
 */
#include "store/secret.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

#include "core/rules.h"
#include "store/save_codec.h"

namespace kel {
namespace {

// Cipher works in place, so the text is taken by value and the caller's copy stays as it was.
std::string Ciphered(std::string t, int32_t r, int32_t a, int32_t b) {
  ClsSecret().Cipher(t, r, a, b);
  return t;
}

TEST(SecretAlphabet, NumbersAndBoundaries) {
  struct Case {
    char c;
    int number;
  };
  // Beside the ends of each range stand their outside neighbours, such as '>' before '?' and '{'
  // after 'z'. The bytes 0x80 and 0xff are negative where char is signed and must still give -1.
  const Case table[] = {{'0', 0},  {'9', 9},  {'?', 10}, {'@', 11},  {'A', 12},    {'Z', 37},
                        {'a', 38}, {'z', 63}, {'/', -1}, {':', -1},  {'>', -1},    {'[', -1},
                        {'`', -1}, {'{', -1}, {' ', -1}, {'\0', -1}, {'\x80', -1}, {'\xff', -1}};
  // Printed as a number, because several of these characters cannot be shown.
  for (const Case& c : table) EXPECT_EQ(AlphabetNumber(c.c), c.number) << int{c.c};
  for (int n = 0; n < 64; ++n) EXPECT_EQ(AlphabetNumber(AlphabetChar(n)), n);
}

// Each character's number is XORed with the low six bits of the next generator value. '0' has
// number 0, so the output shows those bits directly: 26 comes out as 'O'.
TEST(SecretCipher, KnownOutputs) {
  // Key 0,0,0: multiplier 1, increment 1, so the generator counts 1, 2, 3.
  EXPECT_EQ(Ciphered("000", 0, 0, 0), "123");
  // Multiplier 5, increment 3 from 1: 8, 43, 218 -> low bits 8, 43, 26.
  EXPECT_EQ(Ciphered("000", 1, 1, 1), "8fO");
  // Multiplier 32765, increment 32767: (32767 * 32765 + 32767) mod 32768 = 2.
  EXPECT_EQ(Ciphered("0", 32767, 8191, 16383), "2");
}

// XOR with the same sequence cancels itself, so one routine both scrambles and restores. This
// holds only because the result stays in the alphabet and outside characters are skipped alike
// both times.
TEST(SecretCipher, TwiceGivesTheTextBack) {
  const std::string text = "0123456789?@AZaz:;<=>[\\]^_`{|}~ -\x80\xff" + std::string(300, '7');
  // The known outputs fit a multiplier of 4A + 1 and an increment of 2B + 1, modulo 32768. With A
  // = INT32_MAX the multiplier is -3, or 32765, the same as for A = 8191, which is why the last
  // check below can compare the two keys.
  const CipherKey keys[] = {{0, 0, 0},
                            {1, 1, 1},
                            {4092, 4092, 4092},
                            {-5, -77, -1},
                            {INT32_MIN, INT32_MAX, -1},
                            {INT32_MAX, INT32_MIN, INT32_MAX}};
  for (const CipherKey& k : keys) {
    SCOPED_TRACE(testing::Message() << k.Rvalue << "," << k.A << "," << k.B);
    const std::string once = Ciphered(text, k.Rvalue, k.A, k.B);
    EXPECT_NE(once, text);
    EXPECT_EQ(Ciphered(once, k.Rvalue, k.A, k.B), text);
  }
  // Keys are taken modulo the generator's range, so extreme ones are ordinary ones.
  EXPECT_EQ(Ciphered(text, INT32_MIN, INT32_MAX, -1), Ciphered(text, 0, 8191, 16383));
}

TEST(SecretCipher, OutsideCharactersPassAndDoNotAdvance) {
  const std::string plain = "1234";
  // The digits of plain with outside characters strewn between them. If one of those used up a
  // generator value, each digit after it would come out different from its partner in a.
  const std::string mixed = "1:2\xff ;3[\x80~4{";
  const std::string a = Ciphered(plain, 123, 456, 789);
  const std::string b = Ciphered(mixed, 123, 456, 789);
  EXPECT_EQ(b, std::string() + a[0] + ":" + a[1] + "\xff ;" + a[2] + "[\x80~" + a[3] + "{");
}

// Two numbers below 64 XOR to a number below 64, so scrambled digits can always be written in the
// alphabet.
TEST(SecretCipher, DigitsBecomeAlphabetCharactersOnly) {
  std::array<PieceRec, 16> p{};
  SolvedLayout(p);
  const std::string s = Ciphered(BuildPieceText(p), 77, 88, 99);
  for (char c : s) EXPECT_GE(AlphabetNumber(c), 0) << c;
}

// The salt is stored but the key is not, so a change to DeriveKey would turn every existing save
// into noise.
TEST(SecretKey, PinnedValuesKeepOldSavesReadable) {
  EXPECT_EQ(DeriveKey(""), (CipherKey{0, 0, 0}));
  EXPECT_EQ(DeriveKey("A"), (CipherKey{1458, 2051, 1908}));
  EXPECT_EQ(DeriveKey("QwErTyUi"), (CipherKey{2576, 3915, 1270}));
  // A damaged salt's bytes count as 0 to 255, never negative.
  EXPECT_EQ(DeriveKey("\xff"), (CipherKey{3214, 2020, 3930}));
  // Differs from the key for 0xff, so the top bit of a byte takes part.
  EXPECT_EQ(DeriveKey("\x7f"), (CipherKey{1514, 3635, 3688}));
}

TEST(SecretKey, StaysBelowTheModulusForAnyBytes) {
  Random rng(99);
  for (int n = 0; n < 500; ++n) {
    std::string salt;
    const int len = static_cast<int>(rng.Next() * 40);
    for (int i = 0; i < len; ++i) salt.push_back(static_cast<char>(rng.Next() * 256));
    const CipherKey k = DeriveKey(salt);
    for (int32_t v : {k.Rvalue, k.A, k.B}) {
      EXPECT_GE(v, 0);
      EXPECT_LT(v, kKeyModulus);
    }
  }
  // The modulus needs exactly twelve bits; the pinned 3930 above shows that it is in fact larger
  // than that value.
  EXPECT_GE(kKeyModulus, 2048);
  EXPECT_LT(kKeyModulus, 4096);
}

TEST(SecretSalt, EightToElevenLettersOfBothCases) {
  Random rng(5);
  std::set<size_t> lengths;
  bool upper = false, lower = false;
  for (int n = 0; n < 400; ++n) {
    // With the clock held still, the variety has to come from the generator moving on between
    // calls.
    const std::string salt = MakeSalt(rng, 1234);  // same clock every time
    ASSERT_GE(salt.size(), 8u);
    ASSERT_LE(salt.size(), 11u);
    lengths.insert(salt.size());
    for (char c : salt) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << salt;
      // The assertion above has already limited c to letters, so one comparison is enough to tell
      // the case.
      upper |= c <= 'Z';
      lower |= c >= 'a';
    }
  }
  // Sizes are confined to 8 to 11, so four different ones mean that each length turned up.
  EXPECT_EQ(lengths.size(), 4u);
  EXPECT_TRUE(upper && lower);
}

// ---- the piece text and the stored text ----

// A table from the middle of a game: six tiles on the board, the rest in the tray.
std::array<PieceRec, 16> MidGame() {
  // One array serves three purposes: in row i, CellPiece tells what lies on cell i and SlotPiece
  // what lies in slot i, while the other fields describe piece i. Moving a piece therefore touches
  // up to three rows.
  State s;
  SolvedLayout(s.Pieces);
  Random rng(11);
  DealPieces(s, rng, 3);
  const uint8_t cells[] = {0, 5, 10, 15, 3, 12};
  for (uint8_t t = 0; t < 6; ++t) {
    PieceRec& p = s.Pieces[t];
    // Slot keeps its old number after the move, so it still names the place to empty. A board
    // piece's Slot is not compared with the tray but must stay within 0 to 15.
    s.Pieces[p.Slot].SlotPiece = kEmpty;
    s.Pieces[cells[t]].CellPiece = t;
    p.OnBoard = 1;
    // Cells are 64 pixels wide, four to a row: tile 1 on cell 5 gets 64,64 and tile 5 on cell 12
    // gets 0,192.
    p.PosX = static_cast<int16_t>(64 * (cells[t] % 4));
    p.PosY = static_cast<int16_t>(64 * (cells[t] / 4));
  }
  return s.Pieces;
}

// The stored text for any plain text, the way a save builds it.
std::string Store(std::string plain, const std::string& salt) {
  // The key comes from the salt alone, which is how a loader can find it again from the stored
  // text.
  const CipherKey k = DeriveKey(salt);
  ClsSecret().Cipher(plain, k.Rvalue, k.A, k.B);
  return plain.substr(0, kHalfPieceText) + salt + plain.substr(kHalfPieceText);
}

TEST(SaveCodecPieceText, GroupExampleAndLength) {
  std::array<PieceRec, 16> p{};
  p[0] = PieceRec{64, 64, 2, 9, 0, 99, 12};
  p[15] = PieceRec{192, 128, 3, 15, 1, 0, 99};
  const std::string t = BuildPieceText(p);
  ASSERT_EQ(t.size(), 288u);
  // Reads as 0064 0064 02 09 00 99 12: two positions of four digits, then Mirror, Slot, OnBoard,
  // CellPiece and SlotPiece with two each. That is 18 digits a row and 288 for 16 rows.
  EXPECT_EQ(t.substr(0, 18), "006400640209009912");
  EXPECT_EQ(t.substr(18, 18), std::string(18, '0'));
  EXPECT_EQ(t.substr(270, 18), "019201280315010099");
  // Values that do not fit (never produced in play) keep the text 288 digits.
  p[1] = PieceRec{-64, 20000, 200, 0, 0, 0, 0};
  // Values are held to what their digits can show: -64 becomes 0000, 20000 becomes 9999 and 200
  // becomes 99. A wider number would shift each field after it.
  EXPECT_EQ(BuildPieceText(p).substr(18, 18), "000099999900000000");
}

TEST(SaveCodec, SavingTwiceGivesTwoTextsThatBothLoad) {
  const auto table = MidGame();
  Random rng(21);
  const std::string first = EncodeState(table, rng, 500);
  const std::string second = EncodeState(table, rng, 500);  // same clock reading
  EXPECT_NE(first, second);
  for (const std::string& stored : {first, second}) {
    // 288 digits plus a salt of 8 to 11 letters.
    ASSERT_GE(stored.size(), 296u);
    ASSERT_LE(stored.size(), 299u);
    // No length is stored for the salt; whatever exceeds 288 characters, counted from position
    // 144, is the salt.
    const std::string salt = stored.substr(144, stored.size() - 288);
    const CipherKey k = DeriveKey(salt);
    const std::string scrambled = Ciphered(BuildPieceText(table), k.Rvalue, k.A, k.B);
    EXPECT_EQ(stored.substr(0, 144), scrambled.substr(0, 144));
    EXPECT_EQ(stored.substr(stored.size() - 144), scrambled.substr(144));

    State s;
    s.SaveRec.Picture = 3;
    // 9:59:59 is the latest time accepted; hours 10, minutes 60 and seconds 60 are each refused
    // further down.
    s.SaveRec.Hours = 9;
    s.SaveRec.Minutes = 59;
    s.SaveRec.Seconds = 59;
    s.SaveRec.State = stored;
    EXPECT_EQ(DecodeState(s), LoadResult::Ok);
    EXPECT_EQ(s.Pieces, table);
    // Decoding also replaces the stored text in the record with the plain digits.
    EXPECT_EQ(s.SaveRec.State, BuildPieceText(table));
  }
}

TEST(SaveCodec, OneChangedScrambledCharacterChangesOnePlainCharacter) {
  const auto table = MidGame();
  Random rng(8);
  const std::string stored = EncodeState(table, rng, 1);
  const size_t salt_length = stored.size() - 288;
  const std::string plain = BuildPieceText(table);
  // Positions in the stored text and where they land in the piece text.
  const std::pair<size_t, size_t> places[] = {
      {0, 0}, {77, 77}, {143, 143}, {144 + salt_length, 144}, {stored.size() - 1, 287}};
  for (auto [at, lands] : places) {
    // All three are in the alphabet. An outside character would not advance the generator, and the
    // rest of its half and the whole second half would be unscrambled wrongly.
    for (char replacement : {'0', '?', 'z'}) {
      std::string changed = stored;
      // Writing the same character again would change nothing and fail the count of one.
      if (changed[at] == replacement) continue;
      changed[at] = replacement;
      std::string text = changed.substr(0, 144) + changed.substr(144 + salt_length);
      const CipherKey k = DeriveKey(changed.substr(144, salt_length));
      ClsSecret().Cipher(text, k.Rvalue, k.A, k.B);
      size_t differing = 0;
      for (size_t i = 0; i < 288; ++i) differing += text[i] != plain[i];
      EXPECT_EQ(differing, 1u) << at;
      EXPECT_NE(text[lands], plain[lands]) << at;
    }
  }
}

TEST(SaveCodec, ALetterStopsTheReadingWithEarlierFieldsKept) {
  const auto table = MidGame();
  std::string plain = BuildPieceText(table);
  plain[18 * 5 + 11] = 'A';  // row 5, second digit of Slot
  // Values no good table holds, so a field that was not overwritten can be recognised.
  const PieceRec old{320, 320, 7, 77, 7, 77, 77};
  State s;
  s.Pieces.fill(old);
  s.SaveRec.Picture = 1;
  s.SaveRec.State = Store(plain, "KelSalty");
  // Fields are stored as they are read, so a refused load leaves the table partly replaced; a
  // caller must not go on playing with it.
  EXPECT_EQ(DecodeState(s), LoadResult::Damaged);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(s.Pieces[i], table[i]) << i;
  EXPECT_EQ(s.Pieces[5].PosX, table[5].PosX);
  EXPECT_EQ(s.Pieces[5].PosY, table[5].PosY);
  EXPECT_EQ(s.Pieces[5].Mirror, table[5].Mirror);
  EXPECT_EQ(s.Pieces[5].Slot, old.Slot);
  EXPECT_EQ(s.Pieces[5].SlotPiece, old.SlotPiece);
  for (size_t i = 6; i < 16; ++i) EXPECT_EQ(s.Pieces[i], old) << i;
  // The text has been unscrambled by then, and it stays so although the load failed.
  EXPECT_EQ(s.SaveRec.State, plain);
}

// Below 288 characters there is no room for a table, so the refusal comes before anything is
// written, unlike the case of a bad letter.
TEST(SaveCodec, ShortTextChangesNothing) {
  for (size_t length : {0, 1, 287}) {
    State s;
    s.Pieces.fill(PieceRec{1, 2, 3, 4, 5, 6, 7});
    s.SaveRec.Picture = 1;
    s.SaveRec.State = std::string(length, '5');
    const State before = s;
    EXPECT_EQ(DecodeState(s), LoadResult::Damaged) << length;
    EXPECT_EQ(s.Pieces, before.Pieces);
    EXPECT_EQ(s.SaveRec, before.SaveRec);
  }
}

// Each case damages a good save one way; every one must be refused.
TEST(SaveCodec, DamagedSavesAreRefused) {
  using Table = std::array<PieceRec, 16>;
  const Table good = MidGame();
  // MidGame moves tiles 0 to 5 to the board, which makes 6 the first one left in the tray.
  const uint8_t tray = 6;  // a tile in the tray, from MidGame
  const uint8_t empty_cell = 1;
  // Each hook acts at one stage: on the table, on its digits, on the stored text or on the other
  // save fields. An empty hook is skipped.
  struct Case {
    const char* what;
    std::function<void(Table&)> table;
    std::function<void(std::string&)> plain;
    std::function<void(std::string&)> stored;
    std::function<void(SaveRecord&)> record;
  };
  const Case cases[] = {
      {"symbol in a field", {}, [](std::string& p) { p[40] = '?'; }, {}, {}},
      {"negative PosX", {}, [](std::string& p) { p.replace(18 * 2, 4, "-064"); }, {}, {}},
      {"blank in a field", {}, [](std::string& p) { p[287] = ' '; }, {}, {}},
      {"Mirror 4", [](Table& t) { t[3].Mirror = 4; }, {}, {}, {}},
      {"Slot 16 on the board", [](Table& t) { t[0].Slot = 16; }, {}, {}, {}},
      {"OnBoard 2", [&](Table& t) { t[tray].OnBoard = 2; }, {}, {}, {}},
      {"CellPiece 16", [&](Table& t) { t[empty_cell].CellPiece = 16; }, {}, {}, {}},
      {"CellPiece 98", [&](Table& t) { t[empty_cell].CellPiece = 98; }, {}, {}, {}},
      {"SlotPiece 16",
       [](Table& t) {
         // Which slots are empty depends on the deal, so the first one is searched for.
         for (PieceRec& r : t)
           if (r.SlotPiece == kEmpty) {
             r.SlotPiece = 16;
             break;
           }
       },
       {},
       {},
       {}},
      {"PosX 63", [](Table& t) { t[0].PosX = 63; }, {}, {}, {}},
      {"PosX 256", [&](Table& t) { t[tray].PosX = 256; }, {}, {}, {}},
      {"PosY 9999", [&](Table& t) { t[tray].PosY = 9999; }, {}, {}, {}},
      {"a piece in a cell and a slot", [&](Table& t) { t[empty_cell].CellPiece = tray; }, {}, {}, {}},
      {"a piece in no place", [&](Table& t) { t[t[tray].Slot].SlotPiece = kEmpty; }, {}, {}, {}},
      {"board piece not in its cell", [](Table& t) { t[0].PosX = 64; }, {}, {}, {}},
      {"tray piece not in its slot", [&](Table& t) { t[tray].Slot = t[tray + 1].Slot; }, {}, {}, {}},
      {"board piece marked in the tray", [](Table& t) { t[0].OnBoard = 0; }, {}, {}, {}},
      {"two slots name one piece", [&](Table& t) { t[t[tray + 1].Slot].SlotPiece = tray; }, {}, {}, {}},
      {"salt removed", {}, {}, [](std::string& s) { s = s.substr(0, 144) + s.substr(s.size() - 144); }, {}},
      {"character outside the alphabet", {}, {}, [](std::string& s) { s[3] = '#'; }, {}},
      {"picture 0", {}, {}, {}, [](SaveRecord& r) { r.Picture = 0; }},
      {"picture 4", {}, {}, {}, [](SaveRecord& r) { r.Picture = 4; }},
      {"hours 10", {}, {}, {}, [](SaveRecord& r) { r.Hours = 10; }},
      {"minutes 60", {}, {}, {}, [](SaveRecord& r) { r.Minutes = 60; }},
      {"seconds 60", {}, {}, {}, [](SaveRecord& r) { r.Seconds = 60; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table = good;
    if (c.table) c.table(table);
    std::string plain = BuildPieceText(table);
    if (c.plain) c.plain(plain);
    // Scrambling after the edits keeps salt and key in agreement, so the refusal is due to the
    // damage in the table or digits and not to a wrong key.
    std::string stored = Store(plain, "SaltedKel");
    if (c.stored) c.stored(stored);
    State s;
    s.SaveRec.Version = 91;
    s.SaveRec.Picture = 2;
    s.SaveRec.Minutes = 12;
    // Runs after the good values are set, so that it can override them.
    if (c.record) c.record(s.SaveRec);
    s.SaveRec.State = stored;
    EXPECT_EQ(DecodeState(s), LoadResult::Damaged);
  }
  // The same save undamaged loads.
  State s;
  // Without this check, a decoder that refused everything would pass all the cases above.
  s.SaveRec.Picture = 2;
  s.SaveRec.State = Store(BuildPieceText(good), "SaltedKel");
  EXPECT_EQ(DecodeState(s), LoadResult::Ok);
  EXPECT_EQ(s.Pieces, good);
}

TEST(SaveCodec, TablesFromPlayAreConsistent) {
  State s;
  Random rng(2);
  DealPieces(s, rng, 9);
  EXPECT_TRUE(IsConsistentTable(s.Pieces));  // every tile in the tray
  EXPECT_TRUE(IsConsistentTable(MidGame()));
  std::array<PieceRec, 16> solved{};
  // A zero here would name tile 0, so all the slots are emptied before the tiles are laid on the
  // board.
  for (PieceRec& r : solved) r.SlotPiece = kEmpty;
  SolvedLayout(solved);
  EXPECT_TRUE(IsConsistentTable(solved));  // every tile on the board
}

}  // namespace
}  // namespace kel
