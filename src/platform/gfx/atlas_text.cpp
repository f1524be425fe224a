#include "platform/gfx/atlas_text.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

namespace kel::platform::atlas {

namespace {

const AtlasFont* FindFont(const Atlas& a, const std::string& face, int px, bool bold) {
  for (const AtlasFont& f : a.fonts)
    if (face == f.face && px == f.px && bold == f.bold) return &f;
  return nullptr;
}

const AtlasGlyph* FindGlyph(const Atlas& a, const AtlasFont& f, uint32_t cp) {
  const AtlasGlyph* first = a.glyphs.data() + f.first;
  const AtlasGlyph* last = first + f.count;
  const AtlasGlyph* it =
      std::lower_bound(first, last, cp, [](const AtlasGlyph& g, uint32_t c) { return g.cp < c; });
  return it != last && it->cp == cp ? it : nullptr;
}

int Kern(const Atlas& a, const AtlasFont& f, uint32_t first, uint32_t second) {
  for (uint32_t i = f.firstKern; i < f.firstKern + f.kernCount; ++i)
    if (a.kerns[i].a == first && a.kerns[i].b == second) return a.kerns[i].k;
  return 0;
}

bool Joined(const Atlas& a, const AtlasFont& f, uint32_t first, uint32_t second) {
  for (uint32_t i = f.firstJoin; i < f.firstJoin + f.joinCount; ++i)
    if (a.joins[i].a == first && a.joins[i].b == second) return true;
  return false;
}

// The code points of UTF-8 text; false when it is not UTF-8.
bool Decode(const std::string& s, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return true;
}

// Where glyphs overlap the desktop's renderer ORs their coverage.
void Unpack(const Atlas& a, uint32_t at, int w, int h, std::vector<uint8_t>& mask, int dx, int dy,
            int stride) {
  const uint8_t* bits = a.Bits() + at;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      mask[static_cast<size_t>(dy + y) * stride + dx + x] |= bits[static_cast<size_t>(y) * w + x];
}

// Whether the font draws every character; one the atlas lacks altogether
// counts as drawn unless `strict` (the Chinese face holds only the
// characters of the texts that go to it).
bool FontCovers(const Atlas& a, const AtlasFont& f, const std::vector<uint32_t>& cps, bool strict = false) {
  for (uint32_t cp : cps) {
    if (cp < 0x20) continue;
    const AtlasGlyph* g = FindGlyph(a, f, cp);
    if (g ? !g->covered : strict) return false;
  }
  return true;
}

// The font's own face when it draws the whole text, else the Japanese face
// (the Latin default lacks the full-width question mark), else the Chinese,
// as the desktop chooses; a character the atlas lacks counts as drawn.
const AtlasFont* LenientFace(const Atlas& a, const AtlasFont* f, int px, bool bold,
                             const std::vector<uint32_t>& cps) {
  if (f && !FontCovers(a, *f, cps)) {
    if (const AtlasFont* jp = FindFont(a, kJapaneseFace, px, bold)) f = jp;
    if (!FontCovers(a, *f, cps)) {
      const AtlasFont* zh = FindFont(a, kChineseFace, px, bold);
      if (zh && FontCovers(a, *zh, cps, true)) f = zh;
    }
  }
  return f;
}

enum class Known { Yes, No, Unsure };

// Whether the face draws every character, as any of its fonts in the atlas
// knows (a face draws the same characters at every size and weight).
Known FaceDraws(const Atlas& a, const std::string& face, const std::vector<uint32_t>& cps) {
  Known k = Known::Yes;
  for (uint32_t cp : cps) {
    const AtlasGlyph* g = nullptr;
    for (const AtlasFont& f : a.fonts)
      if (f.face == face && (g = FindGlyph(a, f, cp))) break;
    if (!g)
      k = Known::Unsure;
    else if (!g->covered)
      return Known::No;
  }
  return k;
}

// The same choice, made only where the atlas knows: the face taken and
// whether it draws the whole text, or nothing.
std::optional<std::pair<std::string, bool>> ExactFace(const Atlas& a, const std::string& face,
                                                      const std::vector<uint32_t>& cps) {
  for (const std::string& f : {face, std::string(kJapaneseFace), std::string(kChineseFace)}) {
    const Known k = FaceDraws(a, f, cps);
    if (k == Known::Unsure) return std::nullopt;
    if (k == Known::Yes) return std::make_pair(f, true);
  }
  // None draws it all: the Japanese face's missing-glyph boxes.
  return std::make_pair(std::string(kJapaneseFace), false);
}

// The code points of a text the exact path may draw: UTF-8 with no control
// characters (which the renderer treats its own way).
bool ExactCodePoints(const std::string& utf8, std::vector<uint32_t>& cps) {
  if (!Decode(utf8, cps)) return false;
  return std::none_of(cps.begin(), cps.end(), [](uint32_t cp) { return cp < 0x20 || cp == 0x7F; });
}

std::optional<TextImage> Lay(const Atlas& a, const AtlasFont& f, const std::string& utf8,
                             const std::vector<uint32_t>& cps, Fit fit) {
  TextImage img;
  const uint32_t fontIndex = static_cast<uint32_t>(&f - a.fonts.data());
  for (const AtlasText& t : a.texts) {
    if (t.font == fontIndex && utf8 == t.utf8) {
      img.Width = t.width;
      img.Height = t.height;
      img.Mask.assign(static_cast<size_t>(t.width) * t.height, 0);
      Unpack(a, t.bits, t.width, t.height, img.Mask, 0, 0, t.width);
      return img;
    }
  }
  struct Placed {
    const AtlasGlyph* g;
    int x;
  };
  std::vector<Placed> placed;
  int pen = 0, minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (uint32_t cp : cps) {
    const AtlasGlyph* g = FindGlyph(a, f, cp);
    if (fit == Fit::Exact && (!g || !g->covered)) return std::nullopt;
    if (!g) {
      static std::set<std::pair<const AtlasFont*, uint32_t>> told;
      if (told.insert({&f, cp}).second)
        std::fprintf(stderr, "kel: no glyph U+%04X in the atlas's %s %d\n", static_cast<unsigned>(cp),
                     f.face.c_str(), f.px);
      continue;
    }
    if (fit == Fit::Exact && !placed.empty() && Joined(a, f, placed.back().g->cp, g->cp)) return std::nullopt;
    if (!placed.empty()) pen += Kern(a, f, placed.back().g->cp, g->cp);
    const int at = pen >> 6;
    const int l = at - g->ox, t = -g->oy;
    if (placed.empty() || l < minx) minx = l;
    if (placed.empty() || l + g->width > maxx) maxx = l + g->width;
    if (placed.empty() || t < miny) miny = t;
    if (placed.empty() || t + g->height > maxy) maxy = t + g->height;
    placed.push_back({g, at});
    pen += g->advance;
  }
  if (placed.empty()) return img;
  img.Width = maxx - minx;
  img.Height = maxy - miny;
  img.Mask.assign(static_cast<size_t>(img.Width) * img.Height, 0);
  for (const Placed& p : placed)
    Unpack(a, p.g->bits, p.g->inkW, p.g->inkH, img.Mask, p.x - p.g->ox - minx + p.g->inkX,
           -p.g->oy - miny + p.g->inkY, img.Width);
  return img;
}

}  // namespace

std::optional<TextImage> DrawText(const Atlas& a, const Font& font, int px, const std::string& utf8,
                                  Fit fit) {
  std::vector<uint32_t> cps;
  if (fit == Fit::Exact) {
    if (!ExactCodePoints(utf8, cps)) return std::nullopt;
    const auto face = ExactFace(a, font.Face, cps);
    if (!face || !face->second) return std::nullopt;
    const AtlasFont* f = FindFont(a, face->first, px, font.Bold);
    if (!f) return std::nullopt;
    return Lay(a, *f, utf8, cps, fit);
  }
  const AtlasFont* f = FindFont(a, font.Face, px, font.Bold);
  if (!f) {
    static std::set<std::tuple<std::string, int, bool>> told;
    if (told.insert({font.Face, px, font.Bold}).second)
      std::fprintf(stderr, "kel: the atlas has no font %s %d%s\n", font.Face.c_str(), px,
                   font.Bold ? " bold" : "");
    return TextImage{};
  }
  if (!Decode(utf8, cps)) return TextImage{};
  return Lay(a, *LenientFace(a, f, px, font.Bold, cps), utf8, cps, fit);
}

std::optional<bool> Covers(const Atlas& a, const Font& font, const std::string& utf8, Fit fit) {
  std::vector<uint32_t> cps;
  if (fit == Fit::Exact) {
    if (!ExactCodePoints(utf8, cps)) return std::nullopt;
    const auto face = ExactFace(a, font.Face, cps);
    if (!face) return std::nullopt;
    return face->second;
  }
  // Which face draws a text does not hang on its size: any the atlas has.
  const AtlasFont* f = nullptr;
  for (const AtlasFont& g : a.fonts)
    if (!f && font.Face == g.face && font.Bold == g.bold) f = &g;
  if (!f || !Decode(utf8, cps)) return false;
  f = LenientFace(a, f, f->px, font.Bold, cps);
  return FontCovers(a, *f, cps, true);
}

}  // namespace kel::platform::atlas
