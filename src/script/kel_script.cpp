/*
 * Runs a text script against the game on a headless backend, one command a line, on a clock that
 * the script sets. Run feeds lines to a Driver; Impl::Line splits a line into words, finds the
 * command in kCommands, checks that it may come before or after 'start' and calls its handler.
 * Settings are stored until Start builds the Ui and then the Game; after that, input commands
 * dispatch events, time commands fire timers, and the rest write JSON lines or PNG files. With
 * modal boxes on, a callback runs further lines from inside a running handler, so handlers may be
 * re-entered.
 */
#include "script/kel_script.h"

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/game.h"
#include "app/message_box.h"
#include "platform/desktop/program.h"
#include "platform/forms/ui.h"
#include "platform/gfx/enlarge.h"
#include "platform/gfx/media.h"
#include "platform/headless/headless_backend.h"
#include "platform/host/i18n.h"
#include "platform/host/keys.h"

namespace kel::script {

namespace {

using Json = nlohmann::ordered_json;

// The game's bytes as JSON text: valid UTF-8 as it is, any other byte as the
// character of the same number, so a damaged file never breaks the driver.
std::string Text(const std::string& bytes) {
  // Json::dump throws on invalid UTF-8, so each sequence is checked before it is copied. A byte
  // that fails is re-encoded alone and the scan goes on at the next one: a lone 0xE9 comes out as
  // 0xC3 0xA9.
  std::string out;
  size_t i = 0, n = bytes.size();
  auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(bytes[k]) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length; 0 marks a byte that cannot lead. 0xC0 and 0xC1 could only
    // start overlong forms, and from 0xF5 on the value would pass U+10FFFF.
    size_t len = c < 0x80                   ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
    bool ok = len > 0;
    for (size_t k = 1; ok && k < len; ++k) ok = cont(i + k);
    // 0xE0 followed by less than 0xA0 is an overlong form; 0xED followed by 0xA0 or more is a
    // surrogate, which UTF-8 does not allow.
    if (ok && len == 3) {
      unsigned char c1 = static_cast<unsigned char>(bytes[i + 1]);
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    // 0xF0 followed by less than 0x90 is overlong; 0xF4 followed by 0x90 or more lies above
    // U+10FFFF.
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

}  // namespace

// Holds everything a script builds up: settings before 'start', then the window and the game.
// Handlers return nothing on success, or a message without a line number, which Step adds.
class Driver::Impl {
 public:
  Impl(std::ostream& out, const std::filesystem::path& dir, std::function<bool(std::string&)> next)
      : out_(out), dir_(dir), next_(std::move(next)) {}

  // Returns an error message for a malformed or refused line, or nothing.
  std::optional<std::string> Line(const std::string& line);
  // Takes the next line from `next_` and runs it; false at the end or at
  // the first bad line (then Error() says why).
  bool Step();
  const std::optional<std::string>& Error() const { return error_; }
  // The game's state once started, else null.
  const kel::State* GameState() const { return game_ ? &game_->s : nullptr; }

 private:
  using Words = std::vector<std::string>;
  // A malformed line's message, or nothing.
  using Result = std::optional<std::string>;
  // One command: when it may come, its word, and its parser, which checks
  // the line's words and runs it.
  struct Command {
    // Line enforces kSetting and kGame; kStart passes both of its checks, so Start itself refuses
    // a second call.
    enum When { kSetting, kStart, kGame } when;
    std::string_view word;
    Result (Impl::*run)(const Words& w);
  };
  static const Command kCommands[];

  // Settings, before 'start'.
  Result Seed(const Words& w);
  Result Depth(const Words& w);
  Result Twips(const Words& w);
  Result Screen(const Words& w);
  Result Second(const Words& w);
  Result Density(const Words& w);
  Result ScaleSetting(const Words& w);
  Result MessageBoxes(const Words& w);
  Result Language(const Words& w);
  Result SettingsFolder(const Words& w);
  Result Start(const Words& w);
  // Input.
  Result Down(const Words& w);
  Result Up(const Words& w);
  Result Click(const Words& w);
  Result DblClick(const Words& w);
  Result Move(const Words& w);
  Result Moved(const Words& w);
  Result Key(const Words& w);
  Result KeyUp(const Words& w);
  Result KeyEvent(const Words& w, platform::InputEvent::Kind kind);
  Result Wheel(const Words& w);
  // Time.
  Result WaitFor(const Words& w);
  Result Tick(const Words& w);
  // What the game shows.
  Result PrintState(const Words& w);
  Result Shot(const Words& w);
  Result SurfaceShot(const Words& w);
  Result Sounds(const Words& w);
  Result Messages(const Words& w);
  Result Box(const Words& w);

  // X Y and an optional button name (`none` too when noneToo).
  Result Pointer(const Words& w, bool noneToo, int& x, int& y, int& button);
  // The window has been dragged farther than any screen reaches.
  bool WindowFar() const;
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
  // Counts every line taken, blank lines and comments too, so messages match the script's own
  // numbering.
  int lineNo_ = 0;
  // Once set it stays set, and Step reads no more lines.
  std::optional<std::string> error_;
  bool modalBoxes_ = false;
  // Declared before ui_, and ui_ before game_: each is built on the one before, and members are
  // destroyed in reverse order.
  platform::HeadlessBackend backend_;
  std::optional<uint64_t> seed_;
  std::string language_;
  std::filesystem::path settingsFolder_;
  int commandScale_ = -1;  // `scale`, as the command line's --scale
  std::string raw_;  // the line being read, for a folder's name with spaces
  std::unique_ptr<platform::Ui> ui_;
  std::unique_ptr<app::Game> game_;
  // Mouse buttons held down between lines, as bits; only Down and Up change it.
  int held_ = 0;
};

namespace {

// The farthest from a screen's or the window's origin, in pixels, that a
// script may point or put the window: beyond the largest screen a script can
// set, and far inside what the game's int arithmetic holds.
constexpr long long kFar = 100000;
// The longest wait, in ms: ten hours, the clock's whole count. It runs in
// about half a minute.
constexpr long long kLongestWait = 36'000'000;
// The most ticks of a timer in one line: ten hours of the animation's.
constexpr long long kMostTicks = 720'000;

// std::stoll accepts a number followed by other text, so the position must reach the end: '12x' is
// refused. Text without digits and values outside long long make it throw, and are refused too.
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

bool Near(long long v) { return v >= -kFar && v <= kFar; }

// The whole numbers after the command word, exactly `count` of them.
std::optional<std::string> Numbers(const std::vector<std::string>& w, size_t count,
                                   std::vector<long long>& v) {
  v.clear();
  for (size_t i = 1; i < w.size(); ++i) {
    long long x;
    if (!ParseInt(w[i], x)) return "'" + w[0] + "' takes whole numbers";
    v.push_back(x);
  }
  if (v.size() != count) return "'" + w[0] + "' takes " + std::to_string(count) + " number(s)";
  return std::nullopt;
}

// The one whole number of a setting, from lo to hi.
std::optional<std::string> Number(const std::vector<std::string>& w, long long lo, long long hi,
                                  long long& v) {
  std::vector<long long> n;
  if (auto e = Numbers(w, 1, n)) return e;
  if (n[0] < lo || n[0] > hi) return w[0] + " must be " + std::to_string(lo) + " to " + std::to_string(hi);
  v = n[0];
  return std::nullopt;
}

std::string FarAway(const std::string& command) {
  return "'" + command + "': coordinates are " + std::to_string(-kFar) + " to " + std::to_string(kFar) +
         " pixels; that is beyond any screen";
}

// 0 is a valid answer, meaning no button; an unknown name gives nullopt. Callers must test the
// optional, not its value.
std::optional<int> ButtonNamed(const std::string& s, bool allowNone) {
  if (s == "left") return platform::kLeft;
  if (s == "right") return platform::kRight;
  if (s == "middle") return platform::kMiddle;
  if (allowNone && s == "none") return 0;
  return std::nullopt;
}

}  // namespace

// A new command needs a row here as well as its handler. Line takes the first row whose word
// matches, and the row's phase decides when the command is accepted.
const Driver::Impl::Command Driver::Impl::kCommands[] = {
    {Command::kSetting, "seed", &Impl::Seed},
    {Command::kSetting, "depth", &Impl::Depth},
    {Command::kSetting, "twips", &Impl::Twips},
    {Command::kSetting, "screen", &Impl::Screen},
    {Command::kSetting, "second", &Impl::Second},
    {Command::kSetting, "density", &Impl::Density},
    {Command::kSetting, "scale", &Impl::ScaleSetting},
    {Command::kSetting, "messagebox", &Impl::MessageBoxes},
    {Command::kSetting, "language", &Impl::Language},
    {Command::kSetting, "settings", &Impl::SettingsFolder},
    {Command::kStart, "start", &Impl::Start},
    {Command::kGame, "down", &Impl::Down},
    {Command::kGame, "up", &Impl::Up},
    {Command::kGame, "click", &Impl::Click},
    {Command::kGame, "dblclick", &Impl::DblClick},
    {Command::kGame, "move", &Impl::Move},
    {Command::kGame, "moved", &Impl::Moved},
    {Command::kGame, "key", &Impl::Key},
    {Command::kGame, "keyup", &Impl::KeyUp},
    {Command::kGame, "wheel", &Impl::Wheel},
    {Command::kGame, "wait", &Impl::WaitFor},
    {Command::kGame, "tick", &Impl::Tick},
    {Command::kGame, "state", &Impl::PrintState},
    {Command::kGame, "shot", &Impl::Shot},
    {Command::kGame, "surface", &Impl::SurfaceShot},
    {Command::kGame, "sounds", &Impl::Sounds},
    {Command::kGame, "messages", &Impl::Messages},
    {Command::kGame, "box", &Impl::Box},
};

std::optional<std::string> Driver::Impl::Line(const std::string& raw) {
  // SettingsFolder needs the line with its spaces, which the split into words loses.
  raw_ = raw;
  std::istringstream ss(raw);
  Words w;
  for (std::string t; ss >> t;) w.push_back(t);
  // Only a line whose first word starts with '#' is a comment: 'down 1 2 # x' has five words, and
  // Pointer refuses it.
  if (w.empty() || w[0][0] == '#') return std::nullopt;
  for (const Command& c : kCommands) {
    if (c.word != w[0]) continue;
    if (c.when == Command::kSetting && game_) return "'" + w[0] + "' is a setting and goes before 'start'";
    if (c.when == Command::kGame && !game_) return "'" + w[0] + "' needs 'start' first";
    return (this->*c.run)(w);
  }
  return "unknown command '" + w[0] + "'";
}

// --- Settings

auto Driver::Impl::Seed(const Words& w) -> Result {
  long long v;
  if (auto e = Number(w, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), v))
    return e;
  // A negative seed wraps: -1 becomes 2^64 - 1. Seeds outside the long long range have already
  // been refused by ParseInt.
  seed_ = static_cast<uint64_t>(v);
  return std::nullopt;
}

auto Driver::Impl::Depth(const Words& w) -> Result {
  long long v;
  if (auto e = Number(w, 1, 32, v)) return e;
  backend_.Settings.bitsPixel = static_cast<int>(v);
  return std::nullopt;
}

auto Driver::Impl::Twips(const Words& w) -> Result {
  long long v;
  if (auto e = Number(w, 1, 1440, v)) return e;
  backend_.Settings.twipsX = backend_.Settings.twipsY = static_cast<int>(v);
  return std::nullopt;
}

auto Driver::Impl::Screen(const Words& w) -> Result {
  std::vector<long long> v;
  if (auto e = Numbers(w, 2, v)) return e;
  if (v[0] < 1 || v[1] < 1 || v[0] > kFar || v[1] > kFar) return "screen size out of range";
  backend_.Settings.width = static_cast<int>(v[0]);
  backend_.Settings.height = static_cast<int>(v[1]);
  return std::nullopt;
}

auto Driver::Impl::Second(const Words& w) -> Result {
  long long v;
  if (auto e = Number(w, 0, 59, v)) return e;
  backend_.StartSecond = static_cast<int>(v);
  return std::nullopt;
}

auto Driver::Impl::Density(const Words& w) -> Result {
  long long v;
  if (auto e = Number(w, 1, kMaxScale, v)) return e;
  backend_.StandardScale = static_cast<int>(v);
  return std::nullopt;
}

auto Driver::Impl::ScaleSetting(const Words& w) -> Result {
  long long v;
  if (auto e = Number(w, 0, kMaxScale, v)) return e;
  commandScale_ = static_cast<int>(v);
  return std::nullopt;
}

auto Driver::Impl::MessageBoxes(const Words& w) -> Result {
  long long v;
  if (Number(w, 0, 1, v)) return "'messagebox' takes 0 or 1";
  modalBoxes_ = v == 1;
  return std::nullopt;
}

auto Driver::Impl::Language(const Words& w) -> Result {
  if (w.size() != 2) return "'language' takes one name (de, fr, zh_CN, C ...)";
  language_ = platform::MessageLanguages(nullptr, w[1].c_str(), nullptr, nullptr);
  return std::nullopt;
}

auto Driver::Impl::SettingsFolder(const Words& w) -> Result {
  // The rest of the line, so a folder's name may hold spaces.
  const size_t at = raw_.find("settings") + 8;
  // Line matched the first word, so the first 'settings' in raw_ is the command itself, even if
  // the folder's name contains it too. Blanks at both ends are cut, with the carriage return of a
  // CRLF line; those inside stay.
  const size_t from = raw_.find_first_not_of(" \t", at);
  const size_t to = raw_.find_last_not_of(" \t\r");
  // A line holding only the word and a carriage return finds its start at that character, so the
  // word count has to catch it.
  if (w.size() < 2 || from == std::string::npos) return "'settings' takes a FOLDER";
  settingsFolder_ = raw_.substr(from, to + 1 - from);
  return std::nullopt;
}

auto Driver::Impl::Start(const Words& w) -> Result {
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
      // Step also returns false at a bad line. The window closes then too, and the message waits
      // in error_ for the outer loop.
      if (!Step() && ui_) ui_->Close();
    };
  }
  // Seeded before the game is built, so the draws the game makes from this generator follow from
  // the seed.
  if (seed_) ui_->Rng().Seed(*seed_);
  // Set before Main runs: if a modal box comes up inside Main, the callback runs further lines,
  // and Line accepts game commands only once game_ is there.
  game_ = std::make_unique<app::Game>(*ui_, dir_);
  game_->settings = SettingsFile(settingsFolder_);
  game_->CommandScale = commandScale_;
  game_->Main();
  Settle();
  return std::nullopt;
}

