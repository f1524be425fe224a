// The game's shared state, under the game's own names. Every field starts at
// zero; the routines that own a field say when it changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kel {

// Flags of the program are 16-bit 0 / -1.
using Flag = int16_t;
constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

// 99 marks an empty board cell or tray slot.
constexpr uint8_t kEmpty = 99;

struct PieceRec {
  int16_t PosX = 0;
  int16_t PosY = 0;
  uint8_t Mirror = 0;
  uint8_t Slot = 0;
  uint8_t OnBoard = 0;
  uint8_t CellPiece = 0;
  uint8_t SlotPiece = 0;
  bool operator==(const PieceRec&) const = default;
};

struct SaveRecord {
  int16_t Version = 0;
  uint8_t Hours = 0;
  uint8_t Minutes = 0;
  uint8_t Seconds = 0;
  uint8_t Picture = 0;
  std::string State;
  bool operator==(const SaveRecord&) const = default;
};

struct ScoreRecord {
  uint8_t Cleared = 0;
  std::array<std::string, 15> BestTimes;
  bool operator==(const ScoreRecord&) const = default;
};

struct Point16 {
  int16_t X = 0;
  int16_t Y = 0;
};

// Game modes.
enum : uint8_t {
  kModeChoose = 0,
  kModePlay = 1,
  kModeLoadMenuChoose = 6,
  kModeLoadMenuPlay = 7,
  kModeQuitSave = 8,
  kModeEndMenu = 9,
};

struct State {
  uint8_t Mode = 0;
  float ClickX = 0;
  float ClickY = 0;
  int16_t AssetBase = 0;
  uint8_t LastSecond = 0;
  Flag Paused = kFalse;
  uint8_t SelStage = 0;
  uint8_t SelPiece = 0;
  uint8_t ClickCol = 0;
  uint8_t ClickRow = 0;
  Flag BoardFresh = kFalse;
  std::array<int16_t, 3> TargetX{};
  std::array<int16_t, 3> TargetY{};
  std::array<int16_t, 3> StepX{};
  std::array<int16_t, 3> StepY{};
  float TurnRate = 0;
  float ChaseStep = 0;
  std::array<int16_t, 3> SceneCount{};
  std::array<float, 6> Heading{};  // rows 3 to 5 are the chasers'
  double FullTurn = 0;
  std::array<Point16, 6> SpritePos{};
  std::array<PieceRec, 16> Pieces{};
  SaveRecord SaveRec;
  ScoreRecord ScoreRec;
};

// The program's version, shown on the title and stored as Version 91.
constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 91;

}  // namespace kel
