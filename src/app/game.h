// The one window, Frmmain, with its controls under their own names, and the
// game's routines and event handlers. Rules live below (core, store, play,
// render); this layer wires them to the controls and the timers.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/layout.h"
#include "app/notice.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/host/backend.h"
#include "platform/forms/controls.h"
#include "platform/forms/focus_frame.h"
#include "platform/forms/scrollbar.h"
#include "platform/gfx/text.h"
#include "platform/forms/timer.h"
#include "platform/forms/ui.h"
#include "play/focus.h"
#include "play/selection.h"
#include "render/compose.h"

namespace kel::app {

// The states the controls are put in as the game goes from one stage to the
// next (the table is in control_states.cpp).
enum class Controls {
  Picked,   // a picture picked: Start, and its scene animates
  Playing,  // back from the End menu, a save continued
  Dealt,    // dealt, or back to play from the Load menu: Start as it was
  Paused,
  Resumed,         // out of the pause
  Menu,            // the End or Load menu over the board
  Choosing,        // back to picture choice, Load offered when saved
  ChoosingNoLoad,  // back to picture choice after a damaged save
  Stopped,         // the picture complete: nothing answers
  Closed,          // the closing played: End and Load again
};

// What a SaveLoad did: a save was written or not, a load found a game or
// a damaged file.
enum class SaveLoadResult { Saved, NotSaved, Loaded, Damaged };

// The face the version line and the clock are printed in, and the menus and
// messages in Japanese and Chinese.
using platform::kJapaneseFace;
// The face of the menus, the messages and the help: the Japanese face, or
// for a translation into a language written in an alphabet, one that has
// its punctuation.
const char* TextFace();
// The window's default face (tray slots and the clear screen).
extern const char kDefaultFace[];
// The one-line credit under the version.
extern const char kCredit[];
// The size of the title screen's texts, in points at 15 twips per pixel;
// they are printed in the Japanese face.
constexpr double kTitlePoints = 9;

// The step a key takes the window's size by with Ctrl (+1 larger, -1
// smaller, 0 the screen's own); nothing for any other key.
std::optional<int> ZoomStep(int key);

class Game {
 public:
  Game(platform::Ui& ui, std::filesystem::path folder);
  ~Game();

  // The program's entry: records, constants, layout, title screen, show.
  void Main();

  platform::Ui& ui;
  std::filesystem::path Folder;  // where save.dat and score.dat live
  State s;
  // The player's settings. Main reads them unless they were read already;
  // with no folder they hold for this run only.
  kel::SettingsFile settings;
  // The window's scale the command line asked for, this run only (0: the
  // screen's own); -1 when it asked for none and the settings' holds.
  int CommandScale = -1;

  // Controls.
  platform::PictureBox picform{"picform", platform::kWhite};
  platform::PictureBox PicMain{"PicMain", platform::kWindowColor};
  std::array<std::unique_ptr<platform::PictureBox>, 2> PicSel;
  std::array<std::unique_ptr<platform::PictureBox>, 16> PicBox;
  std::array<std::unique_ptr<platform::PictureBox>, 6> PicWork;
  platform::PictureBox PicButton1{"PicButton(1)", platform::kWhite};
  std::array<std::unique_ptr<platform::Shape>, 4> ShpSel;
  std::array<std::unique_ptr<platform::Label>, 6> Lblbutton;
  std::array<std::unique_ptr<platform::Label>, 2> LblTime;
  platform::HScrollBar Hsr01{"Hsr01"};
  platform::Timer TimTime;
  platform::Timer TimAnimation;
  // The keyboard focus frames: over the board and the buttons, and in the
  // tray's strip (so it scrolls and is cut with the slots).
  platform::FocusFrame FocusFrame{"FocusFrame"};
  platform::FocusFrame TrayFocusFrame{"TrayFocusFrame"};
  // What a player may call up at any time (player_aids.cpp): the help over
  // the window, the whole picture over the board while I is held, and a
  // short notice over the board (the sound switched off or on) that
  // TimNotice takes away again.
  HelpView Help;
  platform::SurfaceView Goal{"Goal"};
  NoticeView Notice;
  platform::Timer TimNotice;

  // Lets a tick redraw only what the animation changed.
  render::ComposeMemo composeMemo;