// --- Input

auto Driver::Impl::Pointer(const Words& w, bool noneToo, int& x, int& y, int& button) -> Result {
  long long lx = 0, ly = 0;
  if (w.size() < 3 || !ParseInt(w[1], lx) || !ParseInt(w[2], ly)) return "'" + w[0] + "' takes X Y";
  if (w.size() > 4) return "too many words for '" + w[0] + "'";
  if (!Near(lx) || !Near(ly)) return FarAway(w[0]);
  // Without a button name, Down, Up, Click and DblClick mean the left button and Move means none.
  button = noneToo ? 0 : platform::kLeft;
  if (w.size() == 4) {
    auto b = ButtonNamed(w[3], noneToo);
    if (!b) return "unknown button '" + w[3] + "'";
    button = *b;
  }
  x = static_cast<int>(lx);
  y = static_cast<int>(ly);
  return std::nullopt;
}

auto Driver::Impl::Down(const Words& w) -> Result {
  int x, y, b;
  if (auto e = Pointer(w, false, x, y, b)) return e;
  // Added before the event goes out, so its buttons field already includes the one pressed. Up
  // likewise removes its button first.
  held_ |= b;
  Input(platform::InputEvent::MouseDown, x, y, b, held_, 1);
  return std::nullopt;
}

auto Driver::Impl::Up(const Words& w) -> Result {
  int x, y, b;
  if (auto e = Pointer(w, false, x, y, b)) return e;
  held_ &= ~b;
  Input(platform::InputEvent::MouseUp, x, y, b, held_, 1);
  return std::nullopt;
}

