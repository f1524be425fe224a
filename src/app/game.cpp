/*
 * Builds the window's tree of controls, connects their events to the game's handlers and brings
 * the game up to its first shown window. The constructor creates and wires everything; Main then
 * reads settings and records, measures the screen, and only after that lays out and paints,
 * because font sizes and picture ids depend on the measurements. PaintFace and the record helpers
 * serve the rest of the game as well. A record file that could not be read is remembered in
 * unreadable_, and WriteRecordFile refuses to overwrite it for as long as this object lives.
 */
#include "app/game.h"

#include <cmath>
#include <cstdio>

#include "app/draw.h"
#include "app/message_box.h"
#include "core/records.h"
#include "platform/host/i18n.h"
#include "platform/host/resources.h"
#include "platform/gfx/text.h"
#include "render/scenes.h"

namespace kel::app {

using platform::Rop;

const char kDefaultFace[] = "Open Sans Condensed";
const char kCredit[] = "A winter puzzle by the Kel team";

const char* TextFace() { return platform::CjkTexts() ? kJapaneseFace : platform::kLatinFace; }

// The Ui is held by reference and given callbacks that capture this, so it must outlive the Game.
Game::Game(platform::Ui& u, std::filesystem::path folder)
    : ui(u),
      Folder(std::move(folder)),
      TimTime(u, "TimTime"),
      TimAnimation(u, "TimAnimation"),
      TimNotice(u, "TimNotice") {
  BuildControls();
}

// The Ui still holds a pointer to picform and callbacks into this object; they are taken back
// before the members go.
Game::~Game() {
  ui.SetDragFrame(nullptr);
  ui.OnUnload = nullptr;
  ui.OnKey = nullptr;
  ui.OnMousePress = nullptr;
}

// Works in a fixed order: the controls are created, joined into a tree, given their first looks,
// then wired. AddChild gets plain pointers, and the controls stay owned by the Game's members.
void Game::BuildControls() {
  using namespace platform;
  for (int i = 0; i < 2; ++i) PicSel[i] = std::make_unique<PictureBox>("PicSel(" + std::to_string(i) + ")");
  for (int i = 0; i < 16; ++i)
    PicBox[i] = std::make_unique<PictureBox>("PicBox(" + std::to_string(i) + ")", kLightYellow);
  for (int i = 0; i < 6; ++i)
    PicWork[i] = std::make_unique<PictureBox>("PicWork(" + std::to_string(i) + ")", kBlack);
  // Red and blue alternate: one of each for the two board frames, then the same for the two tray
  // frames.
  const Color frameColors[4] = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 0, 255)};
  for (int i = 0; i < 4; ++i)
    ShpSel[i] = std::make_unique<Shape>("ShpSel(" + std::to_string(i) + ")", frameColors[i]);
  for (int i = 0; i < 6; ++i) Lblbutton[i] = std::make_unique<Label>("Lblbutton(" + std::to_string(i) + ")");
  for (int i = 0; i < 2; ++i) LblTime[i] = std::make_unique<Label>("LblTime(" + std::to_string(i) + ")");

  // Stacking, back to front: the skin, the board, the tray, the scroll bar,
  // then the overlay. The hidden work surfaces never show.
  PictureBox& win = ui.Window();
  win.AddChild(&picform);
  win.AddChild(&PicMain);
  win.AddChild(PicSel[0].get());
  win.AddChild(&Hsr01);
  for (int i = 1; i < 6; ++i) win.AddChild(PicWork[i].get());
  win.AddChild(&PicButton1);
  win.AddChild(PicWork[0].get());
  // The grey label goes in before the white one, so it lies behind it as the shadow of the time.
  picform.AddChild(LblTime[1].get());
  picform.AddChild(LblTime[0].get());
  for (auto& l : Lblbutton) picform.AddChild(l.get());
  PicMain.AddChild(ShpSel[0].get());
  PicMain.AddChild(ShpSel[1].get());
  PicSel[0]->AddChild(PicSel[1].get());
  // Tray frames lie under the slots, so only their margins show.
  PicSel[1]->AddChild(ShpSel[2].get());
  PicSel[1]->AddChild(ShpSel[3].get());
  for (auto& b : PicBox) PicSel[1]->AddChild(b.get());

  // Initial looks and states.
  picform.AutoSize = true;
  picform.Resize(platform::Ui::kWidth, platform::Ui::kHeight);
  PicButton1.AutoSize = true;
  PicButton1.Visible = false;
  for (int i = 0; i < 6; ++i) PicWork[i]->Visible = false;
  Work(0).Image.ForeColor = kWhite;
  Work(0).Image.TextFont = Font{kJapaneseFace, 12, false};
  Work(1).Resize(64, 64);
  Work(2).Resize(64, 64);
  Work(3).Image.ForeColor = Rgb(0, 255, 0);
  Work(3).Image.TextFont = Font{kDefaultFace, 8.25, false};
  Work(4).AutoSize = true;
  Work(5).AutoSize = true;
  // The board stays off until ApplyControls reaches a stage that turns it on, such as Playing or
  // Dealt.
  PicMain.Enabled = false;
  PicMain.Image.DrawWidth = 5;
  PicMain.Image.TextFont = Font{kJapaneseFace, 12, false};
  PicSel[1]->SetBackColor(kWhite);
  for (auto& b : PicBox) {
    b->Enabled = false;
    b->Image.ForeColor = kWhite;
    b->Image.TextFont = Font{kDefaultFace, 8.25, false};
  }
  // Start, Pause and both mirrors begin disabled. End stays usable from the first moment, and Main
  // decides about Load once the save record is read.
  Lblbutton[0]->Enabled = false;
  Lblbutton[3]->Enabled = false;
  Lblbutton[4]->Enabled = false;
  Lblbutton[5]->Enabled = false;
  LblTime[0]->ForeColor = kWhite;
  LblTime[0]->Border = true;
  LblTime[1]->ForeColor = Rgb(128, 128, 128);
  Hsr01.Model = platform::ScrollModel{0, kScrollMax, 0, kScrollSmallChange, kScrollLargeChange};
  // ClockTick acts on a change of the wall second, so this interval sets how soon a change is
  // noticed, not how fast the clock runs.
  TimTime.SetInterval(100);
  TimAnimation.SetInterval(1);

  // Events.
  TimTime.Tick = [this] { ClockTick(); };
  TimAnimation.Tick = [this] { AnimationTick(); };
  for (int i = 0; i < 6; ++i) {
    // A hot spot acts on the release of the button that pressed it, once,
    // and only while it is still enabled; the other presses and releases of
    // a chord are not its own. A release it refuses puts the face back up.
    Lblbutton[i]->MouseDown = [this, i](int b, int, float, float) {
      if (b == ui.CaptureButton()) ButtonDown(i);
    };
    Lblbutton[i]->MouseUp = [this, i](int b, int, float, float) {
      if (b != ui.CaptureButton()) return;
      if (Lblbutton[i]->EffectivelyEnabled()) {
        ButtonUp(i);
      } else {
        PaintFace(i, false);
      }
    };
  }
  PicMain.MouseDown = [this](int b, int, float x, float y) { BoardDown(b, x, y); };
  PicMain.DblClick = [this] { BoardDblClick(); };
  for (int k = 0; k < 16; ++k) {
    PicBox[k]->MouseDown = [this, k](int b, int, float, float) { TrayDown(k, b); };
    PicBox[k]->DblClick = [this, k] { TrayDblClick(k); };
  }
  Work(0).MouseMove = [this](int, int, float, float y) { OverlayMove(y); };
  Work(0).MouseUp = [this](int, int, float, float y) { OverlayUp(y); };
  picform.MouseDown = [this](int, int, float x, float y) { SkinDown(x, y); };
  picform.MouseMove = [this](int b, int, float x, float y) { SkinMove(b, x, y); };
  ui.SetDragFrame(&picform);
  auto scroll = [this] {
    // The strip slides under the fixed view PicSel(0): a scroll value of 100 puts its left edge at
    // -100.
    PicSel[1]->Left = -Hsr01.Value();
    ui.Refresh();
  };
  Hsr01.Change = scroll;
  Hsr01.Scroll = scroll;
  ui.OnUnload = [this] { Unload(); };
  BuildKeyboard();
  BuildAids();
  ui.UseMessageBox(std::make_unique<MessageBoxView>(platform::Font{TextFace(), 12, false}));
}

