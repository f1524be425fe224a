// Kel in the browser. The page has filled the records folder from the
// browser's storage and holds the one-copy lock before this starts.
#include <emscripten.h>

#include <filesystem>

#include "app/game.h"
#include "platform/host/i18n.h"
#include "platform/forms/ui.h"
#include "platform/web/web_backend.h"

// The browser's languages, most wanted first, as gettext names them
// (de_DE:fr).
EM_JS(void, kel_languages, (char* out, int size), { stringToUTF8(Module.kel.languages(), out, size); });

int main() {
  using namespace kel;
  char languages[256] = "";
  kel_languages(languages, sizeof languages);
  platform::UseLanguages({}, languages);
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
