// Glyphs in the browser build: the desktop's (coverage, as the desktop
// blends them) from the glyph atlas of the player's language, laid out as
// the desktop's renderer lays them (advances and pair adjustments in 1/64
// pixel, each glyph at the pixel its pen falls in).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/media.h"
#include "platform/gfx/text.h"

namespace kel::platform {

namespace {

// Put there by the page (web/page.js) before the program starts: the
// atlas of the language it speaks.
constexpr char kGlyphFile[] = "/kel-glyphs.bin";

const atlas::Atlas& Glyphs() {
  static const atlas::Atlas a = [] {
    std::string why = "it cannot be read";
    std::optional<atlas::Atlas> read;
    // In one read: a stream's character by character costs the start
    // milliseconds.
    if (std::FILE* f = std::fopen(kGlyphFile, "rb")) {
      std::vector<uint8_t> bytes;
      if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
          bytes.resize(static_cast<size_t>(size));
          if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size())
            read = atlas::ReadAtlas(bytes.data(), bytes.size(), why);
        }
      }
      std::fclose(f);
    }
    if (!read) std::fprintf(stderr, "kel: no glyphs: %s: %s\n", kGlyphFile, why.c_str());
    return read ? std::move(*read) : atlas::Atlas{};
  }();
  return a;
}

const atlas::AtlasFont* FindFont(const std::string& face, int px, bool bold) {
  for (const atlas::AtlasFont& f : Glyphs().fonts)
    if (face == f.face && px == f.px && bold == f.bold) return &f;
  return nullptr;
}

int FontIndex(const atlas::AtlasFont& f) { return static_cast<int>(&f - Glyphs().fonts.data()); }

const atlas::AtlasGlyph* FindGlyph(const atlas::AtlasFont& f, uint32_t cp) {
  const atlas::AtlasGlyph* first = Glyphs().glyphs.data() + f.first;
  const atlas::AtlasGlyph* last = first + f.count;
  const atlas::AtlasGlyph* it =
      std::lower_bound(first, last, cp, [](const atlas::AtlasGlyph& g, uint32_t c) { return g.cp < c; });
  return it != last && it->cp == cp ? it : nullptr;
}

int Kern(const atlas::AtlasFont& f, uint32_t a, uint32_t b) {
  const auto& kerns = Glyphs().kerns;
  for (uint32_t i = f.firstKern; i < f.firstKern + f.kernCount; ++i)
    if (kerns[i].a == a && kerns[i].b == b) return kerns[i].k;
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
  const uint8_t* bits = Glyphs().bits.data() + at;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      mask[static_cast<size_t>(dy + y) * stride + dx + x] |= bits[static_cast<size_t>(y) * w + x];
}

// Whether the face draws every character; one the atlas lacks altogether
// counts as drawn unless `strict` (the Chinese face holds only the
// characters of the texts that go to it).
bool Covers(const atlas::AtlasFont& f, const std::vector<uint32_t>& cps, bool strict = false) {
  for (uint32_t cp : cps) {
    if (cp < 0x20) continue;
    const atlas::AtlasGlyph* g = FindGlyph(f, cp);
    if (g ? !g->covered : strict) return false;
  }
  return true;
}

// The font's own face when it draws the whole text, else the Japanese face
// (the Latin default lacks the full-width question mark), else the Chinese,
// as the desktop chooses.
const atlas::AtlasFont* FaceFor(const atlas::AtlasFont* f, int px, bool bold,
                                const std::vector<uint32_t>& cps) {
  if (f && !Covers(*f, cps)) {
    if (const atlas::AtlasFont* jp = FindFont(kJapaneseFace, px, bold)) f = jp;
    if (!Covers(*f, cps)) {
      const atlas::AtlasFont* zh = FindFont(kChineseFace, px, bold);
      if (zh && Covers(*zh, cps, true)) f = zh;
    }
  }
  return f;
}

TextImage Lay(const atlas::AtlasFont& f, const std::string& utf8, const std::vector<uint32_t>& cps) {
  TextImage img;
  const int fontIndex = FontIndex(f);
  for (const atlas::AtlasText& t : Glyphs().texts) {
    if (static_cast<int>(t.font) == fontIndex && utf8 == t.utf8) {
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
        std::fprintf(stderr, "kel: no glyph U+%04X in the atlas's %s %d\n", static_cast<unsigned>(cps[i]),
                     f.face.c_str(), f.px);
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

std::string ResolveFontFile(const std::string& face, bool) { return face; }

bool TextCovered(const Font& font, const std::string& utf8) {
  // Which face draws a text does not hang on its size: any the atlas has.
  const atlas::AtlasFont* f = nullptr;
  for (const atlas::AtlasFont& g : Glyphs().fonts)
    if (!f && font.Face == g.face && font.Bold == g.bold) f = &g;
  std::vector<uint32_t> cps;
  if (!f || !Decode(utf8, cps)) return false;
  f = FaceFor(f, f->px, font.Bold, cps);
  return Covers(*f, cps, true);
}

TextImage RasteriseText(const Font& font, int px, const std::string& utf8) {
  TextImage img;
  std::vector<uint32_t> cps;
  const atlas::AtlasFont* f = FindFont(font.Face, px, font.Bold);
  if (!f) {
    static std::set<std::tuple<std::string, int, bool>> told;
    if (told.insert({font.Face, px, font.Bold}).second)
      std::fprintf(stderr, "kel: the atlas has no font %s %d%s\n", font.Face.c_str(), px,
                   font.Bold ? " bold" : "");
  }
  if (f && Decode(utf8, cps)) {
    f = FaceFor(f, px, font.Bold, cps);
    img = Lay(*f, utf8, cps);
  }
  return img;
}

}  // namespace kel::platform
