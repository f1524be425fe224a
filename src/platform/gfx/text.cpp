#include "platform/gfx/text.h"

#include <cmath>
#include <list>
#include <map>
#include <tuple>

#include "platform/gfx/media.h"

namespace kel::platform {

const char kJapaneseFace[] = "ＭＳ Ｐゴシック";
const char kChineseFace[] = "WenQuanYi Micro Hei";
const char kLatinFace[] = "DejaVu Sans";

namespace {

int g_twips = 15;

// Texts drawn lately, for the next paint of the same words. The clock
// draws a new text every second, so only the latest few dozen are kept:
// enough for a screen's words, and full within the first minute.
constexpr size_t kTextImagesKept = 48;
using TextKey = std::tuple<std::string, int, bool, std::string>;

struct TextCache {
  std::list<std::pair<TextKey, TextImage>> recent;  // the latest used first
  std::map<TextKey, std::list<std::pair<TextKey, TextImage>>::iterator> images;
};

TextCache& Cache() {
  static TextCache c;
  return c;
}

}  // namespace

void SetTextTwipsPerPixel(int twips) { g_twips = twips > 0 ? twips : 15; }

int TextPixels(double points) {
  // A point is 20 twips.
  return std::max(1, static_cast<int>(std::lround(points * 20.0 / g_twips)));
}

const TextImage& RenderText(const Font& font, const std::string& utf8) {
  static const TextImage kNone;
  if (utf8.empty()) return kNone;
  auto& c = Cache();
  const int px = TextPixels(font.Size);
  auto key = std::make_tuple(font.Face, px, font.Bold, utf8);
  auto it = c.images.find(key);
  if (it != c.images.end()) {
    c.recent.splice(c.recent.begin(), c.recent, it->second);
    return it->second->second;
  }
  c.recent.emplace_front(key, RasteriseText(font, px, utf8));
  c.images.emplace(std::move(key), c.recent.begin());
  // Only the oldest goes: the image just made stays valid for the caller.
  if (c.recent.size() > kTextImagesKept) {
    c.images.erase(c.recent.back().first);
    c.recent.pop_back();
  }
  return c.recent.front().second;
}

int TextWidth(const Font& font, const std::string& utf8) {
  return utf8.empty() ? 0 : RasteriseText(font, TextPixels(font.Size), utf8).Width;
}

size_t TextImagesKept() { return Cache().recent.size(); }

void Print(Surface& s, const std::string& utf8) {
  const TextImage& img = RenderText(s.TextFont, utf8);
  PaintMask(s, s.CurrentX, s.CurrentY, img.Width, img.Height, img.Mask, s.ForeColor);
  s.CurrentY += img.Height > 0 ? img.Height : TextPixels(s.TextFont.Size);
  s.CurrentX = 0;
}

}  // namespace kel::platform
