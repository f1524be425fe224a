// Kel in the browser. The page has filled the records folder from the
// browser's storage and holds the one-copy lock before this starts.
#include <filesystem>

#include "app/game.h"
#include "platform/ui.h"
#include "platform/web/web_backend.h"

int main() {
  using namespace kel;
  platform::WebBackend backend;
  {
    platform::Ui ui(backend);
    ui.Rng().Seed(backend.ClockSeed());
    app::Game game(ui, std::filesystem::path("/kel"));
    game.Main();
    ui.Run();
  }
  return 0;
}
