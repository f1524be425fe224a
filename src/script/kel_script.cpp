#include "script/kel_script.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/message_box.h"
#include "platform/gfx/enlarge.h"
#include "platform/headless/headless_backend.h"
#include "platform/host/i18n.h"
#include "platform/desktop/program.h"
#include "platform/forms/ui.h"

namespace kel::script {

namespace {

using Json = nlohmann::ordered_json;

// The game's bytes as JSON text: valid UTF-8 as it is, any other byte as the
// character of the same number, so a damaged file never breaks the driver.
std::string Text(const std::string& bytes) {
  std::string out;
  size_t i = 0, n = bytes.size();
  auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t len = c < 0x80                   ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
    bool ok = len > 0;
    for (size_t k = 1; ok && k < len; ++k) ok = cont(i + k);
    if (ok && len == 3) {
      unsigned char c1 = static_cast<unsigned char>(bytes[i + 1]);
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (ok && len == 4) {
      unsigned char c1 = static_cast<unsigned char>(bytes[i + 1]);
      ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(bytes, i, len);
      i += len;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

bool SavePng(const platform::Surface& s, const std::string& file) {
  if (s.Empty()) return false;
  SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, s.Width(), s.Height(), 32, SDL_PIXELFORMAT_RGB888);
  if (!sdl) return false;
  SDL_LockSurface(sdl);
  for (int y = 0; y < s.Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(sdl->pixels) + y * sdl->pitch);
    for (int x = 0; x < s.Width(); ++x) row[x] = s.At(x, y);
  }
  SDL_UnlockSurface(sdl);
  bool ok = IMG_SavePNG(sdl, file.c_str()) == 0;
  SDL_FreeSurface(sdl);
  return ok;
}

}  // namespace

class Driver::Impl {
 public:
  Impl(std::ostream& out, const std::filesystem::path& dir, std::function<bool(std::string&)> next)
      : out_(out), dir_(dir), next_(std::move(next)) {}

  // Returns an error message for a malformed line, or nothing.
  std::optional<std::string> Line(const std::string& line);
  // Takes the next line from `next_` and runs it; false at the end or at
  // the first bad line (then Error() says why).
  bool Step();
  const std::optional<std::string>& Error() const { return error_; }
  // The game's state once started, else null.
  const kel::State* GameState() const { return game_ ? &game_->s : nullptr; }

 private:
  std::optional<std::string> Setting(const std::vector<std::string>& w);
  void Input(platform::InputEvent::Kind kind, int x, int y, int button, int buttons, int clicks);
  void Settle() {
    if (ui_) ui_->PresentIfDirty();
  }
  void Wait(uint64_t ms);
  Json State();
  const platform::Surface* SurfaceNamed(const std::string& name);

