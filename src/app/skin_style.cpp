/*
 * Paints the shared pieces of cards and captions pixel by pixel. DrawCard has to come first, since
 * it resizes the image and resets the coverage map; InRounded decides both, so picture and map
 * agree. Text is then laid over the card.
 */
#include "app/skin_style.h"

namespace kel::app::skin {

bool InRounded(int x, int y, int w, int h, int r) {
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  // The nearest corner's centre, or the point itself along an axis clear of the corners. With r =
  // 6, (0, 0) gives 36 + 36 = 72, over 36, so out; (2, 2) gives 32, so in.
  int cx = x < r ? r : x >= w - r ? w - r - 1 : x;
  int cy = y < r ? r : y >= h - r ? h - r - 1 : y;
  int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

void DrawCard(platform::Surface& image, int w, int h, int barH, std::vector<uint8_t>& inside) {
  image.Resize(w, h, kSnow);
  inside.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!InRounded(x, y, w, h, kRadius)) continue;
      inside[static_cast<size_t>(y) * w + x] = 1;
      Color c = kSnow;
      // Inside the card but outside the same shape shrunk by a pixel all round. This takes row 0,
      // so the bar's light line is row 1.
      if (!InRounded(x - 1, y - 1, w - 2, h - 2, kRadius - 1)) {
        c = kOutline;
      } else if (y < barH) {
        c = y == 1 ? kBrickLight : y == barH - 1 ? kBrickDark : kBrick;
      } else if (y >= h - 3) {
        c = kSnowShade;  // the snow's shade along the foot
      }
      image.Set(x, y, c);
    }
}

void Ink(platform::Surface& s, int x, int y, const platform::TextImage& img, Color c) {
  platform::PaintMask(s, x, y, img.Width, img.Height, img.Mask, c);
}

void DrawCaption(platform::Surface& image, int x, int barH, const platform::Font& bold,
                 const std::string& text, int top) {
  // Rendered anew for each stroke: the text layer keeps only its latest texts.
  const int y = top + (barH - top - platform::RenderText(bold, text).Height) / 2;
  // Eight dark copies, each a pixel off, form the rim; the white one goes last to cover their
  // middle.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) Ink(image, x + dx, y + dy, platform::RenderText(bold, text), kBrickDark);
  Ink(image, x, y, platform::RenderText(bold, text), kSnow);
}

}  // namespace kel::app::skin
