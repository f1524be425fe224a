/*
 * Turns the argument words into one CommandLine value and then, where no game is needed, into
 * printed text and an exit status. ParseCommandLine walks the words once, looking names up in
 * kOptions; a helper that refuses overwrites the whole result, which the parser then returns as it
 * stands. AnswerCommandLine takes that result: -1 tells the caller to start the game, 0 means the
 * answer was written, 1 that writing failed, 2 that the command line was refused.
 */
#include "app/command_line.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"

namespace kel::app {

namespace {

// One row per option. An option with takesValue set goes on to its value and its action is not
// used; the others end the parsing with their action.
struct Option {
  const char* name;
  char letter;  // 0: none
  CommandLine::Action action;
  bool takesValue;
};
// The order here is also the order in which FindLong lists the possibilities of an ambiguous name.
constexpr Option kOptions[] = {
    {"help", 'h', CommandLine::Help, false},
    {"version", 'V', CommandLine::Version, false},
    {"scale", 0, CommandLine::Play, true},
};

// Builds a fresh result, so a scale accepted earlier falls back to -1 in a refusal.
CommandLine Refuse(std::string why) { return {CommandLine::Refused, "kel: " + why}; }

// The option a long name names, whole or as an unambiguous beginning.
const Option* FindLong(const std::string& name, CommandLine& refusal) {
  // "he" fits help alone and is accepted. An empty name, as in "--=x", is the beginning of all
  // three, so it is refused as ambiguous with each of them listed.
  const Option* found = nullptr;
  std::string candidates;
  int matches = 0;
  for (const Option& o : kOptions) {
    // A whole name wins at once, even if it were also the beginning of a longer one.
    if (name == o.name) return &o;
    if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
      found = &o;
      ++matches;
      candidates += std::string(" '--") + o.name + "'";
    }
  }
  if (matches == 1) return found;
  refusal = matches == 0 ? Refuse("unrecognized option '--" + name + "'")
                         : Refuse("option '--" + name + "' is ambiguous; possibilities:" + candidates);
  return nullptr;
}

// --scale's value: a whole number from 0 (the screen's own) to the
// largest a settings file may name.
bool TakeScale(const std::string& value, CommandLine& c) {
  int n = -1;
  // from_chars takes no leading space or plus sign, and reports a number too large for int through
  // ec. For "2x" it stops at the x, so comparing end with the end of the text catches trailing
  // characters; "-1" parses and is caught by the range test.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 0 || n > kMaxScale) {
    c = Refuse("invalid scale '" + value + "': a whole number from 1 to " + std::to_string(kMaxScale) +
               ", or 0 for the screen's own");
    return false;
  }
  c.scale = n;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // Options act in order and the first answer wins (`kel --help --bogus`
  // helps); operands, wherever they stand, are looked at after them all.
  CommandLine c;
  // Points into args, which outlives the call. The first operand is remembered, and it is the one
  // the refusal names.
  const std::string* operand = nullptr;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the first "--" ends the options; a second one, like "--help" after it, counts as an
    // operand. A lone "-" is an operand too, since the letter branch needs at least two
    // characters.
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 2 && a.compare(0, 2, "--") == 0) {
      const size_t eq = a.find('=');
      // For "--scale=3" the '=' is at index 7, so the name is the 5 characters from index 2 and
      // the value starts at index 8.
      const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const Option* o = FindLong(name, c);
      if (!o) return c;
      const std::string full = std::string("'--") + o->name + "'";
      if (!o->takesValue) {
        if (eq != std::string::npos) return Refuse("option " + full + " doesn't allow an argument");
        c.action = o->action;
        return c;
      }
      // The value joined by '=' or as the next word, as getopt takes it.
      std::string value;
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like: "--scale --help" tries "--help" as the
        // number and is refused.
        value = args[++i];
      } else {
        return Refuse("option " + full + " requires an argument");
      }
      // A good value lets the loop go on, so the last of several --scale options counts.
      if (!TakeScale(value, c)) return c;
    } else if (options && a.size() > 1 && a[0] == '-') {
      // Bundled letters: the first one already answers.
      for (const Option& o : kOptions)
        if (o.letter && a[1] == o.letter) {
          c.action = o.action;
          return c;
        }
      return Refuse(std::string("invalid option -- '") + a[1] + "'");
    } else if (!operand) {
      operand = &a;
    }
  }
  // Reached when no option has answered or been refused, so "kel foo --help" still prints the
  // help.
  if (operand) return Refuse("extra operand '" + *operand + "'");
  return c;
}