int Game::FontSize(double n) const {
  // Font sizes follow the screen's twips per pixel: Int(tx / 15 * n).
  return static_cast<int>(std::floor(twipsX_ / 15.0 * n));
}

void Game::Main() {
  ReadSettings();
  // Before the screen is measured: the game's screen is one of its pixels.
  ShowChosenScale();
  // Records.
  ReadRecordFile("save.dat", 0);
  ReadRecordFile("score.dat", 1);

  // The ball chase's constants come from the generator's first two draws.
  double r1 = ui.Rng().Next();
  double r2 = ui.Rng().Next();
  // With r1 = 0.5 the turn is 6 + 3 = 9 degrees, about 0.157 radians; r2 = 0.5 gives a step of 4 +
  // 2 = 6.
  s.TurnRate = static_cast<float>((6 + std::floor(r1 * 6)) * 3.14159265358979 / 180);
  s.ChaseStep = static_cast<float>(4 + std::floor(r2 * 4));
  s.FullTurn = 6.28318530717958;

  // The asset set: an 8-bit single-plane display takes the 256-colour set.
  platform::ScreenInfo scr = ui.GetBackend().Screen();
  // One plane of 8 bits gives 1 << 8 = 256 colours. The limits keep the shift count well inside 64
  // bits, and a negative plane count becomes 0; a depth out of range counts as 0 colours and takes
  // the ordinary set.
  uint64_t colours = scr.bitsPixel >= 0 && scr.bitsPixel < 40
                         ? static_cast<uint64_t>(std::max(0, scr.planes)) << scr.bitsPixel
                         : 0;
  // Added to each picture id loaded here, so it must be set before the skin or a button face: the
  // skin is resource 2 or 32.
  s.AssetBase = colours == 256 ? 30 : 0;
  // A screen that reports no usable value counts as 15, which also keeps the divisions below from
  // dividing by zero.
  twipsX_ = scr.twipsX > 0 ? scr.twipsX : 15;
  twipsY_ = scr.twipsY > 0 ? scr.twipsY : 15;
  platform::SetTextTwipsPerPixel(twipsX_);

  // Skin.
  picform.SetPicture(platform::DecodeBitmapResource(s.AssetBase + 2));
  // Without a skin picture the frame still gets the window's full size.
  if (picform.Image.Empty()) picform.Resize(platform::Ui::kWidth, platform::Ui::kHeight);

  if (s.SaveRec.Version == 0) Lblbutton[2]->Enabled = false;

  // Centred on the screen, computed in twips as the window is placed.
  int64_t left = (static_cast<int64_t>(scr.width) * twipsX_ - 380LL * twipsX_) / 2;
  int64_t top = (static_cast<int64_t>(scr.height) * twipsY_ - 390LL * twipsY_) / 2;
  ui.PlaceWindow(static_cast<int>(left / twipsX_), static_cast<int>(top / twipsY_));

  Layout();

  for (int i : {0, 2, 1, 3, 4, 5}) PaintFace(i, false);
  ui.Refresh();

  PrepareSelection(0);
  // Shown last, when the layout, the faces and the tray are ready.
  ui.ShowWindow();
}

