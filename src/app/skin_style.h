// The skin's look for what the game draws over the window (the message box,
// the help, the short notices): its brick and snow colours, a rounded card
// with a brick caption bar, and captions rimmed as on the button faces.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::app::skin {

using platform::Color;
using platform::Rgb;

constexpr Color kOutline = Rgb(0x5A, 0x3A, 0x1E);
constexpr Color kBrick = Rgb(0xC8, 0xA0, 0x70);
constexpr Color kBrickLight = Rgb(0xE0, 0xBE, 0x8C);
constexpr Color kBrickDark = Rgb(0x8C, 0x6A, 0x44);
constexpr Color kSnow = Rgb(0xFF, 0xFF, 0xFF);
constexpr Color kSnowShade = Rgb(0xD8, 0xE4, 0xF0);
constexpr Color kSnowDeep = Rgb(0xA8, 0xB8, 0xCC);
constexpr Color kInk = Rgb(0x2A, 0x1A, 0x10);

constexpr int kRadius = 6;

// Whether (x, y) lies in a w x h rectangle with corners rounded by r.
bool InRounded(int x, int y, int w, int h, int r);

// A w x h card into `image`: rounded and outlined, snow with a shaded foot,
// and a brick caption bar barH high on top (none when 0). `inside` gets 1
// where the card covers its rectangle.
void DrawCard(platform::Surface& image, int w, int h, int barH, std::vector<uint8_t>& inside);

// The text in `c` with its top-left at (x, y), blended over what is there.
void Ink(platform::Surface& s, int x, int y, const platform::TextImage& img, Color c);

// A caption in the bar of a card: white with a dark rim, from x, centred
// in the bar's height below `top`.
void DrawCaption(platform::Surface& image, int x, int barH, const platform::Font& bold,
                 const std::string& text, int top = 0);

// Half as bright: what lies under a card's shadow or around a card that
// holds the window.
constexpr Color Dimmed(Color c) { return (c >> 1) & 0x7F7F7F; }

}  // namespace kel::app::skin
