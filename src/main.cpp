// Kel: the real window. One copy per user; a second start raises the first.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game.h"
#include "platform/host/i18n.h"
#include "platform/desktop/program.h"
#include "platform/desktop/records_folder.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_text.h"
#include "platform/sdl/wayland_activation.h"
#include "platform/desktop/single_instance.h"
#include "platform/desktop/user_folders.h"
#include "platform/forms/ui.h"
#include "platform/gfx/media.h"

int main(int argc, char** argv) {
  using namespace kel;
  // --help and --version answer before any window or lock.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const app::CommandLine commandLine = app::ParseCommandLine(args);
  if (int rc = app::AnswerCommandLine(commandLine, stdout, stderr); rc >= 0) return rc;
  // The player's language, chosen before any thread starts.
  platform::UseLanguages(platform::LocaleFolder(platform::ProgramFolder()),
                         platform::MessageLanguagesFromEnvironment());
  platform::SingleInstance instance;
  // Where only the compositor may bring a window to the front, the running
  // copy needs a token from this start to do it.
  instance.SetRaiseTokenSource(platform::WaylandActivationToken);
  // Another copy runs: it has been asked to come to the front.
  if (!instance.Acquire()) return 0;
  // Beside the binary if it may write there, else in the user's data folder;
  // decided once, so a run never splits its records between two places.
  const auto records = platform::RecordsFolder(platform::ProgramFolder());

  // The texts the build rendered are drawn from its glyphs; any other finds
  // and opens its face then. Without the glyphs of the title's face, that
  // face is found and opened while SDL starts, and the files of every face
  // the game draws are found with it.
  platform::UseGlyphAtlases(platform::atlas::kEmbeddedGlyphs, platform::atlas::kEmbeddedGlyphsCount);
  platform::WarmUpText(
      {platform::Font{app::kJapaneseFace, app::kTitlePoints, false}},
      {"", app::kDefaultFace, platform::kLatinFace, app::kJapaneseFace, platform::kChineseFace});
  platform::SdlBackend backend;
  if (!backend.Init()) {
    std::fprintf(stderr, "kel: cannot open a window: %s\n", backend.Error().c_str());
    return 1;
  }
  // The start that asked hears of the raise once the main loop has done it:
  // a quit already on its way goes first, and that start then opens.
  instance.SetDeferredRaiseHandler([&backend, &instance](std::function<void()> raised) {
    backend.RequestRaise(instance.TakeRaiseToken(), std::move(raised));
  });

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
    // The listener goes first: with no handler left it would answer a
    // raise as taken, and that start would step back for a window that is
    // gone.
    ui.OnWindowGone = [&instance] {
      instance.Release();
      instance.SetDeferredRaiseHandler(nullptr);
    };
    game.Main();
    ui.Run();
  }
  // The backend goes before the instance guard: no raise may reach it then.
  instance.SetDeferredRaiseHandler(nullptr);
  return 0;
}
