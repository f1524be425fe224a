#include "app/help.h"

#include <algorithm>
#include <cmath>

#include "app/skin_style.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_wrap.h"
#include "platform/host/i18n.h"

namespace kel::app {

using namespace skin;
using platform::Font;
using platform::Rect;
using platform::Surface;
using platform::Tr;

namespace {

// What the help says, top to bottom. A key's name is a text of its own
// where the languages name it differently; otherwise it is shown as it is.
struct Row {
  enum Kind { Title, Heading, Step, Text, Key, Hint } kind;
  const char* text;
  const char* meaning = nullptr;  // a key's
  bool keyNamed = true;           // the key's name is looked up
};

const Row kRows[] = {
    // TRANSLATORS: Help: the title in the caption bar
    {Row::Title, N_("遊びかた")},
    // TRANSLATORS: Help: heading over the three steps of a move
    {Row::Heading, N_("タイルの動かしかた")},
    // TRANSLATORS: Help, step 1 of a move (a red frame marks the picked tile)
    {Row::Step, N_("タイルをクリックすると、赤い枠で選ばれます。")},
    // TRANSLATORS: Help, step 2 of a move (a blue frame marks the destination)
    {Row::Step, N_("置きたい所をクリックすると、青い枠が付きます。")},
    // TRANSLATORS: Help, step 3 of a move
    {Row::Step, N_("青い枠をもう一度クリックすると、タイルが移ります。")},
    {Row::Text,
     // TRANSLATORS: Help: dropping the pick and the two mirror buttons (drawn as snowballs)
     N_("右クリックで選ぶのをやめます。雪玉の二つのボタンは、選んだタイルを左右・上下に裏返します。")},
    // TRANSLATORS: Help: heading over how a game goes
    {Row::Heading, N_("ゲームの流れ")},
    // TRANSLATORS: Help: Start needs a picture chosen in the tray (the strip of slots under the board); Start
    // is the button's own word
    {Row::Text, N_("まずトレイで絵を選び、それから Start を押すと始まります。")},
    // TRANSLATORS: Help: the buttons Pouse (sic, as on its face), End and Load
    {Row::Text, N_("Pouse で時計と絵が止まります。End で終わるかセーブ、Load で前回の続きを遊べます。")},
    // TRANSLATORS: Help: heading over the keys
    {Row::Heading, N_("キー")},
    // TRANSLATORS: Help: key names, the arrow keys and Tab
    {Row::Key, N_("矢印キー, Tab"),
     // TRANSLATORS: Help: what the arrows and Tab do (the focus is a dotted yellow frame)
     N_("フォーカスを動かす")},
    // TRANSLATORS: Help: key names, Enter and the space bar
    {Row::Key, N_("Enter, スペース"),
     // TRANSLATORS: Help: what Enter and Space do
     N_("フォーカスの所をクリック")},
    // TRANSLATORS: Help: what Esc does
    {Row::Key, "Esc", N_("選ぶのをやめる・メニューを戻る"), false},
    // TRANSLATORS: Help: what H and V do
    {Row::Key, "H, V", N_("左右・上下に裏返す"), false},
    // TRANSLATORS: Help: what P, S, L and Q press (the buttons' own words)
    {Row::Key, "P, S, L, Q", N_("Pouse、Start、Load、End のボタン"), false},
    // TRANSLATORS: Help: key name, the I key held down
    {Row::Key, N_("I を押したまま"),
     // TRANSLATORS: Help: what holding I shows (the whole picture)
     N_("完成した絵を見る")},
    // TRANSLATORS: Help: what M does
    {Row::Key, "M", N_("音を出す・消す"), false},
    // TRANSLATORS: Help: the mouse wheel
    {Row::Key, N_("ホイール"),
     // TRANSLATORS: Help: what the wheel does (scrolls the tray)
     N_("トレイを動かす")},
    // TRANSLATORS: Help: what F1 and ? do
    {Row::Key, "F1, ?", N_("このヘルプ"), false},
    // TRANSLATORS: Help: key names, Ctrl with plus, minus or zero
    {Row::Key, N_("Ctrl と ＋、−、0"),
     // TRANSLATORS: Help: what Ctrl with plus, minus or zero changes
     N_("ウィンドウの大きさ")},
    // TRANSLATORS: Help: how to close it, at its foot
    {Row::Hint, N_("クリックか Esc で閉じます。")},
};

// The steps' badges in the colours of the frames they speak of.
constexpr Color kStepColour[3] = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 0, 255)};

