// Kel in the browser. The page fills the records folder and the settings
// from the browser's storage once it holds the one-copy lock, before the
// game reads them; it keeps what the game writes in both (web/page.js).
//
// The loop is the browser's: main sets the game up and returns, and the
// page calls kel_turn each time input comes or the wait it was given is
// over. Only the game's own modal loops (the message box, the closing fold)
// suspend the program and wait inside it.
#include <emscripten.h>

#include <filesystem>

#include "app/game.h"
#include "platform/forms/ui.h"
#include "platform/host/i18n.h"
#include "platform/web/web_backend.h"

// The browser's languages, most wanted first, as gettext names them
// (de_DE:fr).
EM_JS(void, kel_languages, (char* out, int size), { stringToUTF8(Module.kel.languages(), out, size); });
// Hands the loop to the page: the first wait, in ms (-1: until input).
EM_JS(void, kel_drive, (int timeoutMs), { Module.kel.drive(timeoutMs); });
// Waits for the one-copy lock and the records from the browser's storage:
// false where another tab plays, and then no file may be read.
EM_ASYNC_JS(int, kel_records, (), { return (await Module.kel.records()) ? 1 : 0; });

namespace {

// The generator is seeded before the game is made, as on the desktop.
kel::platform::Ui& Seeded(kel::platform::Ui& ui, uint64_t seed) {
  ui.Rng().Seed(seed);
  return ui;
}

struct Session {
  kel::platform::WebBackend backend;
  kel::platform::Ui ui{backend};
  kel::app::Game game{Seeded(ui, backend.ClockSeed()), std::filesystem::path("/kel")};
};

Session* session = nullptr;

}  // namespace

// One turn of the loop; how long the page may wait before the next (-1:
// until input comes, -2: the game has closed, and no turn comes again).
extern "C" EMSCRIPTEN_KEEPALIVE int kel_turn() {
  if (!session) return -2;
  const int timeout = session->ui.Turn();
  if (session->ui.Closed()) {
    delete session;
    session = nullptr;
    return -2;
  }
  // The records the game wrote reach the storage as it writes them (the
  // page watches the records folder); what it made without writing, such as
  // a first start's empty records, goes before the wait.
  session->backend.Persist();
  return timeout;
}

int main() {
  using namespace kel;
  char languages[256] = "";
  kel_languages(languages, sizeof languages);
  platform::UseLanguages({}, languages);
  // What reads no file is made while the page still waits for the lock.
  session = new Session;
  if (!kel_records()) {
    delete session;
    session = nullptr;
    return 0;
  }
  session->game.settings = SettingsFile(std::filesystem::path("/kel-settings"));
  session->game.Main();
  kel_drive(kel_turn());
  return 0;
}
