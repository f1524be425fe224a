#include "play/selection.h"

#include <algorithm>
#include <cmath>

#include "core/round.h"
#include "platform/host/backend.h"

namespace kel {
namespace {

constexpr int kBoardSide = 4 * kCellSize;
constexpr int kSlots = 16;
constexpr int kThumbnails = 3;  // slots 0 to 2 show the pictures while choosing

// Only 0..15 names a tile. A damaged table could hold other values than 99;
// they count as empty so that nothing is ever indexed with them.
bool Holds(uint8_t v) { return v < 16; }

void Play(const SoundFn& sound, int id) {
  if (sound) sound(id);
}

platform::Shape& Red(const Frames& f) { return *f[kRedBoardFrame]; }
platform::Shape& Blue(const Frames& f) { return *f[kBlueBoardFrame]; }
platform::Shape& RedTray(const Frames& f) { return *f[kRedTrayFrame]; }
platform::Shape& BlueTray(const Frames& f) { return *f[kBlueTrayFrame]; }

// Stage 2, press on the blue-framed cell c: p moves to c, swapping with
// whatever lay there. p stays picked on c.
void BoardMove(State& s, const Frames& f, int c) {
  const uint8_t p = s.SelPiece;
  const int from = RedBoardCell(f);
  if (!Holds(p) || from == kNoPlace) return;
  const uint8_t q = s.Pieces[c].CellPiece;
  s.Pieces[p].PosX = static_cast<int16_t>(s.ClickX);
  s.Pieces[p].PosY = static_cast<int16_t>(s.ClickY);
  s.Pieces[from].CellPiece = kEmpty;
  s.Pieces[c].CellPiece = p;
  if (Holds(q)) {
    s.Pieces[q].PosX = static_cast<int16_t>(Red(f).Left);
    s.Pieces[q].PosY = static_cast<int16_t>(Red(f).Top);
    s.Pieces[from].CellPiece = q;
  }
  ParkFrame(Blue(f));
  PutFrameOnCell(Red(f), c);
  s.SelStage = 1;
}

// Stage 4, press on the blue-framed cell c: the tray tile goes onto c; the
// tile it displaces takes exactly the slot it left, so the count of empty
// slots never changes. The blue tray frame stays where it is.
void TrayToBoard(State& s, const Frames& f, int c) {
  const uint8_t p = s.SelPiece;
  const int t = RedTraySlot(f);
  if (!Holds(p) || t == kNoPlace) return;
  const uint8_t q = s.Pieces[c].CellPiece;
  s.Pieces[p].PosX = static_cast<int16_t>(s.ClickX);
  s.Pieces[p].PosY = static_cast<int16_t>(s.ClickY);
  s.Pieces[c].CellPiece = p;
  s.Pieces[p].OnBoard = 1;
  if (Holds(q)) {
    s.Pieces[q].Slot = static_cast<uint8_t>(t);
    s.Pieces[t].SlotPiece = q;
    s.Pieces[q].OnBoard = 0;
  } else {
    s.Pieces[t].SlotPiece = kEmpty;
  }
  ParkFrame(Blue(f));
  ParkFrame(RedTray(f));
  PutFrameOnCell(Red(f), c);
  s.SelStage = 1;
}

void LeftOnCell(State& s, const Frames& f, int c) {
  switch (s.SelStage) {
    case 0:
      if (Holds(s.Pieces[c].CellPiece)) {
        PutFrameOnCell(Red(f), c);
        s.SelPiece = s.Pieces[c].CellPiece;
        s.SelStage = 1;
      }
      break;
    case 1:
    case 3:  // in stage 3 the red board frame is parked and marks nothing
      if (c != RedBoardCell(f)) {
        PutFrameOnCell(Blue(f), c);
        ++s.SelStage;
      }
      break;
    case 2:
      if (c == BlueBoardCell(f)) {
        BoardMove(s, f, c);
      } else if (c != RedBoardCell(f)) {
        PutFrameOnCell(Blue(f), c);
      }
      break;
    case 4:
      if (c == BlueBoardCell(f)) {
        TrayToBoard(s, f, c);
      } else {
        PutFrameOnCell(Blue(f), c);
      }
      break;
    default:  // stage 5 ends in the tray or with a right click
      break;
  }
}

// Stage 5, press on the blue-framed empty slot k: the picked board tile goes
// into it and stays picked there.
void BoardToTray(State& s, const Frames& f, int k) {
  const uint8_t p = s.SelPiece;
  const int from = RedBoardCell(f);
  if (!Holds(p) || from == kNoPlace) return;
  s.Pieces[from].CellPiece = kEmpty;
  s.Pieces[k].SlotPiece = p;
  s.Pieces[p].Slot = static_cast<uint8_t>(k);
  s.Pieces[p].OnBoard = 0;
  ParkFrame(Red(f));
  ParkFrame(BlueTray(f));
  PutFrameOnSlot(RedTray(f), k, kTrayFrameWide);
  s.SelStage = 3;
}

// Picture choice on a thumbnail. Slots past the thumbnails never choose: a
// picture number above 3 would index past the scenes and the best times.
PictureChoice ChoosePicture(State& s, const Frames& f, int k, PictureChoice kind) {
  if (s.Mode != kModeChoose || k >= kThumbnails) return PictureChoice::None;
  PutFrameOnSlot(RedTray(f), k, kTrayFrameNarrow);
  s.SaveRec.Picture = static_cast<uint8_t>(k + 1);
  return kind;
}

}  // namespace

void ParkFrame(platform::Shape& frame) { frame.Move(kParked, kParked); }

void ParkFrames(const Frames& f) {
  for (platform::Shape* frame : f) ParkFrame(*frame);
}

void PutFrameOnCell(platform::Shape& frame, int cell) {
  frame.Move(kCellSize * (cell % 4), kCellSize * (cell / 4));
}

void PutFrameOnSlot(platform::Shape& frame, int slot, int width) {
  frame.Move(kSlotPitch * slot + 1, 0, width, kTrayFrameHeight);
}

int FrameCell(const platform::Shape& frame) {
  if (frame.Left < 0 || frame.Top < 0 || frame.Left >= kBoardSide || frame.Top >= kBoardSide) return kNoPlace;
  return frame.Left / kCellSize + 4 * (frame.Top / kCellSize);
}

int FrameSlot(const platform::Shape& frame) {
  if (frame.Left < 0 || frame.Top < 0) return kNoPlace;
  const int slot = frame.Left / kCellSize;
  return slot < kSlots ? slot : kNoPlace;
}

int PickedPiece(const State& s, const Frames& f) {
  if (s.SelStage == 1) {
    const int cell = RedBoardCell(f);
    return cell == kNoPlace ? kEmpty : s.Pieces[cell].CellPiece;
  }
  const int slot = RedTraySlot(f);
  return slot == kNoPlace ? kEmpty : s.Pieces[slot].SlotPiece;
}

int SnapAxis(float v) {
  if (std::isnan(v)) return 0;
  // Anything this far out is off the board anyway; the clamp keeps the
  // conversion to int defined.
  const double near = RoundHalfEven(std::clamp(static_cast<double>(v), -4096.0, 4096.0));
  const int index = static_cast<int>(near) / kCellSize;  // truncates toward zero
  return std::clamp(index, 0, 3);
}

void BoardPress(State& s, const Frames& f, int button, float x, float y, const SoundFn& sound) {
  if (button == platform::kLeft) {
    Play(sound, kSoundAccept);
  } else if (button == platform::kRight) {
    Play(sound, kSoundDrop);
  }

  // The snapped corner is what a move writes into PosX/PosY, so it must be a
  // real cell even for a press reported on the board's outer edge.
  s.ClickCol = static_cast<uint8_t>(SnapAxis(x));
  s.ClickRow = static_cast<uint8_t>(SnapAxis(y));
  s.ClickX = static_cast<float>(kCellSize * s.ClickCol);
  s.ClickY = static_cast<float>(kCellSize * s.ClickRow);
  const int c = s.ClickCol + 4 * s.ClickRow;

  if (button == platform::kRight) {
    ParkFrames(f);
    s.SelStage = 0;
  } else if (button == platform::kLeft) {
    LeftOnCell(s, f, c);
  }
  s.BoardFresh = kFalse;
}

void BoardDblClick(State& s, const Frames& f, const SoundFn& sound) {
  BoardPress(s, f, platform::kLeft, s.ClickX, s.ClickY, sound);
}

PictureChoice TrayPress(State& s, const Frames& f, int k, int button, const SoundFn& sound) {
  if (k < 0 || k >= kSlots) return PictureChoice::None;

  if (button != platform::kLeft) {
    // The chosen picture and the enabled Start survive this.
    Play(sound, kSoundDrop);
    ParkFrames(f);
    s.SelStage = 0;
    return PictureChoice::None;
  }

  const uint8_t inSlot = s.Pieces[k].SlotPiece;
  const bool occupied = Holds(inSlot);
  switch (s.SelStage) {
    case 0:
      Play(sound, kSoundAccept);
      if (occupied) {
        s.SelPiece = inSlot;
        PutFrameOnSlot(RedTray(f), k, kTrayFrameNarrow);
        s.SelStage = 3;
      }
      return ChoosePicture(s, f, k, PictureChoice::Choose);
    case 1:
      Play(sound, kSoundAccept);
      if (occupied) {
        ParkFrame(Red(f));
        ParkFrame(BlueTray(f));
        PutFrameOnSlot(RedTray(f), k, kTrayFrameNarrow);
        s.SelPiece = inSlot;
        s.SelStage = 3;
      } else {
        PutFrameOnSlot(BlueTray(f), k, kTrayFrameNarrow);
        s.SelStage = 5;
      }
      return PictureChoice::None;
    case 2:  // a board destination is marked; the tray stays silent
      return PictureChoice::None;
    case 3:
      Play(sound, kSoundAccept);
      if (occupied && k != RedTraySlot(f)) {
        PutFrameOnSlot(RedTray(f), k, kTrayFrameNarrow);
        s.SelPiece = inSlot;
        return ChoosePicture(s, f, k, PictureChoice::Rechoose);
      }
      return PictureChoice::None;
    case 4:
      Play(sound, kSoundAccept);
      if (!occupied) PutFrameOnSlot(BlueTray(f), k, kTrayFrameNarrow);
      return PictureChoice::None;
    case 5:
      // The blue tray frame only ever lands on empty slots; the emptiness
      // test keeps a tile from being dropped onto another in any case.
      if (occupied) {
        Play(sound, kSoundDrop);
      } else if (k == BlueTraySlot(f)) {
        Play(sound, kSoundAccept);
        BoardToTray(s, f, k);
      } else {
        Play(sound, kSoundAccept);
        PutFrameOnSlot(BlueTray(f), k, kTrayFrameWide);
      }
      return PictureChoice::None;
    default: return PictureChoice::None;
  }
}

PictureChoice TrayDblClick(State& s, const Frames& f, int k, const SoundFn& sound) {
  return TrayPress(s, f, k, platform::kLeft, sound);
}

}  // namespace kel
