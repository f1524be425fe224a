#include "app/command_line.h"

#include <cerrno>
#include <cstring>

#include "core/state.h"

namespace kel::app {

namespace {

struct Option {
  const char* name;
  char letter;
  CommandLine::Action action;
};
constexpr Option kOptions[] = {
    {"help", 'h', CommandLine::Help},
    {"version", 'V', CommandLine::Version},
};

CommandLine Refuse(std::string why) { return {CommandLine::Refused, "kel: " + why}; }

// A long option, "--" already taken off; its action, or a refusal.
CommandLine Long(const std::string& arg) {
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(0, eq);
  const Option* found = nullptr;
  std::string candidates;
  int matches = 0;
  for (const Option& o : kOptions) {
    if (name == o.name) {
      found = &o;
      matches = 1;
      break;
    }
    if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
      found = &o;
      ++matches;
      candidates += std::string(" '--") + o.name + "'";
    }
  }
  if (matches == 0) return Refuse("unrecognized option '--" + arg + "'");
  if (matches > 1) return Refuse("option '--" + name + "' is ambiguous; possibilities:" + candidates);
  if (eq != std::string::npos)
    return Refuse(std::string("option '--") + found->name + "' doesn't allow an argument");
  return {found->action, ""};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // Options act in order and the first answer wins (`kel --help --bogus`
  // helps); operands, wherever they stand, are looked at after them all.
  const std::string* operand = nullptr;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 2 && a.compare(0, 2, "--") == 0) {
      CommandLine c = Long(a.substr(2));
      if (c.action != CommandLine::Play) return c;
    } else if (options && a.size() > 1 && a[0] == '-') {
      // Bundled letters: the first one already answers.
      for (const Option& o : kOptions)
        if (a[1] == o.letter) return {o.action, ""};
      return Refuse(std::string("invalid option -- '") + a[1] + "'");
    } else if (!operand) {
      operand = &a;
    }
  }
  if (operand) return Refuse("extra operand '" + *operand + "'");
  return {};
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
         "put its sixteen tiles back on the board, each the right way round.\n"
         "\n"
         "Options:\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and the licence, and exit\n"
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
         "\n"
         "Records: save.dat and score.dat are kept beside the program when it may\n"
         "write there, otherwise in $XDG_DATA_HOME/kel (~/.local/share/kel).\n"
         "\n"
         "The menus speak the desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG):\n"
         "Japanese, English, German, French, Spanish or Simplified Chinese.\n";
}

int AnswerCommandLine(const CommandLine& c, std::ostream& out, std::ostream& err) {
  if (c.action == CommandLine::Play) return -1;
  if (c.action == CommandLine::Refused) {
    err << c.error << "\nTry 'kel --help' for more information.\n";
    return 2;
  }
  errno = 0;
  out << (c.action == CommandLine::Help ? HelpText() : VersionText());
  out.flush();
  if (out) return 0;
  // Nothing is worse than an answer lost without a word.
  const int why = errno;
  err << "kel: write error" << (why ? std::string(": ") + std::strerror(why) : std::string()) << "\n";
  return 1;
}

}  // namespace kel::app