constexpr int kMargin = 6;  // of the window around the card
constexpr int kBarH = 23;
constexpr int kSnowDepth = 4;  // the snow along the bar's top, at its deepest
constexpr int kPadX = 10;
constexpr int kBadge = 13;  // a step's round badge
constexpr int kKeyGap = 8;  // between a key's cap and what it does
constexpr int kCapPad = 3;  // the key's name in from its cap's sides
constexpr Color kCap = Rgb(0xF2, 0xF6, 0xFA);
constexpr Color kHintGray = Rgb(0x70, 0x78, 0x80);
// Each print size is tried with up to this many pixels between its lines.
constexpr int kMostLeading = 3;

void Badge(Surface& s, int x, int y, int n, Color c, const Font& bold) {
  for (int dy = 0; dy < kBadge; ++dy)
    for (int dx = 0; dx < kBadge; ++dx)
      if (InRounded(dx, dy, kBadge, kBadge, kBadge / 2) && s.Contains(x + dx, y + dy))
        s.Set(x + dx, y + dy, c);
  const std::string digit(1, static_cast<char>('0' + n));
  Font small = bold;
  small.Size = bold.Size * 0.85;
  const platform::TextImage& img = platform::RenderText(small, digit);
  // Centred by its ink, not by the line's box.
  int x0 = img.Width, y0 = img.Height, x1 = -1, y1 = -1;
  for (int iy = 0; iy < img.Height; ++iy)
    for (int ix = 0; ix < img.Width; ++ix)
      if (img.Mask[static_cast<size_t>(iy) * img.Width + ix] > 96) {
        x0 = std::min(x0, ix), x1 = std::max(x1, ix);
        y0 = std::min(y0, iy), y1 = std::max(y1, iy);
      }
  if (x1 < 0) return;
  Ink(s, x + (kBadge - (x1 - x0 + 1)) / 2 - x0, y + (kBadge - (y1 - y0 + 1)) / 2 - y0, img, kSnow);
}

}  // namespace

void HelpView::Build(const char* face, int windowW, int windowH) {
  Move(0, 0, windowW, windowH);
  card_ = Rect{kMargin, kMargin, windowW - 2 * kMargin, windowH - 2 * kMargin};
  // The largest print the language's texts fit the card in, and of that
  // the most room between the lines.
  for (double size : kPrintSizes)
    for (int leading = kMostLeading; leading >= 0; --leading)
      if (Lay(face, size, leading)) {
        ++version_;
        return;
      }
  Lay(face, kPrintSizes[std::size(kPrintSizes) - 1], 0);
  ++version_;
}