// Gives each control its place and clears the pictures. It runs after twipsX_ is known, because
// the clock labels take their font size from it.
void Game::Layout() {
  picform.Move(0, 0, 380, 390);
  PicMain.Resize(kBoard.w, kBoard.h);
  PicMain.Move(kBoard.x, kBoard.y);
  PicMain.Cls();
  PicSel[0]->Resize(kTrayView.w, kTrayView.h);
  PicSel[0]->Move(kTrayView.x, kTrayView.y);
  PicSel[0]->Cls();
  PicSel[1]->Resize(kStripWidth, kStripHeight);
  PicSel[1]->Move(0, 0);
  PicSel[1]->Cls();
  Hsr01.Move(kScrollBar.x, kScrollBar.y, kScrollBar.w, kScrollBar.h);
  Hsr01.Model.Max = kScrollMax;
  for (int i = 0; i < 16; ++i) {
    const Rect r = SlotInStrip(i);
    Box(i).Resize(r.w, r.h);
    Box(i).Move(r.x, r.y);
    Box(i).Cls();
    Box(i).Visible = true;
  }
  for (int i = 0; i < 6; ++i) {
    const Rect& r = kButtons[i].hotSpot;
    Lblbutton[i]->Move(r.x, r.y, r.w, r.h);
  }
  const int frameSize[4] = {64, 64, 66, 66};
  // At -99 even the 66-pixel frames end at -33, wholly outside their parents, so no frame shows
  // before something is picked.
  for (int i = 0; i < 4; ++i) ShpSel[i]->Move(-99, -99, frameSize[i], frameSize[i]);
  for (auto& l : LblTime)
    l->TextFont = platform::Font{kJapaneseFace, static_cast<double>(FontSize(14)), true};
  for (int i = 0; i < 2; ++i) LblTime[i]->Move(kClock[i].x, kClock[i].y, kClock[i].w, kClock[i].h);
  Work(0).Resize(256, 256);
  Work(0).Move(0, 0);
  Work(0).Cls();
  Work(3).Resize(256, 256);
  Work(3).Move(0, 0);
  Work(3).Cls();
  Work(1).Cls();
  Work(2).Cls();
}