  platform::PictureBox& Work(int i) { return *PicWork[i]; }
  platform::PictureBox& Box(int i) { return *PicBox[i]; }

  // Routines.
  void PrepareSelection(int arg);
  void SetupScene();
  void ComposeTiles();
  void ShowClear();
  void StopPlay();
  void PlayClosing();
  // kind 1 saves (Saved or NotSaved), 0 loads (Loaded or Damaged).
  SaveLoadResult SaveLoad(uint8_t kind);

  // Event handlers.
  void AnimationTick();
  void ClockTick();
  void ButtonDown(int index);
  void ButtonUp(int index);
  void BoardDown(int button, float x, float y);
  void BoardDblClick();
  void TrayDown(int slot, int button);
  void TrayDblClick(int slot);
  void OverlayMove(float y);
  void OverlayUp(float y);
  void SkinDown(float x, float y);
  void SkinMove(int buttons, float x, float y);
  void Unload();
  // Keys and the wheel (keyboard.cpp).
  void KeyDown(const platform::InputEvent& ev);
  void TrayWheel(int notches);
  // The window's size (window_size.cpp): one step larger (+1), smaller
  // (-1) or back to the screen's own (0), remembered.
  void StepScale(int step);
  const kel::Focus& KeyFocus() const { return focus_; }
  // Whether the focus frame is drawn: the keys are in use, no menu is up
  // and something answers where it is.
  bool FocusShown() const { return FocusFrame.Visible || TrayFocusFrame.Visible; }
  int MenuRow() const { return menuRow_; }
  // The help, the look at the goal and the sound (player_aids.cpp).
  void OpenHelp();
  void CloseHelp();
  // Shows the goal over the board, only while a game is played; false hides it.
  void ShowGoal(bool show);
  void ToggleSound();
  // Writes the settings (v: the values held, one changed, so each change
  // keeps the others') and shows `lines` as a notice, with a line more when
  // the file could not be written: the choice then holds for this run only.
  void SaveSettings(const kel::Settings& v, std::vector<std::string> lines, NoticeView::Icon icon);

 private:
  void BuildControls();
  void BuildKeyboard();
  void BuildAids();
  // The keys the help, the goal and the sound answer to; true when taken.
  bool AidKey(const platform::InputEvent& ev);
  void MenuKey(const platform::InputEvent& ev);
  void PressAtFocus(int button);
  void PressHotSpot(int index);
  void PlaceFocus();
  bool MenuOpen() const;
  void Layout();
  void PaintFace(int index, bool down);
  void Deal();
  void OnPictureChoice(kel::PictureChoice c);
  kel::Frames Frames();
  void Mirror(int index);
  void TogglePause();
  void OpenEndMenu();
  void OpenLoadMenu();
  void OpenMenu(int button, const char* const* items, int count, uint8_t mode);
  void PrintMenu(int highlighted);
  void BackToChoice();
  void ReturnToChoice(bool offerLoad);
  void BackToGame();
  // True when the game was saved; when not, the record is as it was.
  bool SaveForQuit();
  void ContinueSaved();
  void LoadMenuBack();
  // Sets the hot spots, the board, the picture strip and the two timers as
  // the table says for `c`.
  void ApplyControls(Controls c);
  // Back to play from a menu: the overlay gone, the board cleared.
  void ResumePlay(Controls c);
  int FontSize(double n) const;
  void PlaySound(int id) { ui.PlaySound(id); }
  // The record routines with the game's rules around them: a record that
  // could not be read is not written for the rest of the run, and every
  // failure names its reason on stderr. True when it went well.
  bool ReadRecordFile(const char* name, int which);
  void ReadSettings();
  // Shows the window at the command line's scale, else the settings'.
  void ShowChosenScale();
  bool WriteRecordFile(const char* name, int which);
  int16_t SavedVersion() const;

  kel::Focus focus_;
  bool focusShown_ = false;  // from the first key to the next mouse press
  int menuRow_ = -1;         // the menu row the keys or the pointer lit, or -1

  int twipsX_ = 15;
  int twipsY_ = 15;
  // Why save.dat (0) or score.dat (1) could not be read; empty when it could.
  std::array<std::string, 2> unreadable_;
  bool quitSaved_ = false;         // "save and quit" has written save.dat
  bool bestTimesUnsaved_ = false;  // the last clear's best times are not on disk
};

}  // namespace kel::app