auto Driver::Impl::Click(const Words& w) -> Result {
  int x, y, b;
  if (auto e = Pointer(w, false, x, y, b)) return e;
  // held_ stays as it was: the press reports the button along with those held, the release only
  // those held. After 'down 5 5 right', a left click is pressed with both and released with right
  // alone.
  Input(platform::InputEvent::MouseDown, x, y, b, held_ | b, 1);
  Input(platform::InputEvent::MouseUp, x, y, b, held_, 1);
  return std::nullopt;
}

auto Driver::Impl::DblClick(const Words& w) -> Result {
  int x, y, b;
  if (auto e = Pointer(w, false, x, y, b)) return e;
  using K = platform::InputEvent;
  // Both events of the second click carry a count of 2, those of the first a count of 1.
  Input(K::MouseDown, x, y, b, held_ | b, 1);
  Input(K::MouseUp, x, y, b, held_, 1);
  Input(K::MouseDown, x, y, b, held_ | b, 2);
  Input(K::MouseUp, x, y, b, held_, 2);
  return std::nullopt;
}

bool Driver::Impl::WindowFar() const { return !Near(ui_->WindowLeft()) || !Near(ui_->WindowTop()); }

auto Driver::Impl::Move(const Words& w) -> Result {
  int x, y, buttons;
  // The buttons come from the line and not from held_: a drag is 'down 5 5' followed by 'move 9 9
  // left', while a plain 'move 9 9' reports no button.
  if (auto e = Pointer(w, true, x, y, buttons)) return e;
  // A drag moves the window by the pointer's way from where it was
  // pressed: the window stays within reach of a screen, so the sums the
  // drag does stay small.
  auto far = [this] {
    return "'move' dragged the window to (" + std::to_string(static_cast<long long>(std::floor(ui_->WindowLeft()))) + ", " +
           std::to_string(static_cast<long long>(std::floor(ui_->WindowTop()))) + "), beyond any screen";
  };
  // Tested before the event, so no drag starts its sums from a far place, and again after it, so
  // the line that took the window there is the one reported.
  if (WindowFar()) return far();
  Input(platform::InputEvent::MouseMove, x, y, 0, buttons, 0);
  if (WindowFar()) return far();
  return std::nullopt;
}

