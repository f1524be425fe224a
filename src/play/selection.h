// Board and tray presses: the selection stages, the two-click moves and the
// picture choice. The four selection frames are the selection state: the
// picked cell, the destination cell and the picked slot are read back from
// where the frames stand, so the frames on screen and the rules never differ.
#pragma once

#include <array>
#include <functional>

#include "core/state.h"
#include "platform/forms/controls.h"

namespace kel {

// ShpSel(0) to ShpSel(3), all four non-null.
using Frames = std::array<platform::Shape*, 4>;
using SoundFn = std::function<void(int id)>;

enum : int {
  kRedBoardFrame = 0,
  kBlueBoardFrame = 1,
  kRedTrayFrame = 2,
  kBlueTrayFrame = 3,
};

constexpr int kSoundAccept = 54;  // any left press on the board or the tray
constexpr int kSoundDrop = 56;    // a right click, or a refused drop

constexpr int kParked = -99;
constexpr int kNoPlace = -1;  // what a parked frame marks

constexpr int kCellSize = 64;
constexpr int kSlotPitch = 68;
constexpr int kTrayFrameHeight = 69;
constexpr int kTrayFrameNarrow = 68;
constexpr int kTrayFrameWide = 69;  // only after a board-to-tray move

// Moved to (-99, -99), size kept.
void ParkFrame(platform::Shape& frame);
void ParkFrames(const Frames& f);

// The frame's top-left on the cell's top-left pixel, size kept.
void PutFrameOnCell(platform::Shape& frame, int cell);
// The frame around slot k: left 68k + 1, top 0, the given width, height 69.
void PutFrameOnSlot(platform::Shape& frame, int slot, int width);

// left \ 64 + 4 * (top \ 64) for a frame on the board; kNoPlace otherwise.
int FrameCell(const platform::Shape& frame);
// left \ 64 for a frame in the tray strip; kNoPlace otherwise.
int FrameSlot(const platform::Shape& frame);

inline int RedBoardCell(const Frames& f) { return FrameCell(*f[kRedBoardFrame]); }
inline int BlueBoardCell(const Frames& f) { return FrameCell(*f[kBlueBoardFrame]); }
inline int RedTraySlot(const Frames& f) { return FrameSlot(*f[kRedTrayFrame]); }
inline int BlueTraySlot(const Frames& f) { return FrameSlot(*f[kBlueTrayFrame]); }

// The piece picked: the one under the red frame, on the board while a board
// cell is picked (SelStage 1), else in the tray; kEmpty when there is none.
int PickedPiece(const State& s, const Frames& f);

// Column (or row) of a board press coordinate: nearest whole pixel, halves
// to even, \ 64, kept within 0..3 whatever the platform reports.
int SnapAxis(float v);

// A press on the board at board pixels (x, y) with platform::kLeft, kRight
// or any other button.
void BoardPress(State& s, const Frames& f, int button, float x, float y, const SoundFn& sound);
// The second press of a double click: a left press at (ClickX, ClickY).
void BoardDblClick(State& s, const Frames& f, const SoundFn& sound);

// What a tray press asks of the caller. Choose: a thumbnail was chosen
// (enable Start, SetupScene, animation timer on). Rechoose: the picture was
// chosen again from stage 3 (SetupScene only).
enum class PictureChoice { None, Choose, Rechoose };

PictureChoice TrayPress(State& s, const Frames& f, int k, int button, const SoundFn& sound);
// The second press of a double click: a left press on slot k.
PictureChoice TrayDblClick(State& s, const Frames& f, int k, const SoundFn& sound);

}  // namespace kel
