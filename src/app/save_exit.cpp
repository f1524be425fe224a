// Saving and loading the game, and the exit step that saves on the way out.
#include "app/game.h"
#include "core/records.h"
#include "platform/host/i18n.h"
#include "store/save_codec.h"

namespace kel::app {

namespace {

// "The save data is damaged."
// TRANSLATORS: Message: the saved game is damaged
const char kDamaged[] = N_("セーブデータが壊れてます。");

}  // namespace

bool Game::SaveForQuit() {
  const SaveRecord before = s.SaveRec;
  s.SaveRec.Version = SavedVersion();
  if (SaveLoad(1) == SaveLoadResult::Saved) return true;
  // Nothing was saved: Load must not offer a game that is not on disk.
  s.SaveRec = before;
  return false;
}

SaveLoadResult Game::SaveLoad(uint8_t kind) {
  if (kind == 1) {
    s.SaveRec.State = EncodeState(s.Pieces, ui.Rng(), ui.ClockSeed());
    return WriteRecordFile("save.dat", 0) ? SaveLoadResult::Saved : SaveLoadResult::NotSaved;
  }
  ReadRecordFile("save.dat", 0);
  if (DecodeState(s) == LoadResult::Damaged) {
    ui.MessageBox(platform::Tr(kDamaged));
    Lblbutton[kLoad]->Enabled = false;
    return SaveLoadResult::Damaged;
  }
  return SaveLoadResult::Loaded;
}

void Game::Unload() {
  // The menu row has saved already; any other close in this mode saves here.
  if (s.Mode == kModeQuitSave && !quitSaved_) {
    s.SaveRec.Version = SavedVersion();
    SaveLoad(1);
  }
}

}  // namespace kel::app