auto Driver::Impl::Moved(const Words& w) -> Result {
  long long x = 0, y = 0;
  if (w.size() != 3 || !ParseInt(w[1], x) || !ParseInt(w[2], y)) return "'moved' takes X Y (screen pixels)";
  if (!Near(x) || !Near(y)) return FarAway(w[0]);
  if (ui_->Closed()) return std::nullopt;
  // Screen pixels to the game's: the whole pixel and where in it.
  const long long n = ui_->Scale();
  platform::InputEvent ev;
  ev.kind = platform::InputEvent::Moved;
  ev.x = static_cast<int>(std::floor(static_cast<double>(x) / static_cast<double>(n)));
  ev.y = static_cast<int>(std::floor(static_cast<double>(y) / static_cast<double>(n)));
  ev.fx = static_cast<float>(x - ev.x * n) / static_cast<float>(n);
  ev.fy = static_cast<float>(y - ev.y * n) / static_cast<float>(n);
  ev.buttons = held_;
  ui_->Dispatch(ev);
  Settle();
  return std::nullopt;
}

auto Driver::Impl::Key(const Words& w) -> Result { return KeyEvent(w, platform::InputEvent::KeyDown); }

auto Driver::Impl::KeyUp(const Words& w) -> Result { return KeyEvent(w, platform::InputEvent::KeyUp); }