std::string UsageText() { return "Usage: kel [OPTION]...\n"; }

std::string VersionText() {
  return "kel " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
         "\n"
         "Copyright (C) 2026 The Kel developers\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string HelpText() {
  return UsageText() +
         "A winter-holiday tile puzzle. Choose a picture in the tray, press Start, and\n"
         "put its sixteen tiles back on the board, each the right way round. In the\n"
         "game, F1 shows how to play.\n"
         "\n"
         "Options:\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and the licence, and exit\n"
         "      --scale=N   every pixel of the window an N x N block, for this run\n"
         "                  only (0: the screen's own size)\n"
         "\n"
         "Mouse: a left click picks a tile, a second click marks where it goes and a\n"
         "third on the same place moves it; a right click drops the pick. The wheel\n"
         "over the tray scrolls it one slot a notch. Drag the window by its frame.\n"
         "\n"
         "Keys:\n"
         "  arrows          move the yellow focus over the board, the tray and the buttons\n"
         "  Tab, Shift+Tab  go to the next or last of board, tray and buttons\n"
         "  Enter, Space    click at the focus\n"
         "  Escape          drop the pick; in a menu, go back\n"
         "  H, V            mirror the picked tile left-right, top-bottom\n"
         "  P               pause or go on\n"
         "  S               start a game with the chosen picture\n"
         "  L               the Load menu\n"
         "  Q, Ctrl+Q       the End menu (before a game: quit)\n"
         "  Up, Down, Enter in a menu: choose a row\n"
         "  F1, ?           the help, in the game's language\n"
         "  I (held)        the whole picture over the board, while held\n"
         "  M               every sound off, or on again\n"
         "  Ctrl+Plus, Ctrl+Minus  the window a whole multiple larger or smaller\n"
         "  Ctrl+0          the window at the screen's own size\n"
         "\n"
         "Records: save.dat and score.dat are kept beside the program when it may\n"
         "write there, otherwise in $XDG_DATA_HOME/kel (~/.local/share/kel).\n"
         "Settings (the sound, the window's size): $XDG_CONFIG_HOME/kel/settings.conf\n"
         "(~/.config/kel/settings.conf).\n"
         "\n"
         "The menus speak the desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG):\n"
         "Japanese, English, German, French, Spanish or Simplified Chinese.\n";
}

int AnswerCommandLine(const CommandLine& c, std::FILE* out, std::FILE* err) {
  if (c.action == CommandLine::Play) return -1;
  if (c.action == CommandLine::Refused) {
    std::fprintf(err, "%s\nTry 'kel --help' for more information.\n", c.error.c_str());
    return 2;
  }
  const std::string text = c.action == CommandLine::Help ? HelpText() : VersionText();
  // Cleared so that a value found after the writing comes from the writing and not from an earlier
  // call.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // stdout is usually buffered, so fwrite can succeed while the disk is full; the flush brings
  // that error out before the status is chosen.
  if (std::fflush(out) == 0 && written && !std::ferror(out)) return 0;
  // Nothing is worse than an answer lost without a word.
  const int why = errno;
  std::fprintf(err, "kel: write error%s%s\n", why ? ": " : "", why ? std::strerror(why) : "");
  return 1;
}

}  // namespace kel::app