bool HelpView::Lay(const char* face, double size, int leading) {
  const Font body{face, size, false}, bold{face, size, true}, title{face, 12 * 0.85, true};
  size_ = size;
  DrawCard(image_, card_.w, card_.h, kBarH, inside_);
  lines_.clear();

  const int lineH = platform::RenderText(body, "Mg").Height + leading;
  const int left = kPadX, right = card_.w - kPadX;
  // Draws a text from (x, y) broken to `room`; the y under it.
  auto put = [&](const std::string& text, int x, int y, int room, const Font& f, Color c) {
    const auto width = [&f](const std::string& t) { return platform::TextWidth(f, t); };
    for (const std::string& l : platform::WrapText(text, room, width)) {
      const platform::TextImage& img = platform::RenderText(f, l);
      Ink(image_, x, y, img, c);
      lines_.push_back({l, x, y, room, img.Width});
      y += lineH;
    }
    return y;
  };
  // The keys' names share a column as wide as the widest.
  int keyW = 0;
  for (const Row& r : kRows)
    if (r.kind == Row::Key)
      keyW = std::max(keyW, platform::TextWidth(bold, r.keyNamed ? Tr(r.text) : r.text));

  int y = kBarH + 6, step = 0;
  for (const Row& r : kRows) {
    switch (r.kind) {
      case Row::Title:
        DrawSnowCap();
        DrawCaption(image_, kPadX, kBarH, title, Tr(r.text), kSnowDepth);
        break;
      case Row::Heading:
        if (y > kBarH + 6) y += 4;
        y = put(Tr(r.text), left, y, right - left, bold, kBrickDark);
        // A snow-shade rule under the heading.
        image_.FillRect(left, y, right - left, 1, kSnowShade);
        y += 3;
        break;
      case Row::Step:
        Badge(image_, left, y + (lineH - kBadge) / 2, step + 1, kStepColour[step % 3], bold);
        ++step;
        y = put(Tr(r.text), left + kBadge + 5, y, right - left - kBadge - 5, body, kInk);
        break;
      case Row::Text: y = put(Tr(r.text), left, y, right - left, body, kInk) + 2; break;
      case Row::Key: {
        // The key's name on a cap of snow, as the buttons' faces have.
        const std::string name = r.keyNamed ? Tr(r.text) : r.text;
        const int w = platform::TextWidth(bold, name) + 2 * kCapPad;
        for (int dy = 0; dy < lineH - 1; ++dy)
          for (int dx = 0; dx < w; ++dx) {
            // A layout that overflows is tried and dropped: never drawn past the card.
            if (!InRounded(dx, dy, w, lineH - 1, 3) || !image_.Contains(left + dx, y + dy)) continue;
            const bool rim = !InRounded(dx - 1, dy - 1, w - 2, lineH - 3, 2);
            image_.Set(left + dx, y + dy, rim ? kSnowDeep : dy >= lineH - 4 ? kSnowShade : kCap);
          }
        put(name, left + kCapPad, y, keyW, bold, kInk);
        const int at = left + keyW + 2 * kCapPad + kKeyGap;
        y = put(Tr(r.meaning), at, y, right - at, body, kInk);
        break;
      }
      case Row::Hint: {
        // Centred at the foot of the card.
        const std::string t = Tr(r.text);
        const int w = platform::TextWidth(body, t);
        textBottom_ = y;
        hintTop_ = card_.h - 8 - lineH;
        put(t, std::max(left, (card_.w - w) / 2), hintTop_, right - left, body, kHintGray);
        break;
      }
    }
  }
  return textBottom_ + 4 <= hintTop_;
}

void HelpView::DrawSnowCap() {
  // Snow lying along the top of the caption bar, in soft heaps, as it lies
  // on the skin's bricks.
  for (int x = 0; x < card_.w; ++x) {
    const double heap = kSnowDepth - 1.5 + 1.0 * std::sin(x * 0.21) + 0.5 * std::sin(x * 0.057 + 1.3);
    const int depth = static_cast<int>(std::lround(heap));
    for (int y = 1; y <= depth; ++y) {
      if (!inside_[static_cast<size_t>(y) * card_.w + x]) continue;
      if (!InRounded(x - 1, y - 1, card_.w - 2, card_.h - 2, kRadius - 1)) continue;  // the outline stays
      image_.Set(x, y, y == depth ? kSnowShade : kSnow);
    }
  }
}

void HelpView::AddPaintState(platform::PaintState& st) const { st.Add(version_); }

void HelpView::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  // The card over the window, and the window around it dimmed.
  const Rect area = platform::Clip(Rect{ox, oy, Width, Height}, frame.Bounds().Intersect(clip));
  for (int fy = area.y; fy < area.y + area.h; ++fy)
    for (int fx = area.x; fx < area.x + area.w; ++fx) {
      const int x = fx - ox - card_.x, y = fy - oy - card_.y;
      if (x >= 0 && y >= 0 && x < card_.w && y < card_.h && inside_[static_cast<size_t>(y) * card_.w + x])
        frame.Set(fx, fy, image_.At(x, y));
      else
        frame.Set(fx, fy, Dimmed(frame.At(fx, fy)));
    }
}

}  // namespace kel::app