// Sends a single event: 'key' only presses, and the release needs a 'keyup' line of its own.
auto Driver::Impl::KeyEvent(const Words& w, platform::InputEvent::Kind kind) -> Result {
  if (w.size() != 2)
    return "'" + w[0] + "' takes a NAME, e.g. return, space, left, tab, h, i, f1, ctrl+q, shift+tab";
  // Modifiers first, joined by '+': ctrl+q, shift+tab.
  std::string name = w[1];
  int mods = 0;
  // A '+' at the very end is not taken as a separator, so it can be the key's name: 'ctrl++' gives
  // ctrl and then '+'. Each word before it must be a modifier.
  for (size_t plus; (plus = name.find('+')) != std::string::npos && plus + 1 < name.size();) {
    const std::string m = name.substr(0, plus);
    const auto mod = platform::KeyModByWord(m);
    if (!mod) return "unknown modifier '" + m + "'";
    mods |= *mod;
    name = name.substr(plus + 1);
  }
  const auto key = platform::KeyByWord(name);
  if (!key) return "unknown key '" + w[1] + "'";
  // The names are checked first, so a misspelt key is an error even after the window has closed,
  // while a correct line then does nothing.
  if (ui_->Closed()) return std::nullopt;
  platform::InputEvent ev;
  ev.kind = kind;
  ev.key = *key;
  ev.mods = mods;
  ui_->Dispatch(ev);
  Settle();
  return std::nullopt;
}

