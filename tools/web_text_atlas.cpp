// Renders, with the desktop's own text layer, every glyph the game can print
// in every font it prints with, for the browser build (which has neither
// fontconfig nor FreeType). Texts whose glyphs, set side by side, do not give
// exactly the desktop's picture are kept whole as well.
//
// Usage: kel-web-text-atlas OUT.cpp SOURCE...
// The characters are those of the string literals in the sources (the
// game's texts and catalogues), printable ASCII and the clock's digits.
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
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/help.h"
#include "core/rules.h"
#include "core/state.h"
#include "platform/desktop/program.h"
#include "platform/forms/ui.h"
#include "platform/gfx/text.h"
#include "platform/host/i18n.h"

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
// the source texts') the face and print size its help is laid out in, as the
// game lays it out (with its badges' digits at 0.85 of it), and the notices'
// in each face; those the game's texts have already are left out. Their
// texts are broken into lines as they are shown, so they are set glyph by
// glyph and never kept whole: a line may stand a pixel apart from the
// desktop's.
std::vector<Font> HelpFonts(const std::vector<Font>& have, const std::vector<std::string>& languages) {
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
    const double size = help.PrintSize();
    for (const Font& f : {Font{kel::app::TextFace(), size, false}, Font{kel::app::TextFace(), size, true},
                          Font{kel::app::TextFace(), size * 0.85, true}, Font{kel::app::TextFace(), 9, false},
                          Font{kel::app::TextFace(), 9, true}})
      add(f);
  }
  kel::platform::UseLanguages(locale, "");
  return fonts;
}

// The C string literals of a source file, adjacent ones joined.
std::vector<std::string> Literals(const std::string& src) {
  std::vector<std::string> out;
  size_t i = 0;
  auto skipSpace = [&](size_t& k) {
    for (;;) {
      while (k < src.size() && std::isspace(static_cast<unsigned char>(src[k]))) ++k;
      if (src.compare(k, 2, "//") == 0) {
        while (k < src.size() && src[k] != '\n') ++k;
      } else {
        return;
      }
    }
  };
  while (i < src.size()) {
    char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    if (c == '\'') {  // a character literal
      i += (i + 1 < src.size() && src[i + 1] == '\\') ? 4 : 3;
      continue;
    }
    if (c != '"') {
      ++i;
      continue;
    }
    std::string lit;
    for (;;) {
      ++i;  // past the opening quote
      while (i < src.size() && src[i] != '"') {
        if (src[i] == '\\' && i + 1 < src.size()) {
          char e = src[i + 1];
          if (e == 'x') {
            size_t k = i + 2;
            int v = 0;
            while (k < src.size() && std::isxdigit(static_cast<unsigned char>(src[k])))
              v = v * 16 + std::stoi(std::string(1, src[k++]), nullptr, 16);
            lit += static_cast<char>(v);
            i = k;
            continue;
          }
          lit += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        lit += src[i++];
      }
      ++i;  // past the closing quote
      size_t k = i;
      skipSpace(k);
      if (k < src.size() && src[k] == '"') {
        i = k;
        continue;
      }
      break;
    }
    out.push_back(lit);
  }
  return out;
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
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, utf8.c_str(), -1, 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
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

std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\%03o", c);
    out += buf;
  }
  return out + "\"";
}

struct Bits {
  std::vector<uint8_t> bytes;
  size_t Add(const TextImage& img) {
    size_t at = bytes.size();
    bytes.insert(bytes.end(), img.Mask.begin(), img.Mask.end());
    return at;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kel-web-text-atlas OUT.cpp SOURCE...\n");
    return 2;
  }
  kel::platform::SetTextTwipsPerPixel(15);