  std::ostream& out_;
  std::filesystem::path dir_;
  std::function<bool(std::string&)> next_;
  int lineNo_ = 0;
  std::optional<std::string> error_;
  bool modalBoxes_ = false;
  platform::HeadlessBackend backend_;
  std::optional<uint64_t> seed_;
  std::string language_;
  std::filesystem::path settingsFolder_;
  int commandScale_ = -1;  // `scale`, as the command line's --scale
  std::unique_ptr<platform::Ui> ui_;
  std::unique_ptr<app::Game> game_;
  int held_ = 0;
};

namespace {

bool ParseInt(const std::string& s, long long& v) {
  if (s.empty()) return false;
  size_t pos = 0;
  try {
    v = std::stoll(s, &pos);
  } catch (...) {
    return false;
  }
  return pos == s.size();
}

std::optional<int> ButtonNamed(const std::string& s, bool allowNone) {
  if (s == "left") return platform::kLeft;
  if (s == "right") return platform::kRight;
  if (s == "middle") return platform::kMiddle;
  if (allowNone && s == "none") return 0;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Driver::Impl::Setting(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  std::vector<long long> v;
  for (size_t i = 1; i < w.size(); ++i) {
    long long x;
    if (!ParseInt(w[i], x)) return "'" + c + "' takes whole numbers";
    v.push_back(x);
  }
  if (game_) return "'" + c + "' is a setting and goes before 'start'";
  if (c == "messagebox") {
    if (v.size() != 1 || (v[0] != 0 && v[0] != 1)) return "'messagebox' takes 0 or 1";
    modalBoxes_ = v[0] == 1;
    return std::nullopt;
  }
  size_t want = c == "screen" ? 2 : 1;
  if (v.size() != want) return "'" + c + "' takes " + std::to_string(want) + " number(s)";
  if (c == "seed") {
    seed_ = static_cast<uint64_t>(v[0]);
  } else if (c == "depth") {
    if (v[0] < 1 || v[0] > 32) return "depth must be 1 to 32";
    backend_.Settings.bitsPixel = static_cast<int>(v[0]);
  } else if (c == "twips") {
    if (v[0] < 1 || v[0] > 1440) return "twips must be 1 to 1440";
    backend_.Settings.twipsX = backend_.Settings.twipsY = static_cast<int>(v[0]);
  } else if (c == "screen") {
    if (v[0] < 1 || v[1] < 1 || v[0] > 100000 || v[1] > 100000) return "screen size out of range";
    backend_.Settings.width = static_cast<int>(v[0]);
    backend_.Settings.height = static_cast<int>(v[1]);
  } else if (c == "second") {
    if (v[0] < 0 || v[0] > 59) return "second must be 0 to 59";
    backend_.StartSecond = static_cast<int>(v[0]);
  } else if (c == "density") {
    if (v[0] < 1 || v[0] > kMaxScale) return "density must be 1 to " + std::to_string(kMaxScale);
    backend_.StandardScale = static_cast<int>(v[0]);
  } else if (c == "scale") {
    if (v[0] < 0 || v[0] > kMaxScale) return "scale must be 0 to " + std::to_string(kMaxScale);
    commandScale_ = static_cast<int>(v[0]);
  }
  return std::nullopt;
}

void Driver::Impl::Input(platform::InputEvent::Kind kind, int x, int y, int button, int buttons, int clicks) {
  if (!ui_ || ui_->Closed()) return;
  platform::InputEvent ev;
  ev.kind = kind;
  ev.x = x;
  ev.y = y;
  ev.button = button;
  ev.buttons = buttons;
  ev.clicks = clicks;
  ui_->Dispatch(ev);
  Settle();
}

void Driver::Impl::Wait(uint64_t ms) {
  uint64_t target = backend_.NowMs() + ms;
  // A message box holds the timers: time passes, nothing fires.
  while (ui_ && !ui_->Closed() && !ui_->ShowingMessage()) {
    uint64_t next = ui_->NextDue();
    if (next > target) break;
    backend_.SetNow(std::max(next, backend_.NowMs()));
    ui_->FireDueTimers();
    Settle();
  }
  backend_.SetNow(target);
}

const platform::Surface* Driver::Impl::SurfaceNamed(const std::string& name) {
  app::Game& g = *game_;
  if (name == "PicMain") return &g.PicMain.Image;
  if (name == "picform") return &g.picform.Image;
  if (name == "PicButton(1)") return &g.PicButton1.Image;
  for (int i = 0; i < 6; ++i)
    if (name == "PicWork(" + std::to_string(i) + ")") return &g.Work(i).Image;
  for (int i = 0; i < 16; ++i)
    if (name == "PicBox(" + std::to_string(i) + ")") return &g.Box(i).Image;
  for (int i = 0; i < 2; ++i)
    if (name == "PicSel(" + std::to_string(i) + ")") return &g.PicSel[i]->Image;
  return nullptr;
}

Json Driver::Impl::State() {
  const kel::State& s = game_->s;
  app::Game& g = *game_;
  Json j;
  j["running"] = !ui_->Closed();
  j["Mode"] = s.Mode;
  j["SelStage"] = s.SelStage;
  j["SelPiece"] = s.SelPiece;
  j["Paused"] = s.Paused;
  j["BoardFresh"] = s.BoardFresh;
  j["LastSecond"] = s.LastSecond;
  j["ClickX"] = s.ClickX;
  j["ClickY"] = s.ClickY;
  j["ClickCol"] = s.ClickCol;
  j["ClickRow"] = s.ClickRow;
  j["AssetBase"] = s.AssetBase;
  Json pieces = Json::array();
  for (const auto& p : s.Pieces)
    pieces.push_back({{"PosX", p.PosX},
                      {"PosY", p.PosY},
                      {"Mirror", p.Mirror},
                      {"Slot", p.Slot},
                      {"OnBoard", p.OnBoard},
                      {"CellPiece", p.CellPiece},
                      {"SlotPiece", p.SlotPiece}});
  j["Pieces"] = pieces;
  j["SaveRec"] = {{"Version", s.SaveRec.Version}, {"Hours", s.SaveRec.Hours},
                  {"Minutes", s.SaveRec.Minutes}, {"Seconds", s.SaveRec.Seconds},
                  {"Picture", s.SaveRec.Picture}, {"State", Text(s.SaveRec.State)}};
  Json best = Json::array();
  for (const auto& t : s.ScoreRec.BestTimes) best.push_back(Text(t));
  j["ScoreRec"] = {{"Cleared", s.ScoreRec.Cleared}, {"BestTimes", best}};
  Json sprites = Json::array();
  for (const auto& p : s.SpritePos) sprites.push_back({p.X, p.Y});
  j["SpritePos"] = sprites;
  j["SceneCount"] = s.SceneCount;
  j["TargetX"] = s.TargetX;
  j["TargetY"] = s.TargetY;
  j["StepX"] = s.StepX;
  j["StepY"] = s.StepY;
  j["Heading"] = {s.Heading[3], s.Heading[4], s.Heading[5]};
  j["TurnRate"] = s.TurnRate;
  j["ChaseStep"] = s.ChaseStep;
  j["LblTime"] = {Text(g.LblTime[0]->Caption), Text(g.LblTime[1]->Caption)};
  Json buttons = Json::array();
  for (auto& l : g.Lblbutton) buttons.push_back(l->Enabled);
  j["Lblbutton"] = buttons;
  Json frames = Json::array();
  for (auto& f : g.ShpSel)
    frames.push_back({{"Left", f->Left}, {"Top", f->Top}, {"Width", f->Width}, {"Height", f->Height}});
  j["ShpSel"] = frames;
  j["PicMain"] = {{"Enabled", g.PicMain.Enabled}};
  j["PicSel"] = {{"Enabled", g.PicSel[0]->Enabled}};
  Json boxes = Json::array();
  for (auto& b : g.PicBox) boxes.push_back(b->Enabled);
  j["PicBox"] = boxes;
  j["TimTime"] = {{"Enabled", g.TimTime.Enabled()}, {"Interval", g.TimTime.Interval()}};
  j["TimAnimation"] = {{"Enabled", g.TimAnimation.Enabled()}, {"Interval", g.TimAnimation.Interval()}};
  j["Overlay"] = {{"Visible", g.Work(0).Visible}};
  j["Hsr01"] = {{"Value", g.Hsr01.Value()}};
  // The game places the window in its own pixels; the screen's are n times.
  const int n = ui_->Scale();
  j["Window"] = {{"Left", static_cast<int>(std::lround(ui_->WindowLeft() * n))},
                 {"Top", static_cast<int>(std::lround(ui_->WindowTop() * n))}};
  j["WindowScale"] = n;
  const kel::Focus& f = g.KeyFocus();
  j["Focus"] = {{"Area", f.area == kel::Focus::Board  ? "board"
                         : f.area == kel::Focus::Tray ? "tray"
                                                      : "buttons"},
                {"Index", f.index},
                {"Shown", g.FocusShown()}};
  j["MenuRow"] = g.MenuRow();
  const kel::Settings& v = g.settings.Values();
  j["settings"] = {{"Sound", v.Sound}, {"Scale", v.Scale}};
  j["presents"] = ui_->Presents();
  return j;
}

std::optional<std::string> Driver::Impl::Line(const std::string& raw) {
  std::istringstream ss(raw);
  std::vector<std::string> w;
  for (std::string t; ss >> t;) w.push_back(t);
  if (w.empty() || w[0][0] == '#') return std::nullopt;
  const std::string& c = w[0];
  if (c == "seed" || c == "depth" || c == "twips" || c == "screen" || c == "second" || c == "messagebox" ||
      c == "density" || c == "scale")
    return Setting(w);
  if (c == "language") {
    if (w.size() != 2) return "'language' takes one name (de, fr, zh_CN, C ...)";
    if (game_) return "'language' is a setting and goes before 'start'";
    language_ = platform::MessageLanguages(nullptr, w[1].c_str(), nullptr, nullptr);
    return std::nullopt;
  }
  if (c == "settings") {
    // The rest of the line, so a folder's name may hold spaces.
    const size_t at = raw.find("settings") + 8;
    const size_t from = raw.find_first_not_of(" \t", at);
    const size_t to = raw.find_last_not_of(" \t\r");
    if (w.size() < 2 || from == std::string::npos) return "'settings' takes a FOLDER";
    if (game_) return "'settings' is a setting and goes before 'start'";
    settingsFolder_ = raw.substr(from, to + 1 - from);
    return std::nullopt;
  }
  if (c == "start") {
    if (w.size() != 1) return "'start' takes nothing";
    if (game_) return "'start' was given already";
    // The script's own language, whatever the machine's: the source texts
    // unless it asked for another.
    platform::UseLanguages(platform::LocaleFolder(platform::ProgramFolder()), language_);
    ui_ = std::make_unique<platform::Ui>(backend_);
    ui_->KeepSounds(true);
    if (modalBoxes_) {
      // A box stays up while the script goes on: the lines that follow are
      // its input, and the end of the script closes the window.
      backend_.Idle = [this] {
        if (!Step() && ui_) ui_->Close();
      };
    }
    if (seed_) ui_->Rng().Seed(*seed_);
    game_ = std::make_unique<app::Game>(*ui_, dir_);
    game_->settings = SettingsFile(settingsFolder_);
    game_->CommandScale = commandScale_;
    game_->Main();
    Settle();
    return std::nullopt;
  }
  if (!game_) return "'" + c + "' needs 'start' first";

  auto num = [&](size_t i, long long& v) { return i < w.size() && ParseInt(w[i], v); };
  long long x = 0, y = 0;
  if (c == "down" || c == "up" || c == "click" || c == "dblclick" || c == "move") {
    if (!num(1, x) || !num(2, y)) return "'" + c + "' takes X Y";
    if (w.size() > 4) return "too many words for '" + c + "'";
    int button = platform::kLeft;
    if (w.size() == 4) {
      auto b = ButtonNamed(w[3], c == "move");
      if (!b) return "unknown button '" + w[3] + "'";
      button = *b;
    } else if (c == "move") {
      button = 0;
    }
    int xi = static_cast<int>(x), yi = static_cast<int>(y);
    using K = platform::InputEvent;
    if (c == "down") {
      held_ |= button;
      Input(K::MouseDown, xi, yi, button, held_, 1);
    } else if (c == "up") {
      held_ &= ~button;
      Input(K::MouseUp, xi, yi, button, held_, 1);
    } else if (c == "click") {
      Input(K::MouseDown, xi, yi, button, held_ | button, 1);
      Input(K::MouseUp, xi, yi, button, held_, 1);
    } else if (c == "dblclick") {
      Input(K::MouseDown, xi, yi, button, held_ | button, 1);
      Input(K::MouseUp, xi, yi, button, held_, 1);
      Input(K::MouseDown, xi, yi, button, held_ | button, 2);
      Input(K::MouseUp, xi, yi, button, held_, 2);
    } else {
      Input(K::MouseMove, xi, yi, 0, button, 0);
    }
    return std::nullopt;
  }
  if (c == "moved") {
    if (w.size() != 3 || !num(1, x) || !num(2, y) || x < -100000 || x > 100000 || y < -100000 || y > 100000)
      return "'moved' takes X Y (screen pixels)";
    if (ui_->Closed()) return std::nullopt;
    // Screen pixels to the game's: the whole pixel and where in it.
    const int n = ui_->Scale();
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Moved;
    ev.x = static_cast<int>(std::floor(static_cast<double>(x) / n));
    ev.y = static_cast<int>(std::floor(static_cast<double>(y) / n));
    ev.fx = static_cast<float>(x - static_cast<long long>(ev.x) * n) / static_cast<float>(n);
    ev.fy = static_cast<float>(y - static_cast<long long>(ev.y) * n) / static_cast<float>(n);
    ev.buttons = held_;
    ui_->Dispatch(ev);
    Settle();
    return std::nullopt;
  }
  if (c == "key") {
    if (w.size() != 2) return "'key' takes a NAME, e.g. return, space, left, tab, h, ctrl+q, shift+tab";
    // Modifiers first, joined by '+': ctrl+q, shift+tab.
    std::string name = w[1];
    int mods = 0;
    for (size_t plus; (plus = name.find('+')) != std::string::npos && plus + 1 < name.size();) {
      const std::string m = name.substr(0, plus);
      const auto mod = platform::KeyModByWord(m);
      if (!mod) return "unknown modifier '" + m + "'";
      mods |= *mod;
      name = name.substr(plus + 1);
    }
    const auto key = platform::KeyByWord(name);
    if (!key) return "unknown key '" + w[1] + "'";
    if (ui_->Closed()) return std::nullopt;
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::KeyDown;
    ev.key = *key;
    ev.mods = mods;
    ui_->Dispatch(ev);
    Settle();
    return std::nullopt;
  }
  if (c == "wheel") {
    long long n = 0;
    if (w.size() != 4 || !num(1, x) || !num(2, y) || !num(3, n) || n < -1000 || n > 1000)
      return "'wheel' takes X Y N (notches; positive towards the user)";
    if (ui_->Closed()) return std::nullopt;
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Wheel;
    ev.x = static_cast<int>(x);
    ev.y = static_cast<int>(y);
    ev.wheel = static_cast<int>(n);
    ev.buttons = held_;
    ui_->Dispatch(ev);
    Settle();
    return std::nullopt;
  }

  if (c == "wait") {
    long long ms;
    if (w.size() != 2 || !num(1, ms) || ms < 0) return "'wait' takes MS";
    Wait(static_cast<uint64_t>(ms));
    return std::nullopt;
  }
  if (c == "tick") {
    long long n = 1;
    if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && (!num(2, n) || n < 0)))
      return "'tick' takes animation|clock [N]";
    platform::Timer* t = w[1] == "animation" ? &game_->TimAnimation
                         : w[1] == "clock"   ? &game_->TimTime
                                             : nullptr;
    if (!t) return "'tick' takes animation or clock";
    // Under a message box the timers wait.
    for (long long i = 0; i < n && !ui_->Closed() && !ui_->ShowingMessage() && t->Enabled(); ++i) {
      if (t->Tick) t->Tick();
      Settle();
    }
    return std::nullopt;
  }
  if (c == "state") {
    if (w.size() != 1) return "'state' takes nothing";
    out_ << State().dump() << "\n";
    return std::nullopt;
  }
  if (c == "shot") {
    if (w.size() != 2) return "'shot' takes FILE";
    // As the player sees it: every pixel a block at the window's scale.
    if (!SavePng(platform::Enlarged(ui_->Compose(), ui_->Scale()), w[1]))
      return "cannot write '" + w[1] + "'";
    return std::nullopt;
  }
  if (c == "surface") {
    if (w.size() != 3) return "'surface' takes NAME FILE";
    const platform::Surface* s = SurfaceNamed(w[1]);
    if (!s) return "unknown surface '" + w[1] + "'";
    // A PNG cannot be 0 x 0; say so rather than blame the file.
    if (s->Empty()) return "surface '" + w[1] + "' is empty: nothing has been loaded into it yet";
    if (!SavePng(*s, w[2])) return "cannot write '" + w[2] + "'";
    return std::nullopt;
  }
  if (c == "sounds") {
    if (w.size() != 1) return "'sounds' takes nothing";
    out_ << Json(ui_->TakeSounds()).dump() << "\n";
    return std::nullopt;
  }
  if (c == "messages") {
    if (w.size() != 1) return "'messages' takes nothing";
    Json m = Json::array();
    for (const auto& t : ui_->Messages()) m.push_back(Text(t));
    out_ << m.dump() << "\n";
    return std::nullopt;
  }
  if (c == "box") {
    if (w.size() != 1) return "'box' takes nothing";
    Json b = nullptr;
    if (const auto* v = dynamic_cast<const app::MessageBoxView*>(ui_->MessageBoxShown())) {
      Json lines = Json::array();
      for (const auto& l : v->Lines()) lines.push_back(Text(l));
      const platform::Rect& r = v->Button();
      b = {{"Left", v->Left},
           {"Top", v->Top},
           {"Width", v->Width - app::MessageBoxView::kShadow},
           {"Height", v->Height - app::MessageBoxView::kShadow},
           {"Lines", lines},
           {"Button", {{"Left", v->Left + r.x}, {"Top", v->Top + r.y}, {"Width", r.w}, {"Height", r.h}}},
           {"Pressed", v->Pressed()}};
    }
    out_ << b.dump() << "\n";
    return std::nullopt;
  }
  return "unknown command '" + c + "'";
}

bool Driver::Impl::Step() {
  if (error_ || !next_) return false;
  std::string line;
  if (!next_(line)) return false;
  ++lineNo_;
  if (auto e = Line(line)) {
    error_ = "line " + std::to_string(lineNo_) + ": " + *e;
    return false;
  }
  return true;
}

Driver::Driver(std::ostream& out, const std::filesystem::path& dir, std::function<bool(std::string&)> next)
    : impl_(std::make_unique<Impl>(out, dir, std::move(next))) {}

Driver::~Driver() = default;

std::optional<std::string> Driver::Line(const std::string& line) { return impl_->Line(line); }

bool Driver::Step() { return impl_->Step(); }

const std::optional<std::string>& Driver::Error() const { return impl_->Error(); }

const State* Driver::GameState() const { return impl_->GameState(); }

int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  return Run(in, out, err, dir, nullptr);
}

int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        const std::function<void(const State&)>& after) {
  Driver d(out, dir, [&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
  while (d.Step()) {
    if (after)
      if (const kel::State* s = d.GameState()) after(*s);
  }
  out.flush();
  if (d.Error()) {
    err << "kel-script: " << *d.Error() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace kel::script
