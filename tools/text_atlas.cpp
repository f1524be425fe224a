// Renders, with the desktop's own text layer, every glyph the game can print
// in every font it prints with, for the browser build (which has neither
// fontconfig nor FreeType). Texts whose glyphs, set side by side, do not give
// exactly the desktop's picture are kept whole as well. The atlas is written
// once a language (platform/gfx/glyph_atlas.h), with the fonts and the
// characters that language's texts can print: the page fetches only its own.
//
// Usage: kel-text-atlas OUT_FOLDER SOURCE...
// The characters are those of the string literals in the sources (the
// game's texts and catalogues), printable ASCII and the clock's digits.
// OUT_FOLDER gets kel-glyphs-LANG.bin for each catalogue's language and
// kel-glyphs-ja.bin for the source texts.
#include <SDL.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/help.h"
#include "core/rules.h"
#include "core/state.h"
#include "platform/desktop/program.h"
#include "platform/forms/ui.h"
#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/text.h"
#include "platform/host/i18n.h"
#include "atlas_texts.h"

namespace {

using kel::platform::Font;
using kel::platform::RenderText;
using kel::platform::TextImage;

// Every font the window's routines print or label with at 15 twips per
// pixel (the browser's), and the Japanese face at each size, which takes
// over a text the default face cannot show whole.
std::vector<Font> GameFonts() {
  const std::string jp = kel::app::kJapaneseFace, def = kel::app::kDefaultFace,
                    latin = kel::platform::kLatinFace;
  std::vector<Font> fonts = {
      {jp, 9, false},
      {jp, 12, false},
      {jp, 14, true},
      {jp, 22, false},
      {jp, 8.25, false},
      {jp, 48, false},
      {def, 8.25, false},
      {def, 12, false},
      {def, 22, false},
      {def, 48, false},
      // The message box: its text in the menus' face, its caption and OK in
      // that face, bold, at 0.85 of the size.
      {jp, 12 * 0.85, true},
      // The menus and the message box of the translations written in an
      // alphabet.
      {latin, 12, false},
      {latin, 12 * 0.85, true},
  };
  return fonts;
}

// The Chinese face at every size and weight of the Japanese one: a text the
// Japanese face cannot show whole goes to it.
std::vector<Font> WithChineseFace(std::vector<Font> fonts) {
  const size_t n = fonts.size();
  for (size_t i = 0; i < n; ++i)
    if (fonts[i].Face == kel::app::kJapaneseFace)
      fonts.push_back({kel::platform::kChineseFace, fonts[i].Size, fonts[i].Bold});
  return fonts;
}

// The largest print of the menus, the messages, the clock and the help.
constexpr int kLargestText = 20;

int PixelSize(double points) { return std::max(1, static_cast<int>(std::lround(points * 20.0 / 15))); }

// The fonts of the help and the notices: for each catalogue's language (and
// the source texts') the face and print sizes its help is laid out in, as the
// game lays it out (with its badges' digits at 0.85 of it), and the notices'
// in each face; those the game's texts have already are left out. The help's
// lines, as it breaks them, go to `lines` (they are checked like any text),
// and each language's fonts to `byLanguage`.
std::vector<Font> HelpFonts(const std::vector<Font>& have, const std::vector<std::string>& languages,
                            std::vector<std::string>& lines,
                            std::map<std::string, std::vector<Font>>& byLanguage) {
  std::vector<Font> fonts;
  auto add = [&](const Font& f) {
    for (const std::vector<Font>* list : std::initializer_list<const std::vector<Font>*>{&have, &fonts})
      for (const Font& g : *list)
        if (g.Face == f.Face && g.Bold == f.Bold && PixelSize(g.Size) == PixelSize(f.Size)) return;
    fonts.push_back(f);
  };
  const auto locale = kel::platform::LocaleFolder(kel::platform::ProgramFolder());
  for (const std::string& lang : languages) {
    kel::platform::UseLanguages(locale, lang);
    kel::app::HelpView help;
    help.Build(kel::app::TextFace(), kel::platform::Ui::kWidth, kel::platform::Ui::kHeight);
    for (const auto& line : help.Lines()) lines.push_back(line.text);
    // Every size tried before the one taken: the help measures its texts
    // in each.
    std::vector<Font> own = {Font{kel::app::TextFace(), 9, false}, Font{kel::app::TextFace(), 9, true}};
    for (double size : kel::app::HelpView::kPrintSizes)
      if (size >= help.PrintSize())
        for (const Font& f : {Font{kel::app::TextFace(), size, false}, Font{kel::app::TextFace(), size, true},
                              Font{kel::app::TextFace(), size * 0.85, true}})
          own.push_back(f);
    for (const Font& f : own) {
      add(f);
      byLanguage[lang].push_back(f);
    }
  }
  kel::platform::UseLanguages(locale, "");
  return fonts;
}

// Splits UTF-8 into its characters (invalid bytes come out one by one).
std::vector<std::string> Chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) len = 1;
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

