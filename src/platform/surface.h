// A retained 32-bit image (0x00RRGGBB) and the raster operations the game
// draws with. Every operation clips against both surfaces the same way.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kel::platform {

using Color = uint32_t;

constexpr Color Rgb(int r, int g, int b) {
  return (static_cast<Color>(r & 255) << 16) | (static_cast<Color>(g & 255) << 8) |
         static_cast<Color>(b & 255);
}

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kLightYellow = 0xFFFFC0;  // (255, 255, 192)
constexpr Color kWindowColor = 0xFFFFFF;  // the system window colour

enum class Rop {
  Copy,    // source
  Erase,   // source AND NOT destination
  Invert,  // source XOR destination
};

enum class LineKind { Line, Box, FilledBox };

struct Font {
  std::string Face;  // empty: the default face
  double Size = 8.25;  // points
  bool Bold = false;
  bool operator==(const Font&) const = default;
};

class Surface {
 public:
  Surface() : epoch_(NewEpoch()) {}
  Surface(int width, int height, Color fill = kBlack) : epoch_(NewEpoch()) {
    Resize(width, height, fill);
  }
  // A copy is another picture from then on: it starts a version of its own.
  Surface(const Surface& o) { *this = o; }
  Surface(Surface&& o) noexcept { *this = std::move(o); }
  Surface& operator=(const Surface& o);
  Surface& operator=(Surface&& o) noexcept;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // New size; the content is refilled with `fill`.
  void Resize(int width, int height, Color fill);

  Color At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Color c) {
    Touch();
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Any access that may write drops what KnownUniform knows.
  Color* Row(int y) {
    Touch();
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  const Color* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const std::vector<Color>& Pixels() const { return pixels_; }

  void Fill(Color c);
  // True while every pixel is known to be c: from Fill(c) or Resize(.., c)
  // up to the next write access. A clear of a picture that is already clear
  // can then be skipped, which the animation does many times a second.
  bool KnownUniform(Color c) const { return uniform_ && uniformColor_ == c; }
  // Changes with every access that may write, and differs between any two
  // surfaces (a copy counts as another): equal versions mean the same,
  // unchanged pixels. The window repaints only pictures whose version moved.
  std::pair<uint64_t, uint64_t> Version() const { return {epoch_, writes_}; }
  // Clipped to the surface.
  void FillRect(int x, int y, int w, int h, Color c);

  // Drawing attributes, as a picture box keeps them.
  Color BackColor = kBlack;
  Color ForeColor = kWhite;
  Font TextFont;
  int CurrentX = 0;
  int CurrentY = 0;
  int DrawWidth = 1;

  // Clear the picture: fill with the back colour.
  void Clear() { Fill(BackColor); }

 private:
  static uint64_t NewEpoch();
  void Touch() {
    uniform_ = false;
    ++writes_;
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
  bool uniform_ = false;
  Color uniformColor_ = 0;
  uint64_t epoch_;
  uint64_t writes_ = 0;
};

// One-to-one block transfer of w x h from src (sx, sy) to dst (dx, dy).
void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
            Rop rop);

// Nearest-neighbour stretch (rows and columns dropped or repeated, never
// blended) of the source rectangle onto the destination rectangle, copying.
void StretchBlt(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy,
                int sw, int sh);

// The combined line-and-box operation: a line between the corners, the box
// outline, or the filled box, in the surface's draw width.
void DrawLine(Surface& dst, int x1, int y1, int x2, int y2, Color c, LineKind kind);

// Paint a 1-bit coverage mask (0 = none) at (x, y) in colour c, clipped.
void PaintMask(Surface& dst, int x, int y, int w, int h, const std::vector<uint8_t>& mask,
               Color c);

}  // namespace kel::platform
