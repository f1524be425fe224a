// The text layer of the browser build: the desktop's glyphs (coverage, as
// the desktop blends them) from the atlas, laid out as the desktop's
// renderer lays them (advances and pair adjustments in 1/64 pixel, each
// glyph at the pixel its pen falls in).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <set>
#include <tuple>

#include "platform/text.h"
#include "platform/web/text_atlas.h"

namespace kel::platform {

namespace {

int g_twips = 15;

// The Japanese face, which takes over a text the asked face cannot show.
const char kJapaneseFace[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

int PixelSize(double points) {
  return std::max(1, static_cast<int>(std::lround(points * 20.0 / g_twips)));
}

const atlas::AtlasFont* FindFont(const std::string& face, int px, bool bold) {
  for (int i = 0; i < atlas::kFontCount; ++i) {
    const auto& f = atlas::kFonts[i];
    if (face == f.face && px == f.px && bold == f.bold) return &f;
  }
  return nullptr;
}

const atlas::AtlasGlyph* FindGlyph(const atlas::AtlasFont& f, uint32_t cp) {
  const atlas::AtlasGlyph* first = atlas::kGlyphs + f.first;
  const atlas::AtlasGlyph* last = first + f.count;
  const atlas::AtlasGlyph* it = std::lower_bound(first, last, cp, [](const atlas::AtlasGlyph& g, uint32_t c) {
    return g.cp < c;
  });
  return it != last && it->cp == cp ? it : nullptr;
}

int Kern(const atlas::AtlasFont& f, uint32_t a, uint32_t b) {
  for (int i = f.firstKern; i < f.firstKern + f.kernCount; ++i)
    if (atlas::kKerns[i].a == a && atlas::kKerns[i].b == b) return atlas::kKerns[i].k;
  return 0;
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
void Unpack(uint32_t at, int w, int h, std::vector<uint8_t>& mask, int dx, int dy, int stride) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      mask[static_cast<size_t>(dy + y) * stride + dx + x] |= atlas::kBits[at + static_cast<size_t>(y) * w + x];
}

bool Covers(const atlas::AtlasFont& f, const std::vector<uint32_t>& cps) {
  for (uint32_t cp : cps) {
    if (cp < 0x20) continue;
    const atlas::AtlasGlyph* g = FindGlyph(f, cp);
    if (g && !g->covered) return false;
  }
  return true;
}

TextImage Lay(const atlas::AtlasFont& f, int fontIndex, const std::string& utf8, const std::vector<uint32_t>& cps) {
  TextImage img;
  for (int i = 0; i < atlas::kTextCount; ++i) {
    const auto& t = atlas::kTexts[i];
    if (t.font == fontIndex && utf8 == t.utf8) {
      img.Width = t.width;
      img.Height = t.height;
      img.Mask.assign(static_cast<size_t>(t.width) * t.height, 0);
      Unpack(t.bits, t.width, t.height, img.Mask, 0, 0, t.width);
      return img;
    }
  }
  struct Placed {
    const atlas::AtlasGlyph* g;
    int x;
  };
  std::vector<Placed> placed;
  int pen = 0, minx = 0, maxx = 0, miny = 0, maxy = 0;
  static std::set<std::pair<int, uint32_t>> told;
  for (size_t i = 0; i < cps.size(); ++i) {
    const atlas::AtlasGlyph* g = FindGlyph(f, cps[i]);
    if (!g) {
      if (told.insert({fontIndex, cps[i]}).second)
        std::fprintf(stderr, "kel: no glyph U+%04X in the atlas's %s %d\n", static_cast<unsigned>(cps[i]), f.face, f.px);
      continue;
    }
    if (!placed.empty()) pen += Kern(f, placed.back().g->cp, g->cp);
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
    Unpack(p.g->bits, p.g->inkW, p.g->inkH, img.Mask, p.x - p.g->ox - minx + p.g->inkX,
           -p.g->oy - miny + p.g->inkY, img.Width);
  return img;
}

}  // namespace

void SetTextTwipsPerPixel(int twips) { g_twips = twips > 0 ? twips : 15; }

std::string ResolveFontFile(const std::string& face, bool) { return face; }

namespace {

// The latest texts laid out, as many as the desktop keeps: the clock makes
// a new one every second.
constexpr size_t kTextImagesKept = 48;
using TextKey = std::tuple<std::string, int, bool, std::string>;
std::list<std::pair<TextKey, TextImage>> g_recent;  // the latest used first
std::map<TextKey, std::list<std::pair<TextKey, TextImage>>::iterator> g_images;

}  // namespace

size_t TextImagesKept() { return g_recent.size(); }

const TextImage& RenderText(const Font& font, const std::string& utf8) {
  static const TextImage kNone;
  if (utf8.empty()) return kNone;
  const int px = PixelSize(font.Size);
  auto key = std::make_tuple(font.Face, px, font.Bold, utf8);
  auto it = g_images.find(key);
  if (it != g_images.end()) {
    g_recent.splice(g_recent.begin(), g_recent, it->second);
    return it->second->second;
  }
  TextImage img;
  std::vector<uint32_t> cps;
  const atlas::AtlasFont* f = FindFont(font.Face, px, font.Bold);
  if (!f) {
    static std::set<std::tuple<std::string, int, bool>> told;
    if (told.insert({font.Face, px, font.Bold}).second)
      std::fprintf(stderr, "kel: the atlas has no font %s %d%s\n", font.Face.c_str(), px, font.Bold ? " bold" : "");
  }
  if (f && Decode(utf8, cps)) {
    if (!Covers(*f, cps)) {
      if (const atlas::AtlasFont* jp = FindFont(kJapaneseFace, px, font.Bold)) f = jp;
    }
    img = Lay(*f, static_cast<int>(f - atlas::kFonts), utf8, cps);
  }
  g_recent.emplace_front(key, std::move(img));
  g_images.emplace(std::move(key), g_recent.begin());
  // Only the oldest goes: the image just made stays valid for the caller.
  if (g_recent.size() > kTextImagesKept) {
    g_images.erase(g_recent.back().first);
    g_recent.pop_back();
  }
  return g_recent.front().second;
}

void Print(Surface& s, const std::string& utf8) {
  const TextImage& img = RenderText(s.TextFont, utf8);
  PaintMask(s, s.CurrentX, s.CurrentY, img.Width, img.Height, img.Mask, s.ForeColor);
  s.CurrentY += img.Height > 0 ? img.Height : PixelSize(s.TextFont.Size);
  s.CurrentX = 0;
}

}  // namespace kel::platform