uint32_t CodePoint(const std::string& ch) {
  unsigned char c = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 1) return c;
  uint32_t cp = ch.size() == 2 ? c & 0x1F : ch.size() == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < ch.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
  return cp;
}

bool Printable(const std::string& ch) {
  uint32_t cp = CodePoint(ch);
  return cp >= 0x20 && cp != 0x7F;
}

// One character as the browser sets it: its picture with the pen's place
// in it, and how far the pen moves on.
struct Glyph {
  TextImage img;  // a copy: the text layer keeps only its latest texts
  int ox = 0, oy = 0;
  int advance = 0;  // 1/64 pixel
};

// The shaper the text layer lays text out with, opened the same way: its
// advances and pair adjustments are in 1/64 pixel, and each glyph stands
// at the pixel its pen position falls in.
struct Shaper {
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
  bool Open(FT_Library lib, const std::string& file, int px) {
    if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) return false;
    if (FT_Set_Char_Size(face, 0, px * 64, 0, 0) != 0) return false;
    font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    return true;
  }
  ~Shaper() {
    if (font) hb_font_destroy(font);
    if (face) FT_Done_Face(face);
  }
  // The x advances of the text's glyphs; empty when it does not come out
  // one glyph per character.
  std::vector<int> Advances(const std::string& utf8, size_t chars) {
    // As the text layer's renderer sets its buffer up: left to right, the
    // script unknown (so a face's kerning kept for Latin script alone is not
    // applied), the language the default.
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_UNKNOWN);
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_add_utf8(buf, utf8.c_str(), -1, 0, -1);
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    std::vector<int> out;
    bool plain = n == chars;
    for (unsigned i = 0; plain && i < n; ++i) {
      plain = pos[i].x_offset == 0 && pos[i].y_offset == 0;
      out.push_back(pos[i].x_advance);
    }
    hb_buffer_destroy(buf);
    if (!plain) out.clear();
    return out;
  }
};

struct Face {
  TTF_Font* ttf = nullptr;
  std::map<std::string, Glyph> glyphs;
  // What the shaper adds to the first glyph's advance before the second.
  std::map<std::pair<std::string, std::string>, int> kerns;
};

Glyph Measure(const Font& f, TTF_Font* ttf, Shaper& shaper, const std::string& ch) {
  Glyph g;
  g.img = RenderText(f, ch);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  auto a = shaper.Advances(ch, 1);
  if (!a.empty()) g.advance = a[0];
  if (TTF_GlyphMetrics32(ttf, CodePoint(ch), &minx, &maxx, &miny, &maxy, &adv) == 0) {
    g.ox = -std::min(0, minx);
    g.oy = -std::min(0, TTF_FontAscent(ttf) - maxy);
  }
  return g;
}

int Kern(const Face& face, const std::string& a, const std::string& b) {
  auto it = face.kerns.find({a, b});
  return it == face.kerns.end() ? 0 : it->second;
}