// PicButton1 is a hidden holder shared by all six buttons. The face is drawn from it into the
// skin's own image, so painting the other face over it is what undoes a press.
void Game::PaintFace(int index, bool down) {
  const Button& b = kButtons[index];
  PicButton1.SetPicture(platform::LoadBitmapResource(s.AssetBase + (down ? b.downId : b.upId)));
  const platform::Surface& src = PicButton1.Image;
  const Rect& f = b.face;
  if (b.masked) {
    render::DrawMasked(picform.Image, f.x, f.y, f.w, f.h, src);
  } else {
    platform::BitBlt(picform.Image, f.x, f.y, f.w, f.h, src, 0, 0, Rop::Copy);
  }
  ui.Refresh();
}

// Keeps the first failure's reason and prints it once. A later read may succeed and return true,
// but the kept reason still blocks writing, so a file once found unreadable is not replaced.
bool Game::ReadRecordFile(const char* name, int which) {
  const RecordIo io = ReadRecord(Folder, name, which, s);
  if (io.ok) return true;
  std::string& held = unreadable_[which == 0 ? 0 : 1];
  if (held.empty()) {
    held = io.reason;
    std::fprintf(stderr, "kel: %s; it is left as it is and not written while the game runs\n",
                 io.reason.c_str());
  }
  return false;
}

void Game::ReadSettings() {
  if (!settings.Loaded()) {
    const FileIo io = settings.Load();
    // A failed load is reported and the game goes on with the values the settings object holds.
    if (!io.ok) std::fprintf(stderr, "kel: %s\n", io.reason.c_str());
  }
  ui.SetSoundOn(settings.Values().Sound);
}

// Returns false both when the file is held back and when writing fails; ShowClear turns either
// into the message about unsaved times.
bool Game::WriteRecordFile(const char* name, int which) {
  const std::string& held = unreadable_[which == 0 ? 0 : 1];
  if (!held.empty()) {
    std::fprintf(stderr, "kel: not writing %s: it could not be read (%s)\n", name, held.c_str());
    return false;
  }
  const RecordIo io = WriteRecord(Folder, name, which, s);
  if (!io.ok) std::fprintf(stderr, "kel: %s\n", io.reason.c_str());
  return io.ok;
}

int16_t Game::SavedVersion() const {
  // The major version's digits, then the minor's: 0 and 91 give 91.
  return static_cast<int16_t>(std::stoi(std::to_string(kVersionMajor) + std::to_string(kVersionMinor)));
}

}  // namespace kel::app