auto Driver::Impl::Wheel(const Words& w) -> Result {
  long long x = 0, y = 0, n = 0;
  if (w.size() != 4 || !ParseInt(w[1], x) || !ParseInt(w[2], y) || !ParseInt(w[3], n) || n < -1000 ||
      n > 1000)
    return "'wheel' takes X Y N (notches; positive towards the user)";
  if (!Near(x) || !Near(y)) return FarAway(w[0]);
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

// --- Time

auto Driver::Impl::WaitFor(const Words& w) -> Result {
  long long ms;
  if (w.size() != 2 || !ParseInt(w[1], ms) || ms < 0) return "'wait' takes MS";
  if (ms > kLongestWait) return "'wait' takes at most " + std::to_string(kLongestWait) + " ms (ten hours)";
  Wait(static_cast<uint64_t>(ms));
  return std::nullopt;
}

// Calls a timer's handler directly and leaves the clock alone, unlike 'wait', which moves time and
// lets due timers fire. N defaults to 1, and 0 does nothing. The loop tests its conditions before
// each call, because a handler may stop its timer, close the window or bring up a box; the
// remaining ticks are then dropped without an error.
auto Driver::Impl::Tick(const Words& w) -> Result {
  long long n = 1;
  if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && (!ParseInt(w[2], n) || n < 0)))
    return "'tick' takes animation|clock [N]";
  if (n > kMostTicks) return "'tick' takes at most " + std::to_string(kMostTicks) + " ticks";
  platform::Timer* t = w[1] == "animation" ? &game_->TimAnimation
                       : w[1] == "clock"   ? &game_->TimTime
                                           : nullptr;
  if (!t) return "'tick' takes animation or clock";
  // Under a message box or the help the timers wait.
  for (long long i = 0; i < n && !ui_->Closed() && !ui_->TimersHeld() && t->Enabled(); ++i) {
    if (t->Tick) t->Tick();
    Settle();
  }
  return std::nullopt;
}

// --- What the game shows

auto Driver::Impl::PrintState(const Words& w) -> Result {
  if (w.size() != 1) return "'state' takes nothing";
  out_ << State().dump() << "\n";
  return std::nullopt;
}

auto Driver::Impl::Shot(const Words& w) -> Result {
  if (w.size() != 2) return "'shot' takes FILE";
  // As the player sees it: every pixel a block at the window's scale.
  if (!platform::WritePng(platform::Enlarged(ui_->Compose(), ui_->Scale()), w[1]))
    return "cannot write '" + w[1] + "'";
  return std::nullopt;
}

auto Driver::Impl::SurfaceShot(const Words& w) -> Result {
  if (w.size() != 3) return "'surface' takes NAME FILE";
  const platform::Surface* s = SurfaceNamed(w[1]);
  if (!s) return "unknown surface '" + w[1] + "'";
  // A PNG cannot be 0 x 0; say so rather than blame the file.
  if (s->Empty()) return "surface '" + w[1] + "' is empty: nothing has been loaded into it yet";
  if (!platform::WritePng(*s, w[2])) return "cannot write '" + w[2] + "'";
  return std::nullopt;
}

auto Driver::Impl::Sounds(const Words& w) -> Result {
  if (w.size() != 1) return "'sounds' takes nothing";
  out_ << Json(ui_->TakeSounds()).dump() << "\n";
  return std::nullopt;
}

auto Driver::Impl::Messages(const Words& w) -> Result {
  if (w.size() != 1) return "'messages' takes nothing";
  Json m = Json::array();
  for (const auto& t : ui_->Messages()) m.push_back(Text(t));
  out_ << m.dump() << "\n";
  return std::nullopt;
}