// The picture of a text made by setting its glyphs one after another, as
// the browser does: each at the pen, the pen moved by the advance and the
// pair's kerning; the picture holds every glyph's own.
TextImage Compose(Face& face, const std::vector<std::string>& chars) {
  struct Placed {
    const Glyph* g;
    int x;
  };
  std::vector<Placed> placed;
  int pen = 0, minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Glyph& g = face.glyphs.at(chars[i]);
    if (i > 0) pen += Kern(face, chars[i - 1], chars[i]);
    const int at = pen >> 6;  // floor
    placed.push_back({&g, at});
    const int l = at - g.ox, t = -g.oy;
    if (i == 0 || l < minx) minx = l;
    if (i == 0 || l + g.img.Width > maxx) maxx = l + g.img.Width;
    if (i == 0 || t < miny) miny = t;
    if (i == 0 || t + g.img.Height > maxy) maxy = t + g.img.Height;
    pen += g.advance;
  }
  TextImage out;
  out.Width = maxx - minx;
  out.Height = maxy - miny;
  out.Mask.assign(static_cast<size_t>(out.Width) * out.Height, 0);
  for (const Placed& p : placed) {
    const TextImage& im = p.g->img;
    const int x0 = p.x - p.g->ox - minx, y0 = -p.g->oy - miny;
    // Where glyphs overlap the renderer ORs their coverage.
    for (int y = 0; y < im.Height; ++y)
      for (int x = 0; x < im.Width; ++x)
        out.Mask[static_cast<size_t>(y0 + y) * out.Width + x0 + x] |=
            im.Mask[static_cast<size_t>(y) * im.Width + x];
  }
  return out;
}

bool Same(const TextImage& a, const TextImage& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Mask == b.Mask;
}

uint32_t AddBits(kel::platform::atlas::Atlas& a, const TextImage& img) {
  const size_t at = a.bits.size();
  a.bits.insert(a.bits.end(), img.Mask.begin(), img.Mask.end());
  return static_cast<uint32_t>(at);
}

bool SameFont(const Font& a, const Font& b) {
  return a.Face == b.Face && a.Bold == b.Bold && PixelSize(a.Size) == PixelSize(b.Size);
}

// The Japanese face's own characters among those of `texts`' texts that it
// cannot show whole: the Chinese face draws those texts.
std::set<std::string> ForChineseFace(TTF_Font* jp, const std::vector<std::string>& texts) {
  std::set<std::string> out;
  for (const auto& t : texts) {
    auto cs = Chars(t);
    bool whole = true;
    for (const auto& ch : cs) whole = whole && (!Printable(ch) || TTF_GlyphIsProvided32(jp, CodePoint(ch)));
    if (!whole)
      for (const auto& ch : cs)
        if (Printable(ch)) out.insert(ch);
  }
  return out;
}

