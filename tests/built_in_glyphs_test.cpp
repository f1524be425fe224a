// The texts kel draws from the glyphs built into it, against the same texts
// drawn by SDL_ttf in the faces fontconfig finds: equal to the pixel, and
// every other text still drawn with the fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/help.h"
#include "atlas_texts.h"
#include "platform/desktop/program.h"
#include "platform/forms/ui.h"
#include "platform/gfx/atlas_text.h"
#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/media.h"
#include "platform/host/i18n.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/text_libraries.h"
#include "script_helpers.h"

namespace {

namespace fs = std::filesystem;
namespace atlas = kel::platform::atlas;
using kel::platform::Font;
using kel::platform::TextImage;

const fs::path kLocale = kel::platform::LocaleFolder(kel::platform::ProgramFolder());

// The languages as UseLanguages names them: the source texts' is "".
std::string Languages(const std::string& glyphs) { return glyphs == atlas::kSourceGlyphs ? "" : glyphs; }

const atlas::EmbeddedGlyphs* Embedded(const std::string& language) {
  for (size_t i = 0; i < atlas::kEmbeddedGlyphsCount; ++i)
    if (language == atlas::kEmbeddedGlyphs[i].language) return &atlas::kEmbeddedGlyphs[i];
  return nullptr;
}

std::vector<std::string> EmbeddedLanguages() {
  std::vector<std::string> out;
  for (size_t i = 0; i < atlas::kEmbeddedGlyphsCount; ++i) out.push_back(atlas::kEmbeddedGlyphs[i].language);
  return out;
}

// What the game can print in the language chosen now: the sources' texts
// and the catalogues' (as spelt and as translated), the texts it puts
// together, and its help as laid out.
std::vector<std::string> TextsOfTheLanguage() {
  std::set<std::string> texts;
  std::vector<fs::path> files = {fs::path(KEL_SOURCE_DIR) / "src/core/rules.cpp"};
  for (const auto& dir : {"src/app", "po"})
    for (const auto& e : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / dir))
      if (e.path().extension() == ".cpp" || e.path().extension() == ".po") files.push_back(e.path());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string src((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& t : kel::atlas_texts::Literals(src)) {
      texts.insert(t);
      texts.insert(kel::platform::Tr(t.c_str()));
    }
  }
  for (const std::string& t : kel::atlas_texts::BuiltTexts()) texts.insert(t);
  kel::app::HelpView help;
  help.Build(kel::app::TextFace(), kel::platform::Ui::kWidth, kel::platform::Ui::kHeight);
  for (const auto& line : help.Lines()) texts.insert(line.text);
  texts.erase("");
  return {texts.begin(), texts.end()};
}

bool Same(const TextImage& a, const TextImage& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Mask == b.Mask;
}

class BuiltInGlyphs : public testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { kel::platform::UseLanguages(kLocale, ""); }
};

