// The files the faces resolve to do not depend on when they are resolved:
// at the start, before fontconfig is let go, or later, when it has to load
// its configuration again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "platform/gfx/text.h"
#include "platform/sdl/sdl_text.h"
#include "script_helpers.h"

namespace {

const std::vector<std::string> kFaces = {"", kel::app::kDefaultFace, kel::platform::kLatinFace,
                                         kel::app::kJapaneseFace, kel::platform::kChineseFace};

// Each face's file, one a line, from a process of its own (the files are
// kept for the life of a process), after `warmUp` was given to the start.
std::string FilesAfter(const std::vector<std::string>* warmUp) {
  const kel::test::ChildRun run = kel::test::InChild([warmUp] {
    if (warmUp) kel::platform::WarmUpText({}, *warmUp);
    std::string out;
    for (const auto& face : kFaces) out += kel::platform::ResolveFontFile(face, false) + '\n';
    return out;
  });
  return run.status == 0 ? run.out : "the child failed";
}

TEST(FontFiles, SameWhetherResolvedAtTheStartOrLater) {
  const std::string lazily = FilesAfter(nullptr);
  ASSERT_NE(lazily.find(".tt"), std::string::npos) << lazily;
  // All at the start, then fontconfig let go.
  EXPECT_EQ(FilesAfter(&kFaces), lazily);
  // One at the start; the others once fontconfig is loaded again.
  const std::vector<std::string> one = {kel::app::kJapaneseFace};
  EXPECT_EQ(FilesAfter(&one), lazily);
  // None named: fontconfig is let go at once and loaded again for all.
  const std::vector<std::string> none;
  EXPECT_EQ(FilesAfter(&none), lazily);
}

}  // namespace