auto Driver::Impl::Box(const Words& w) -> Result {
  if (w.size() != 1) return "'box' takes nothing";
  // Stays null, and is printed as null, when no view is shown or the one shown is not a message
  // box.
  Json b = nullptr;
  if (const auto* v = dynamic_cast<const app::MessageBoxView*>(ui_->MessageBoxShown())) {
    Json lines = Json::array();
    for (const auto& l : v->Lines()) lines.push_back(Text(l));
    const platform::Rect& r = v->Button();
    // The view's size includes its shadow, which is taken off here. Button() is relative to the
    // box, so Left and Top are added: a box at 40 with r.x = 30 gives 70.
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

// A script may go on after the window has closed: the event is dropped without an error. So is the
// release of a click whose press closed the window.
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

// Moves the clock from one due time to the next, so that each timer fires at its own time and not
// in a heap at the end. With one timer due every 50 ms, waiting 120 ms from 0 fires it at 50 and
// 100 and ends at 120.
void Driver::Impl::Wait(uint64_t ms) {
  uint64_t target = backend_.NowMs() + ms;
  // A message box or the help holds the timers: time passes, nothing fires.
  while (ui_ && !ui_->Closed() && !ui_->TimersHeld()) {
    uint64_t next = ui_->NextDue();
    if (next > target) break;
    // A timer can be overdue, with its time before the present; the clock then stays where it is
    // instead of going back.
    backend_.SetNow(std::max(next, backend_.NowMs()));
    ui_->FireDueTimers();
    Settle();
  }
  // Reached also when the window is closed or the timers are held, so the time still passes.
  backend_.SetNow(target);
}

// Names must match exactly, case included, and an index past the end, such as PicWork(6), gives
// null. The surface belongs to the game; the caller only reads it.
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

// ordered_json prints keys in the order they are added, so renaming or moving one changes the text
// that readers of the output get. The game outlives its window here, so the state can still be
// printed after closing. Before 'start' game_ is null and this must not be called; Line sees to
// that.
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
  // Each position becomes a pair [X, Y]; in the ball picture the runners are at 0 to 2 and the
  // chasers at 3 to 5.
  for (const auto& p : s.SpritePos) sprites.push_back({p.X, p.Y});
  j["SpritePos"] = sprites;
  j["SceneCount"] = s.SceneCount;
  j["TargetX"] = s.TargetX;
  j["TargetY"] = s.TargetY;
  j["StepX"] = s.StepX;
  j["StepY"] = s.StepY;
  // Only 3 to 5 are written, the chasers' headings, which the ball picture turns.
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
                {"Shown", g.FocusShown()},
                {"Last", f.last}};
  j["MenuRow"] = g.MenuRow();
  const kel::Settings& v = g.settings.Values();
  j["settings"] = {{"Sound", v.Sound}, {"Scale", v.Scale}};
  j["Help"] = {{"Visible", g.Help.Visible}};
  j["Goal"] = {{"Visible", g.Goal.Visible}};
  Json notice = Json::array();
  // A hidden notice gives an empty list, whatever lines it still holds.
  if (g.Notice.Visible)
    for (const auto& l : g.Notice.Lines()) notice.push_back(Text(l));
  j["Notice"] = notice;
  j["presents"] = ui_->Presents();
  return j;
}

// Called by Run's loop and, while a modal box is up, by the Idle callback from inside a running
// line. A failure in such an inner call is kept in error_, so the outer call may still return
// true, and the next one stops.
bool Driver::Impl::Step() {
  if (error_ || !next_) return false;
  std::string line;
  // The end of the input returns false with error_ empty, which is how Run tells it from a bad
  // line.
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

// Defined here, where Impl is complete, because unique_ptr needs the whole type to delete it.
Driver::~Driver() = default;

// Goes past Step: the line is not counted, and its error is returned without being stored, so
// Error() does not show it.
std::optional<std::string> Driver::Line(const std::string& line) { return impl_->Line(line); }

bool Driver::Step() { return impl_->Step(); }

const std::optional<std::string>& Driver::Error() const { return impl_->Error(); }

const State* Driver::GameState() const { return impl_->GameState(); }

int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir) {
  return Run(in, out, err, dir, nullptr);
}

int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        const std::function<void(const State&)>& after) {
  // The end of the input, or a failed read, makes getline false and ends the script. The lambda
  // holds the stream by reference, so the stream must outlive d.
  Driver d(out, dir, [&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
  while (d.Step()) {
    // Once the game has started, the callback sees the state after each successful Step, even for
    // a blank line or a comment. Lines run under a modal box belong to the Step that opened it, so
    // together they give one call.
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
