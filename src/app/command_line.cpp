#include "app/command_line.h"

#include "core/state.h"

namespace kel::app {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      // The first answer wins: `kel --help --version` helps.
      if (c.action == CommandLine::Play) c.action = CommandLine::Help;
    } else if (a == "--version" || a == "-V") {
      if (c.action == CommandLine::Play) c.action = CommandLine::Version;
    } else {
      c.action = CommandLine::Refused;
      c.refused = a;
      return c;
    }
  }
  return c;
}

std::string UsageText() { return "Usage: kel [--help | --version]\n"; }

std::string VersionText() {
  return "kel " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n";
}

std::string HelpText() {
  return UsageText() +
         "\n"
         "A winter-holiday tile puzzle. Choose a picture in the tray, press Start, and\n"
         "put its sixteen tiles back on the board, each the right way round. In the\n"
         "game, F1 shows how to play.\n"
         "\n"
         "Options:\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and exit\n"
         "\n"
         "Mouse: a left click picks a tile, a second click marks where it goes and a\n"
         "third on the same place moves it; a right click drops the pick. The wheel\n"
         "over the tray scrolls it one slot a notch.\n"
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
         "\n"
         "Records: save.dat and score.dat are kept beside the program when it may\n"
         "write there, otherwise in $XDG_DATA_HOME/kel (~/.local/share/kel).\n"
         "Settings (the sound): $XDG_CONFIG_HOME/kel/settings.conf (~/.config/kel).\n"
         "\n"
         "The menus speak the desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG):\n"
         "Japanese, English, German, French, Spanish or Simplified Chinese.\n";
}

int AnswerCommandLine(const CommandLine& c, std::ostream& out, std::ostream& err) {
  switch (c.action) {
    case CommandLine::Play: return -1;
    case CommandLine::Help:
      out << HelpText();
      out.flush();
      return out ? 0 : 1;
    case CommandLine::Version:
      out << VersionText();
      out.flush();
      return out ? 0 : 1;
    case CommandLine::Refused:
      err << "kel: unrecognised argument '" << c.refused << "'\n" << UsageText();
      return 2;
  }
  return 2;
}

}  // namespace kel::app
