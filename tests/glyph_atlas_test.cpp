// The glyph atlas file (the browser build's glyphs): what is written reads
// back the same, and a damaged file is refused with a reason, never read past
// its end nor trusted for a picture its coverage does not hold.
#include "platform/gfx/glyph_atlas.h"

#include <gtest/gtest.h>

#include <functional>

namespace kel::platform::atlas {
namespace {

// Two fonts: "A" and "B" with ink and a pair between them, a space with
// none; one text kept whole.
Atlas Small() {
  Atlas a;
  auto glyph = [&a](uint32_t cp, int w, int h, int inkX, int inkY, int inkW, int inkH) {
    AtlasGlyph g;
    g.cp = cp;
    g.covered = true;
    g.width = w;
    g.height = h;
    g.inkX = inkX;
    g.inkY = inkY;
    g.inkW = inkW;
    g.inkH = inkH;
    g.ox = 1;
    g.oy = 2;
    g.advance = 64 * w;
    g.bits = static_cast<uint32_t>(a.bits.size());
    for (int i = 0; i < inkW * inkH; ++i) a.bits.push_back(static_cast<uint8_t>(cp + i));
    a.glyphs.push_back(g);
  };
  glyph('A', 5, 7, 1, 1, 3, 5);
  glyph('B', 4, 7, 0, 2, 4, 3);
  glyph(' ', 3, 7, 0, 0, 0, 0);
  a.fonts.push_back({"Face One", 12, false, 0, 2, 0, 1});
  a.fonts.push_back({"Face Two", 16, true, 2, 1, 1, 0});
  a.kerns.push_back({'A', 'B', -70});
  AtlasText t;
  t.font = 1;
  t.utf8 = "AB";
  t.width = 2;
  t.height = 2;
  t.bits = static_cast<uint32_t>(a.bits.size());
  a.bits.insert(a.bits.end(), {9, 8, 7, 6});
  a.texts.push_back(t);
  return a;
}

// The coverage of one glyph, as the atlas holds it.
std::vector<uint8_t> Coverage(const Atlas& a, const AtlasGlyph& g) {
  return {a.bits.begin() + g.bits, a.bits.begin() + g.bits + static_cast<size_t>(g.inkW) * g.inkH};
}

TEST(GlyphAtlas, ReadsBackWhatWasWritten) {
  const Atlas a = Small();
  const std::vector<uint8_t> file = WriteAtlas(a);
  std::string why;
  const auto b = ReadAtlas(file.data(), file.size(), why);
  ASSERT_TRUE(b) << why;
  ASSERT_EQ(b->fonts.size(), 2u);
  EXPECT_EQ(b->fonts[1].face, "Face Two");
  EXPECT_EQ(b->fonts[1].px, 16);
  EXPECT_TRUE(b->fonts[1].bold);
  EXPECT_EQ(b->fonts[1].first, 2u);
  EXPECT_EQ(b->fonts[1].firstKern, 1u);
  ASSERT_EQ(b->glyphs.size(), 3u);
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    EXPECT_EQ(b->glyphs[i].cp, a.glyphs[i].cp);
    EXPECT_EQ(b->glyphs[i].advance, a.glyphs[i].advance);
    EXPECT_EQ(Coverage(*b, b->glyphs[i]), Coverage(a, a.glyphs[i])) << i;
  }
  ASSERT_EQ(b->kerns.size(), 1u);
  EXPECT_EQ(b->kerns[0].k, -70);
  ASSERT_EQ(b->texts.size(), 1u);
  EXPECT_EQ(b->texts[0].utf8, "AB");
  EXPECT_EQ(std::vector<uint8_t>(b->bits.begin() + b->texts[0].bits, b->bits.end()),
            (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(WriteAtlas(*b), file);
}

TEST(GlyphAtlas, RefusesEveryFileCutShort) {
  const std::vector<uint8_t> file = WriteAtlas(Small());
  for (size_t n = 0; n < file.size(); ++n) {
    std::string why;
    EXPECT_FALSE(ReadAtlas(file.data(), n, why)) << "cut at " << n;
    EXPECT_FALSE(why.empty()) << "cut at " << n;
  }
  std::vector<uint8_t> longer = file;
  longer.push_back(0);
  std::string why;
  EXPECT_FALSE(ReadAtlas(longer.data(), longer.size(), why)) << "a byte too many";
}

TEST(GlyphAtlas, RefusesDamage) {
  // Each a change to a sound atlas that makes it one the page must not use.
  const std::vector<std::pair<const char*, std::function<void(Atlas&)>>> cases = {
      {"ink wider than its picture", [](Atlas& a) { a.glyphs[0].inkX = 3; }},
      {"ink below its picture", [](Atlas& a) { a.glyphs[1].inkY = 5; }},
      {"a picture of negative width", [](Atlas& a) { a.glyphs[2].width = -1; }},
      {"a pen left of its picture", [](Atlas& a) { a.glyphs[0].ox = -4; }},
      {"glyphs out of order", [](Atlas& a) { std::swap(a.glyphs[0].cp, a.glyphs[1].cp); }},
      {"a font with more glyphs than there are", [](Atlas& a) { a.fonts[1].count = 2; }},
      {"fonts with fewer pairs than there are", [](Atlas& a) { a.fonts[0].kernCount = 0; }},
      {"a text of a font not there", [](Atlas& a) { a.texts[0].font = 2; }},
      {"fonts with fewer joined pairs than there are",
       [](Atlas& a) {
         a.joins.push_back({'A', 'B'});
       }},
      // Metrics no glyph has, which would make a text's picture too large
      // to hold.
      {"a picture too large", [](Atlas& a) { a.glyphs[2].width = a.glyphs[2].height = 30000; }},
      {"an advance out of reach", [](Atlas& a) { a.glyphs[0].advance = 1 << 30; }},
  };
  for (const auto& [what, damage] : cases) {
    Atlas a = Small();
    damage(a);
    // Pictures keep their coverage where they say, so the writer writes
    // what the damage asks for.
    std::vector<uint8_t> file = WriteAtlas(a);
    std::string why;
    EXPECT_FALSE(ReadAtlas(file.data(), file.size(), why)) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
}

TEST(GlyphAtlas, RefusesWhatIsNoAtlasOfThisVersion) {
  std::vector<uint8_t> file = WriteAtlas(Small());
  std::string why;
  std::vector<uint8_t> other = file;
  other[0] = 'X';
  EXPECT_FALSE(ReadAtlas(other.data(), other.size(), why));
  EXPECT_EQ(why, "not a glyph atlas");
  other = file;
  other[8] = static_cast<uint8_t>(kGlyphAtlasVersion + 1);
  EXPECT_FALSE(ReadAtlas(other.data(), other.size(), why));
  EXPECT_NE(why.find("version"), std::string::npos) << why;
  // Counts that no file of this size could hold, found before any is made.
  other = file;
  for (size_t i = 16; i < 20; ++i) other[i] = 0xFF;  // glyphs
  EXPECT_FALSE(ReadAtlas(other.data(), other.size(), why));
  EXPECT_EQ(why, "the glyph atlas is cut short");
  EXPECT_FALSE(ReadAtlas(nullptr, 0, why));
}

}  // namespace
}  // namespace kel::platform::atlas