// Each text of the language in each font of its atlas: where the atlas
// says it draws the text, the picture is SDL_ttf's, and where it says which
// face covers the text, SDL_ttf's face agrees.
TEST_P(BuiltInGlyphs, DrawEveryTextAsTheFontsDo) {
  const atlas::EmbeddedGlyphs* e = Embedded(GetParam());
  ASSERT_NE(e, nullptr);
  std::string why;
  const auto a = atlas::ReadAtlas(e->begin, static_cast<size_t>(e->end - e->begin), why, true);
  ASSERT_TRUE(a) << why;
  kel::platform::UseLanguages(kLocale, Languages(GetParam()));
  ASSERT_EQ(kel::platform::CatalogueLanguage(), Languages(GetParam()));
  const std::vector<std::string> texts = TextsOfTheLanguage();
  int wrong = 0, total = 0;
  for (const atlas::AtlasFont& f : a->fonts) {
    const Font font{f.face, 0, f.bold};
    int drawn = 0;
    for (const std::string& t : texts) {
      const auto img = atlas::DrawText(*a, font, f.px, t, atlas::Fit::Exact);
      if (const auto covered = atlas::Covers(*a, font, t, atlas::Fit::Exact)) {
        EXPECT_EQ(*covered, kel::platform::TextCovered(font, t)) << f.face << " '" << t << "'";
      }
      if (!img) continue;
      ++drawn;
      if (!Same(*img, kel::platform::RasteriseTextWithFonts(font, f.px, t)) && ++wrong <= 10)
        ADD_FAILURE() << f.face << " " << f.px << (f.bold ? " bold" : "") << ": '" << t << "' differs";
    }
    total += drawn;
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(EachLanguage, BuiltInGlyphs, testing::ValuesIn(EmbeddedLanguages()),
                         [](const auto& info) { return info.param; });

// Built-in glyphs in use for the test's length.
class GlyphsInUse {
 public:
  GlyphsInUse() { kel::platform::UseGlyphAtlases(atlas::kEmbeddedGlyphs, atlas::kEmbeddedGlyphsCount); }
  ~GlyphsInUse() { kel::platform::UseGlyphAtlases(nullptr, 0); }
};

// A text the atlas does not hold for certain is drawn as before, with the
// fonts; one it holds is drawn from it.
TEST(BuiltInGlyphsFallBack, TextsOutsideTheAtlasAreDrawnWithTheFonts) {
  GlyphsInUse glyphs;
  const Font menu{kel::app::kJapaneseFace, 12, false};
  const int px = kel::platform::TextPixels(menu.Size);
  const auto& source = *Embedded(atlas::kSourceGlyphs);
  std::string why;
  const auto a = atlas::ReadAtlas(source.begin, static_cast<size_t>(source.end - source.begin), why, true);
  ASSERT_TRUE(a) << why;
  struct Case {
    const char* what;
    Font font;
    int px;
    std::string text;
    bool inAtlas;
  };
  const Case cases[] = {
      {"a text of the game", menu, px, "Start", true},
      {"characters no text has", menu, px, "Привет, 세계", false},
      {"a size the build did not render (another twips per pixel)", menu, px + 3, "Start", false},
      {"a face the game never prints in", Font{"DejaVu Serif", 12, false}, px, "Start", false},
      {"a damaged record's bytes", menu, px,
       std::string("Sta\xff\xfe"
                   "rt\xc3",
                   8),
       false},
      {"a control character", menu, px, "Sta\trt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(atlas::DrawText(*a, c.font, c.px, c.text, atlas::Fit::Exact).has_value(), c.inAtlas) << c.what;
    const TextImage fonts = kel::platform::RasteriseTextWithFonts(c.font, c.px, c.text);
    EXPECT_GT(fonts.Width, 0) << c.what;
    EXPECT_TRUE(Same(kel::platform::RasteriseText(c.font, c.px, c.text), fonts)) << c.what;
  }
}

// A library missing or not the one named: told, and nothing to call.
TEST(TextLibraries, AMissingOrWrongLibraryIsToldNotCalled) {
  std::string why;
  EXPECT_EQ(
      kel::platform::OpenTextLibraries("libkel-no-such-library.so.0", kel::platform::kFontconfigLibrary, why),
      nullptr);
  EXPECT_NE(why.find("libkel-no-such-library.so.0"), std::string::npos) << why;
  why.clear();
  EXPECT_EQ(kel::platform::OpenTextLibraries("libm.so.6", kel::platform::kFontconfigLibrary, why), nullptr);
  EXPECT_EQ(why, "no TTF_WasInit");
}

// A machine with no fonts at all: the texts the atlas holds are drawn, the
// others are not, the player is told which face is missing, and the game
// plays on.
TEST(BuiltInGlyphsFallBack, NoFontsOnTheMachineIsToldAndPlaysOn) {
  kel::test::TempDir dir;
  kel::test::WriteBytes(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  // At 13 twips per pixel the menus' size is not the atlas's: the End
  // menu's texts need their font.
  kel::test::WriteBytes(dir / "menu.ks",
                        "twips 13\nstart\nclick 43 320\nclick 298 22\nclick 340 59\nstate\n");
  const std::string command = "FONTCONFIG_FILE='" + (dir / "fonts.conf").string() +
                              "' '" KEL_SCRIPT_BIN "' --dir '" + dir.path().string() + "' '" +
                              (dir / "menu.ks").string() + "' 2>&1";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_NE(out.find("kel: no font for"), std::string::npos) << out;
  EXPECT_NE(out.find("\"Overlay\":{\"Visible\":true}"), std::string::npos) << out;
}

}  // namespace
