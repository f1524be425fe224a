#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kel::platform::TwipsPerPixel;
using kel::platform::WindowTracker;

TEST(WindowTracker, LateReportsDoNotPullTheWindowBack) {
  struct Step {
    bool placed;  // false: the window manager reports a move
    int x, y;
    uint64_t at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int wantX, wantY;
    bool settled;  // asked at the last step's time
  };
  const Case cases[] = {
      {"placed and confirmed", {{true, 100, 50, 0}, {false, 100, 50, 5}}, 100, 50, true},
      {"placed, not yet confirmed", {{true, 100, 50, 0}}, 100, 50, false},
      {"drag: reports trail the placements",
       {{true, 10, 0, 0}, {true, 20, 0, 8}, {true, 30, 0, 16}, {false, 10, 0, 17}, {false, 20, 0, 20}},
       30, 0, false},
      {"reports out of the blue are the truth", {{false, 7, 9, 0}}, 7, 9, true},
      {"window manager keeps it on screen", {{true, -50, 10, 0}, {false, 0, 10, 3}}, 0, 10, true},
      {"after a correction the old placements are forgotten",
       {{true, 10, 0, 0}, {true, 20, 0, 5}, {false, 15, 15, 6}, {false, 20, 0, 7}}, 20, 0, true},
      {"a report long after a placement is the window manager's",
       {{true, 10, 0, 0}, {true, 20, 0, 10}, {false, 10, 0, 5000}}, 10, 0, true},
      {"placements nobody confirmed expire",
       {{true, 10, 0, 0}, {true, 40, 0, 10}, {false, 10, 0, 11}, {false, 99, 99, 2000}}, 99, 99, true},
  };
  for (const auto& c : cases) {
    WindowTracker t;
    for (const Step& s : c.steps) s.placed ? t.Placed(s.x, s.y, s.at) : t.Moved(s.x, s.y, s.at);
    EXPECT_EQ(t.X(), c.wantX) << c.what;
    EXPECT_EQ(t.Y(), c.wantY) << c.what;
    EXPECT_EQ(t.Settled(c.steps.back().at), c.settled) << c.what;
  }
}

TEST(Screen, TwipsPerPixelFromDpi) {
  struct Case {
    float dpi;
    int want;
  };
  const Case cases[] = {
      {96, 15}, {120, 12}, {144, 10}, {72, 20}, {96.5f, 15}, {110, 13},
      {0, 15},  {-96, 15}, {1e6f, 15}, {std::nanf(""), 15},
  };
  for (const auto& c : cases) EXPECT_EQ(TwipsPerPixel(c.dpi), c.want) << c.dpi;
}