// The part of the atlas one language's texts need: of each font, the glyphs
// of `want[font]` (a font that wants none is left out) and their pairs.
kel::platform::atlas::Atlas Part(const kel::platform::atlas::Atlas& all,
                                 const std::vector<std::set<uint32_t>>& want) {
  namespace atlas = kel::platform::atlas;
  atlas::Atlas out;
  std::vector<int> index(all.fonts.size(), -1);
  for (size_t fi = 0; fi < all.fonts.size(); ++fi) {
    const atlas::AtlasFont& f = all.fonts[fi];
    const std::set<uint32_t>& w = want[fi];
    if (w.empty()) continue;
    atlas::AtlasFont g = f;
    g.first = static_cast<uint32_t>(out.glyphs.size());
    g.firstKern = static_cast<uint32_t>(out.kerns.size());
    g.firstJoin = static_cast<uint32_t>(out.joins.size());
    for (uint32_t i = f.first; i < f.first + f.count; ++i)
      if (w.count(all.glyphs[i].cp)) out.glyphs.push_back(all.glyphs[i]);
    for (uint32_t i = f.firstKern; i < f.firstKern + f.kernCount; ++i)
      if (w.count(all.kerns[i].a) && w.count(all.kerns[i].b)) out.kerns.push_back(all.kerns[i]);
    for (uint32_t i = f.firstJoin; i < f.firstJoin + f.joinCount; ++i)
      if (w.count(all.joins[i].a) && w.count(all.joins[i].b)) out.joins.push_back(all.joins[i]);
    g.count = static_cast<uint32_t>(out.glyphs.size()) - g.first;
    g.kernCount = static_cast<uint32_t>(out.kerns.size()) - g.firstKern;
    g.joinCount = static_cast<uint32_t>(out.joins.size()) - g.firstJoin;
    index[fi] = static_cast<int>(out.fonts.size());
    out.fonts.push_back(g);
  }
  for (const atlas::AtlasText& t : all.texts) {
    if (index[t.font] < 0) continue;
    bool mine = true;
    for (const auto& ch : Chars(t.utf8)) mine = mine && want[t.font].count(CodePoint(ch));
    if (!mine) continue;
    atlas::AtlasText u = t;
    u.font = static_cast<uint32_t>(index[t.font]);
    out.texts.push_back(u);
  }
  out.bits = all.bits;  // read where each glyph and text says; WriteAtlas keeps only theirs
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  namespace atlas = kel::platform::atlas;
  if (argc < 2) {
    std::fprintf(stderr, "usage: kel-text-atlas OUT_FOLDER SOURCE...\n");
    return 2;
  }
  kel::platform::SetTextTwipsPerPixel(15);

  // The catalogues' texts apart: the alphabets' face prints nothing else,
  // and the default face none of them. The sources' own texts are what each
  // language translates.
  std::vector<std::string> texts, catalogued, own, languages = {""};
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kel-text-atlas: cannot read %s\n", argv[i]);
      return 1;
    }
    std::string src((std::istreambuf_iterator<char>(in)), {});
    const std::string file = argv[i];
    const bool po = file.size() > 3 && file.compare(file.size() - 3, 3, ".po") == 0;
    if (po) {
      const size_t slash = file.find_last_of('/');
      languages.push_back(file.substr(slash == std::string::npos ? 0 : slash + 1,
                                      file.size() - 3 - (slash == std::string::npos ? 0 : slash + 1)));
    }
    for (auto& l : kel::atlas_texts::Literals(src)) {
      texts.push_back(l);
      (po ? catalogued : own).push_back(l);
    }
  }
  std::set<std::string> ascii;
  for (int c = 0x20; c < 0x7F; ++c) ascii.insert(std::string(1, static_cast<char>(c)));
  std::set<std::string> chars = ascii;
  for (const auto& t : texts)
    for (const auto& ch : Chars(t))
      if (Printable(ch)) chars.insert(ch);

  // Texts to check the side-by-side pictures with: every literal and the
  // texts the game puts together.
  std::vector<std::string> samples = texts;
  for (auto& t : kel::atlas_texts::BuiltTexts()) samples.push_back(std::move(t));

  if (TTF_Init() != 0) {
    std::fprintf(stderr, "kel-text-atlas: %s\n", TTF_GetError());
    return 1;
  }
  // Let go at the end, so that a sanitizer build, which runs the tool too,
  // finds nothing of its own left (SDL_ttf stays: the text layer closes
  // its faces at exit).
  struct Shapers {
    FT_Library ft = nullptr;
    ~Shapers() {
      if (ft) FT_Done_FreeType(ft);
    }
  } shapers;
  if (FT_Init_FreeType(&shapers.ft) != 0) return 1;
  FT_Library ftlib = shapers.ft;
  atlas::Atlas all;
  int checked = 0;
  const std::string jpFile = kel::platform::ResolveFontFile(kel::app::kJapaneseFace, false);
  TTF_Font* jp = jpFile.empty() ? nullptr : TTF_OpenFont(jpFile.c_str(), 16);
  if (!jp) {
    std::fprintf(stderr, "kel-text-atlas: no font for the Japanese face\n");
    return 1;
  }
  // The Chinese face holds only the characters of the texts that go to it.
  const std::set<std::string> chineseChars = ForChineseFace(jp, texts);
  // The game's fonts, then the help's: each checked against the texts it
  // prints.
  std::vector<Font> list = WithChineseFace(GameFonts());
  const size_t gameFonts = list.size();
  std::vector<std::string> helpLines;
  std::map<std::string, std::vector<Font>> helpFontsOf;
  for (const Font& f : WithChineseFace(HelpFonts(list, languages, helpLines, helpFontsOf))) list.push_back(f);
  helpLines.insert(helpLines.end(), catalogued.begin(), catalogued.end());
  // Above 20 pixels the game prints only the clear screen's word
  // (src/app/clear.cpp) and the last thumbnail's full-width question mark
  // (src/app/selection_screen.cpp): their faces need no more.
  std::set<std::string> large;
  for (const auto& ch : Chars("Congratulation？")) large.insert(ch);
  for (size_t fi = 0; fi < list.size(); ++fi) {
    const Font& f = list[fi];
    const int px = PixelSize(f.Size);
    std::string file = kel::platform::ResolveFontFile(f.Face, f.Bold);
    Face face;
    face.ttf = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), px);
    if (!face.ttf) {
      std::fprintf(stderr, "kel-text-atlas: no font for %s\n", f.Face.c_str());
      return 1;
    }
    // As the text layer opens it.
    TTF_SetFontHinting(face.ttf, TTF_HINTING_NORMAL);
    if (f.Bold) TTF_SetFontStyle(face.ttf, TTF_STYLE_BOLD);
    Shaper shaper;
    if (!shaper.Open(ftlib, file, px)) {
      std::fprintf(stderr, "kel-text-atlas: cannot shape with %s\n", file.c_str());
      return 1;
    }
    atlas::AtlasFont af;
    af.face = f.Face;
    af.px = px;
    af.bold = f.Bold;
    af.first = static_cast<uint32_t>(all.glyphs.size());
    af.firstKern = static_cast<uint32_t>(all.kerns.size());
    af.firstJoin = static_cast<uint32_t>(all.joins.size());
    std::set<std::string> covered;
    const std::set<std::string>& want = px > kLargestText                       ? large
                                        : f.Face == kel::platform::kChineseFace ? chineseChars
                                                                                : chars;
    for (const auto& ch : want) {
      const bool has = TTF_GlyphIsProvided32(face.ttf, CodePoint(ch)) != 0;
      Glyph g = Measure(f, face.ttf, shaper, ch);
      face.glyphs[ch] = g;
      if (has) covered.insert(ch);
      // Only the inked part of the picture is kept.
      int x0 = g.img.Width, y0 = g.img.Height, x1 = 0, y1 = 0;
      for (int y = 0; y < g.img.Height; ++y)
        for (int x = 0; x < g.img.Width; ++x)
          if (g.img.Mask[static_cast<size_t>(y) * g.img.Width + x]) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
          }
      if (!has || x1 <= x0) x0 = y0 = x1 = y1 = 0;
      TextImage ink;
      ink.Width = x1 - x0;
      ink.Height = y1 - y0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          ink.Mask.push_back(g.img.Mask[static_cast<size_t>(y) * g.img.Width + x]);
      atlas::AtlasGlyph ag;
      ag.cp = CodePoint(ch);
      ag.covered = has;
      ag.width = has ? g.img.Width : 0;
      ag.height = has ? g.img.Height : 0;
      ag.inkX = x0;
      ag.inkY = y0;
      ag.inkW = ink.Width;
      ag.inkH = ink.Height;
      ag.ox = g.ox;
      ag.oy = g.oy;
      ag.advance = g.advance;
      ag.bits = AddBits(all, ink);
      all.glyphs.push_back(ag);
    }
    for (const auto& a : covered)
      for (const auto& b : covered) {
        auto adv = shaper.Advances(a + b, 2);
        if (adv.empty()) {
          // Not set side by side: a text with them is right only whole.
          all.joins.push_back({CodePoint(a), CodePoint(b)});
          continue;
        }
        if (int k = adv[0] - face.glyphs[a].advance) {
          face.kerns[{a, b}] = k;
          all.kerns.push_back({CodePoint(a), CodePoint(b), k});
        }
      }
    af.count = static_cast<uint32_t>(all.glyphs.size()) - af.first;
    af.kernCount = static_cast<uint32_t>(all.kerns.size()) - af.firstKern;
    af.joinCount = static_cast<uint32_t>(all.joins.size()) - af.firstJoin;
    all.fonts.push_back(af);
    // A text the face cannot show whole is drawn in the Japanese face, so
    // only texts this font draws itself are checked here.
    std::set<std::string> seen;
    std::vector<std::string> ownSamples;
    if (f.Face == kel::app::kDefaultFace) {
      // The clock's and the clear screen's samples, but no catalogue's text.
      const std::set<std::string> skip(catalogued.begin(), catalogued.end());
      for (const auto& t : samples)
        if (!skip.count(t)) ownSamples.push_back(t);
    }
    const std::vector<std::string>& checks = fi >= gameFonts                       ? helpLines
                                             : f.Face == kel::platform::kLatinFace ? catalogued
                                             : f.Face == kel::app::kDefaultFace    ? ownSamples
                                                                                   : samples;
    for (const auto& t : checks) {
      if (t.empty() || !seen.insert(t).second) continue;
      auto cs = Chars(t);
      bool mine = true;
      for (const auto& ch : cs) mine = mine && Printable(ch) && covered.count(ch);
      if (!mine) continue;
      ++checked;
      const TextImage real = RenderText(f, t);
      const TextImage set = Compose(face, cs);
      if (Same(real, set)) continue;
      if (std::getenv("KEL_ATLAS_DEBUG"))
        std::fprintf(stderr, "font %zu '%s': real %dx%d, set %dx%d\n", fi, t.c_str(), real.Width, real.Height,
                     set.Width, set.Height);
      atlas::AtlasText at;
      at.font = static_cast<uint32_t>(fi);
      at.utf8 = t;
      at.width = real.Width;
      at.height = real.Height;
      at.bits = AddBits(all, real);
      all.texts.push_back(at);
    }
    TTF_CloseFont(face.ttf);
  }
  std::fprintf(
      stderr,
      "kel-text-atlas: %zu fonts, %zu glyphs, %zu kerning pairs, %zu joined pairs, %zu of %d texts kept "
      "whole, %zu bytes of coverage\n",
      list.size(), all.glyphs.size(), all.kerns.size(), all.joins.size(), all.texts.size(), checked,
      all.bits.size());

  // Each language's part: of each font the characters its texts can print
  // (in the source texts' Japanese, the menus' own; in an alphabet, the
  // translations' and what they leave untranslated), and the fonts its
  // texts are set in: the alphabets' face only for an alphabet, the
  // Chinese face for what the Japanese face cannot show, the help's fonts
  // at that language's print size.
  const auto locale = kel::platform::LocaleFolder(kel::platform::ProgramFolder());
  for (const std::string& lang : languages) {
    kel::platform::UseLanguages(locale, lang);
    const bool cjk = kel::platform::CjkTexts();
    std::vector<std::string> shown;
    for (const auto& t : own) shown.push_back(kel::platform::Tr(t.c_str()));
    std::set<uint32_t> mine;
    for (const auto& ch : ascii) mine.insert(CodePoint(ch));
    for (const auto& t : shown)
      for (const auto& ch : Chars(t))
        if (Printable(ch)) mine.insert(CodePoint(ch));
    std::set<uint32_t> theirs;  // what the Chinese face draws
    for (const auto& ch : ForChineseFace(jp, shown)) theirs.insert(CodePoint(ch));
    std::set<uint32_t> big;
    for (const auto& ch : large) big.insert(CodePoint(ch));
    std::vector<std::set<uint32_t>> want(list.size());
    for (size_t fi = 0; fi < list.size(); ++fi) {
      const Font& f = list[fi];
      if (f.Face == kel::platform::kLatinFace && cjk) continue;
      if (fi >= gameFonts) {
        // The help's fonts, and their Chinese twins, of this language alone.
        bool used = false;
        for (const Font& h : helpFontsOf[lang]) {
          Font twin = h;
          if (h.Face == kel::app::kJapaneseFace) twin.Face = kel::platform::kChineseFace;
          used = used || SameFont(f, h) || SameFont(f, twin);
        }
        if (!used) continue;
      }
      if (f.Face == kel::platform::kChineseFace) {
        // Only what the Japanese face cannot show, at no more than its size takes.
        for (uint32_t cp : theirs)
          if (PixelSize(f.Size) <= kLargestText || big.count(cp)) want[fi].insert(cp);
      } else {
        want[fi] = PixelSize(f.Size) > kLargestText ? big : mine;
      }
    }
    const atlas::Atlas part = Part(all, want);
    const std::vector<uint8_t> bytes = atlas::WriteAtlas(part);
    // What the page reads back must be what was meant.
    std::string why;
    const auto back = atlas::ReadAtlas(bytes.data(), bytes.size(), why);
    if (!back || back->glyphs.size() != part.glyphs.size() || back->fonts.size() != part.fonts.size()) {
      std::fprintf(stderr, "kel-text-atlas: the atlas for '%s' does not read back: %s\n", lang.c_str(),
                   why.c_str());
      return 1;
    }
    const std::string name = std::string(argv[1]) + "/kel-glyphs-" + (lang.empty() ? "ja" : lang) + ".bin";
    std::ofstream o(name, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!o) {
      std::fprintf(stderr, "kel-text-atlas: cannot write %s\n", name.c_str());
      return 1;
    }
    std::fprintf(stderr, "kel-text-atlas: %s: %zu fonts, %zu glyphs, %zu bytes\n", name.c_str(),
                 back->fonts.size(), back->glyphs.size(), bytes.size());
  }
  TTF_CloseFont(jp);
  return 0;
}
