/*
 * Checks how a new time enters the best-times record and how a finished picture changes the
 * cleared value. The record holds fifteen rows, five for each of pictures 1 to 3, fastest first,
 * with empty strings for unused rows. A merge changes the record in place and also returns the
 * picture's five rows, so both results are compared. The cleared value is tested apart from the
 * record, through a function that takes the old value and returns the new one.
 */
#include "store/best_times.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

using List = std::array<std::string, 5>;

TEST(BestTimesMerge, MergeWorkedExamples) {
  struct Case {
    const char* what;
    List old;
    const char* t;
    List merged;
  };
  // Rows left out of a list are empty strings. A time equal to one already listed is not entered
  // twice, and a sixth time drops off the end.
  const Case table[] = {
      {"empty list", {}, "0:05:23", {"0:05:23"}},
      {"between two", {"0:03:10", "0:07:45"}, "0:05:23", {"0:03:10", "0:05:23", "0:07:45"}},
      {"slower than a full list",
       {"0:02:00", "0:03:00", "0:04:00", "0:05:00", "0:06:00"},
       "0:07:00",
       {"0:02:00", "0:03:00", "0:04:00", "0:05:00", "0:06:00"}},
      {"faster than a full list",
       {"0:02:00", "0:03:00", "0:04:00", "0:05:00", "0:06:00"},
       "0:01:00",
       {"0:01:00", "0:02:00", "0:03:00", "0:04:00", "0:05:00"}},
      {"equal to one entry", {"0:02:00", "0:05:23", "0:06:00"}, "0:05:23", {"0:02:00", "0:05:23", "0:06:00"}},
      {"equal to the fifth",
       {"0:01:00", "0:02:00", "0:03:00", "0:04:00", "0:05:00"},
       "0:05:00",
       {"0:01:00", "0:02:00", "0:03:00", "0:04:00", "0:05:00"}},
      {"nine-hour times", {"0:02:00", "9:10:00"}, "0:03:00", {"0:02:00", "0:03:00", "9:10:00"}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    ScoreRecord rec;
    for (size_t k = 0; k < 5; ++k) rec.BestTimes[5 + k] = c.old[k];  // picture 2's rows
    const List n = MergeBestTimes(rec, 2, c.t);
    EXPECT_EQ(n, c.merged);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(rec.BestTimes[5 + k], c.merged[k]) << k;
    // Rows 0, 4, 10 and 14 are the first and last rows of pictures 1 and 3. Picture 2 owns rows 5
    // to 9, so a merge that is off by a row shows at 4 or 10.
    for (size_t r : {0, 4, 10, 14}) EXPECT_EQ(rec.BestTimes[r], "") << r;
  }
}

TEST(BestTimesMerge, EachPictureKeepsItsOwnRows) {
  ScoreRecord rec;
  // Picture p's rows hold p:01:00 to p:05:00, so every row is told apart.
  for (size_t r = 0; r < 15; ++r) {
    // Row 7, for example, becomes "2:03:00": 7 / 5 + 1 is 2 and 7 % 5 + 1 is 3.
    rec.BestTimes[r] = std::to_string(r / 5 + 1) + ":0" + std::to_string(r % 5 + 1) + ":00";
  }
  for (uint8_t picture = 1; picture <= 3; ++picture) {
    SCOPED_TRACE(int{picture});
    ScoreRecord after = rec;
    // Faster than every row, so it must take the picture's first place and push the old first time
    // down by one.
    MergeBestTimes(after, picture, "0:00:30");
    const size_t b = (picture - 1u) * 5u;
    for (size_t r = 0; r < 15; ++r) {
      if (r < b || r >= b + 5) {
        EXPECT_EQ(after.BestTimes[r], rec.BestTimes[r]) << r;
      }
    }
    EXPECT_EQ(after.BestTimes[b], "0:00:30");
    EXPECT_EQ(after.BestTimes[b + 1], rec.BestTimes[b]);
    // Merging a time leaves the cleared value alone; that is UnlockCleared's part.
    EXPECT_EQ(after.Cleared, rec.Cleared);
  }
}

TEST(BestTimesMerge, PictureOutsideOneToThreeSkipsTheMerge) {
  ScoreRecord rec;
  rec.BestTimes[0] = "0:01:00";
  rec.BestTimes[14] = "0:09:00";
  // Picture 0 has no rows before picture 1's, and picture 4 would start at row 15, just past the
  // last one. Both the empty result and the untouched record are required.
  for (uint8_t picture : {0, 4, 255}) {
    ScoreRecord after = rec;
    EXPECT_EQ(MergeBestTimes(after, picture, "0:00:10"), List{}) << int{picture};
    EXPECT_EQ(after, rec);
  }
}

TEST(BestTimesUnlock, TableByPictureAndTime) {
  struct Case {
    uint8_t cleared, picture, hours, minutes, after;
  };
  // Values 0 to 3 act as two bits: picture 1 adds 1 and picture 2 adds 2, so 2 with picture 1
  // gives 3. The time must be below 0:06:00, and the hours count too: 1:00 fails although its
  // minutes are 0. Pictures 0, 3 and 4 add nothing.
  const Case table[] = {
      {0, 1, 0, 5, 1}, {1, 1, 0, 5, 1}, {2, 1, 0, 5, 3}, {3, 1, 0, 5, 3},     {0, 2, 0, 5, 2},
      {1, 2, 0, 5, 3}, {2, 2, 0, 5, 2}, {3, 2, 0, 5, 3}, {0, 3, 0, 0, 0},     {1, 3, 0, 0, 1},
      {2, 3, 0, 0, 2}, {3, 3, 0, 0, 3}, {4, 1, 0, 0, 4}, {200, 2, 0, 0, 200},  // other values stay
      {2, 1, 0, 6, 2}, {0, 2, 0, 6, 0}, {0, 1, 1, 0, 0},                       // 0:06:00 and later
      {0, 1, 0, 0, 1}, {0, 0, 0, 1, 0}, {0, 4, 0, 1, 0},
  };
  for (const Case& c : table) {
    // The casts to int print the numbers; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << int{c.cleared} << " picture " << int{c.picture} << " at "
                                    << int{c.hours} << ":" << int{c.minutes});
    EXPECT_EQ(UnlockCleared(c.cleared, c.picture, c.hours, c.minutes), c.after);
  }
}

}  // namespace
}  // namespace kel