  // The catalogues' texts apart: the alphabets' face prints nothing else,
  // and the default face none of them.
  std::vector<std::string> texts, catalogued, languages = {""};
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kel-web-text-atlas: cannot read %s\n", argv[i]);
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
    for (auto& l : Literals(src)) {
      texts.push_back(l);
      if (po) catalogued.push_back(l);
    }
  }
  std::set<std::string> chars;
  for (int c = 0x20; c < 0x7F; ++c) chars.insert(std::string(1, static_cast<char>(c)));
  for (const auto& t : texts)
    for (const auto& ch : Chars(t))
      if (Printable(ch)) chars.insert(ch);

  // Texts to check the side-by-side pictures with: every literal, the clock
  // at every minute and second of two hours, and the clear screen's lines.
  std::vector<std::string> samples = texts;
  for (int h : {0, 9})
    for (int m = 0; m < 60; ++m)
      for (int s = 0; s < 60; s += (h == 0 ? 1 : 7)) {
        std::string t =
            kel::ClockText(static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s));
        samples.push_back(t);
        if (s % 7 == 0) {
          samples.push_back("Clear Time : " + t);
          for (int j = 1; j <= 5; ++j) samples.push_back(std::to_string(j) + "  " + t);
        }
      }
  samples.push_back("' System Ver" + std::to_string(kel::kVersionMajor) + "." +
                    std::to_string(kel::kVersionMinor));

  if (TTF_Init() != 0) {
    std::fprintf(stderr, "kel-web-text-atlas: %s\n", TTF_GetError());
    return 1;
  }
  FT_Library ftlib;
  if (FT_Init_FreeType(&ftlib) != 0) return 1;
  Bits bits;
  std::ostringstream fonts, glyphs, wholes, kerns;
  int glyphCount = 0, wholeCount = 0, kernCount = 0, checked = 0;
  // The Chinese face holds only the characters of the texts that go to it.
  std::set<std::string> chineseChars;
  {
    const std::string file = kel::platform::ResolveFontFile(kel::app::kJapaneseFace, false);
    TTF_Font* jp = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), 16);
    if (!jp) {
      std::fprintf(stderr, "kel-web-text-atlas: no font for the Japanese face\n");
      return 1;
    }
    for (const auto& t : texts) {
      auto cs = Chars(t);
      bool whole = true;
      for (const auto& ch : cs) whole = whole && (!Printable(ch) || TTF_GlyphIsProvided32(jp, CodePoint(ch)));
      if (!whole)
        for (const auto& ch : cs)
          if (Printable(ch)) chineseChars.insert(ch);
    }
    TTF_CloseFont(jp);
  }
  // The fonts whose texts must come out as the desktop draws them, pixel for
  // pixel, then the help's.
  std::vector<Font> list = WithChineseFace(GameFonts());
  const size_t exact = list.size();
  for (const Font& f : WithChineseFace(HelpFonts(list, languages))) list.push_back(f);
  for (size_t fi = 0; fi < list.size(); ++fi) {
    const Font& f = list[fi];
    const int px = PixelSize(f.Size);
    std::string file = kel::platform::ResolveFontFile(f.Face, f.Bold);
    Face face;
    face.ttf = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), px);
    if (!face.ttf) {
      std::fprintf(stderr, "kel-web-text-atlas: no font for %s\n", f.Face.c_str());
      return 1;
    }
    // As the text layer opens it.
    TTF_SetFontHinting(face.ttf, TTF_HINTING_NORMAL);
    if (f.Bold) TTF_SetFontStyle(face.ttf, TTF_STYLE_BOLD);
    Shaper shaper;
    if (!shaper.Open(ftlib, file, px)) {
      std::fprintf(stderr, "kel-web-text-atlas: cannot shape with %s\n", file.c_str());
      return 1;
    }
    const int first = glyphCount, firstKern = kernCount;
    std::set<std::string> covered;
    // Above 20 pixels the game prints only the clear screen's words and the
    // last thumbnail's full-width question mark: their faces need no more.
    std::set<std::string> large;
    for (int c = 0x20; c < 0x7F; ++c) large.insert(std::string(1, static_cast<char>(c)));
    large.insert("？");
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
      size_t at = bits.Add(ink);
      glyphs << "  {" << CodePoint(ch) << "u, " << (has ? 1 : 0) << ", " << (has ? g.img.Width : 0) << ", "
             << (has ? g.img.Height : 0) << ", " << x0 << ", " << y0 << ", " << ink.Width << ", "
             << ink.Height << ", " << g.ox << ", " << g.oy << ", " << g.advance << ", " << at << "u},\n";
      ++glyphCount;
    }
    for (const auto& a : covered)
      for (const auto& b : covered) {
        auto adv = shaper.Advances(a + b, 2);
        if (adv.empty()) continue;
        if (int k = adv[0] - face.glyphs[a].advance) {
          face.kerns[{a, b}] = k;
          kerns << "  {" << CodePoint(a) << "u, " << CodePoint(b) << "u, " << k << "},\n";
          ++kernCount;
        }
      }
    fonts << "  {" << CString(f.Face) << ", " << px << ", " << (f.Bold ? "true" : "false") << ", " << first
          << ", " << glyphCount - first << ", " << firstKern << ", " << kernCount - firstKern << "},\n";
    // A text the face cannot show whole is drawn in the Japanese face, so
    // only texts this font draws itself are checked here.
    std::set<std::string> seen;
    const std::vector<std::string> none;
    std::vector<std::string> ownSamples;
    if (f.Face == kel::app::kDefaultFace) {
      // The clock's and the clear screen's samples, but no catalogue's text.
      const std::set<std::string> skip(catalogued.begin(), catalogued.end());
      for (const auto& t : samples)
        if (!skip.count(t)) ownSamples.push_back(t);
    }
    const std::vector<std::string>& checks = fi >= exact                           ? none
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
      if (std::getenv("KEL_ATLAS_DEBUG") && wholeCount < 100000)
        std::fprintf(stderr, "font %zu '%s': real %dx%d, set %dx%d\n", fi, t.c_str(), real.Width, real.Height,
                     set.Width, set.Height);
      size_t at = bits.Add(real);
      wholes << "  {" << fi << ", " << CString(t) << ", " << real.Width << ", " << real.Height << ", " << at
             << "u},\n";
      ++wholeCount;
    }
    TTF_CloseFont(face.ttf);
  }
  std::fprintf(
      stderr,
      "kel-web-text-atlas: %zu fonts, %d glyphs, %d kerning pairs, %d of %d texts kept whole, %zu bytes\n",
      list.size(), glyphCount, kernCount, wholeCount, checked, bits.bytes.size());

  std::ostringstream out;
  out << "// Generated by kel-web-text-atlas. Do not edit.\n#include \"platform/web/text_atlas.h\"\n"
      << "namespace kel::platform::atlas {\n";
  out << "const AtlasFont kFonts[] = {\n" << fonts.str() << "};\n";
  out << "const int kFontCount = " << list.size() << ";\n";
  out << "const AtlasGlyph kGlyphs[] = {\n" << glyphs.str() << "};\n";
  out << "const AtlasKern kKerns[] = {\n" << kerns.str() << "  {0u, 0u, 0}};\n";
  out << "const AtlasText kTexts[] = {\n" << wholes.str() << "  {-1, nullptr, 0, 0, 0u}};\n";
  out << "const int kTextCount = " << wholeCount << ";\n";
  out << "const unsigned char kBits[] = {";
  for (size_t i = 0; i < bits.bytes.size(); ++i) {
    if (i % 32 == 0) out << "\n";
    out << static_cast<int>(bits.bytes[i]) << ",";
  }
  out << "0};\n}  // namespace kel::platform::atlas\n";
  std::ofstream o(argv[1], std::ios::binary);
  o << out.str();
  return o ? 0 : 1;
}
