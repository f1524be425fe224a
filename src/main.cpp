// Kel: the real window. One copy per user; a second start raises the first.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game.h"
#include "platform/host/i18n.h"
#include "platform/desktop/program.h"
#include "platform/desktop/records_folder.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/desktop/single_instance.h"
#include "platform/desktop/user_folders.h"
#include "platform/forms/ui.h"

int main(int argc, char** argv) {
  using namespace kel;
  // --help and --version answer before any window or lock.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const app::CommandLine commandLine = app::ParseCommandLine(args);
  if (int rc = app::AnswerCommandLine(commandLine, std::cout, std::cerr); rc >= 0) return rc;
  // The player's language, chosen before any thread starts.
  platform::UseLanguages(platform::LocaleFolder(platform::ProgramFolder()),
                         platform::MessageLanguagesFromEnvironment());
  platform::SingleInstance instance;
  // Another copy runs: it has been asked to come to the front.
  if (!instance.Acquire()) return 0;
  // Beside the binary if it may write there, else in the user's data folder;
  // decided once, so a run never splits its records between two places.
  const auto records = platform::RecordsFolder(platform::ProgramFolder());

  platform::SdlBackend backend;
  if (!backend.Init()) {
    std::fprintf(stderr, "kel: cannot open a window: %s\n", backend.Error().c_str());
    return 1;
  }
  instance.SetRaiseHandler([&backend] { backend.RequestRaise(); });

  {
    platform::Ui ui(backend);
    // A fresh start each run: the ball chase's turning and speed and the
    // scenes' first heights differ from one start to the next.
    ui.Rng().Seed(backend.ClockSeed());
    app::Game game(ui, records);
    game.settings = SettingsFile(platform::SettingsFolder());
    game.CommandScale = commandLine.scale;
    // A start right after a quit opens its window: nothing is left to guard
    // once the window is gone and the records are written.
    ui.OnWindowGone = [&instance] {
      instance.SetRaiseHandler(nullptr);
      instance.Release();
    };
    game.Main();
    ui.Run();
  }
  // The backend goes before the instance guard: no raise may reach it then.
  instance.SetRaiseHandler(nullptr);
  return 0;
}
