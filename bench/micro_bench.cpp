// The game's hot paths on the headless backend, timed with Google Benchmark.
// The animation tick is set beside a plain memcpy of the same pixels in the
// same run, and the ratio is printed at the end (the budget is 3 x).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/records.h"
#include "core/rules.h"
#include "platform/headless/headless_backend.h"
#include "platform/gfx/text.h"
#include "platform/forms/ui.h"
#include "render/closing.h"
#include "render/compose.h"
#include "render/scenes.h"
#include "store/save_codec.h"

namespace {

namespace fs = std::filesystem;
using kel::platform::InputEvent;

fs::path TempFolder() {
  std::string tmpl = (fs::temp_directory_path() / "kel-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// A whole game on the headless backend in its own folder, driven by clicks
// at window pixels as a player would.
struct Rig {
  fs::path dir = TempFolder();
  kel::platform::HeadlessBackend backend;
  std::unique_ptr<kel::platform::Ui> ui;
  std::unique_ptr<kel::app::Game> game;

  explicit Rig(bool thirdUnlocked = false) {
    if (thirdUnlocked) {
      kel::State unlocked;
      unlocked.ScoreRec.Cleared = 3;
      kel::WriteRecord(dir, "score.dat", 1, unlocked);
    }
    ui = std::make_unique<kel::platform::Ui>(backend);
    ui->Rng().Seed(7);
    game = std::make_unique<kel::app::Game>(*ui, dir);
    game->Main();
  }
  ~Rig() {
    game.reset();
    ui.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Click(int x, int y) {
    InputEvent e;
    e.x = x;
    e.y = y;
    e.button = e.buttons = kel::platform::kLeft;
    e.kind = InputEvent::MouseDown;
    ui->Dispatch(e);
    e.kind = InputEvent::MouseUp;
    e.buttons = 0;
    ui->Dispatch(e);
    ui->PresentIfDirty();
  }

  // Thumbnail `picture` (1 to 3), then Start.
  void Play(int picture) {
    Click(43 + 68 * (picture - 1), 320);
    Click(298, 22);
  }
};

enum class Placement { Tray, Board, Half };

// Every tile half-turned; in the tray, on the board, or the first eight on
// the board and the rest in the tray. Always one consistent layout.
void Lay(kel::State& s, Placement where) {
  for (auto& p : s.Pieces) p.CellPiece = p.SlotPiece = kel::kEmpty;
  for (uint8_t i = 0; i < 16; ++i) {
    kel::PieceRec& p = s.Pieces[i];
    p.Mirror = 3;
    const bool board = where == Placement::Board || (where == Placement::Half && i < 8);
    const uint8_t place = static_cast<uint8_t>(15 - i);  // nobody in its own place
    p.OnBoard = board ? 1 : 0;
    if (board) {
      p.PosX = static_cast<int16_t>(64 * (place % 4));
      p.PosY = static_cast<int16_t>(64 * (place / 4));
      s.Pieces[place].CellPiece = i;
    } else {
      p.Slot = place;
      s.Pieces[place].SlotPiece = i;
    }
  }
  if (!kel::IsConsistentTable(s.Pieces)) std::abort();
}

const char* PlacementName(Placement p) {
  return p == Placement::Tray ? "tray" : p == Placement::Board ? "board" : "half";
}

// The pixels one tick puts on screen: sixteen 64 x 64 tiles, one 256 x 256
// picture.
constexpr size_t kTickPixels = 256 * 256;

void BM_Memcpy(benchmark::State& st) {
  std::vector<uint32_t> src(kTickPixels, 0x123456), dst(kTickPixels);
  for (auto _ : st) {
    std::memcpy(dst.data(), src.data(), kTickPixels * sizeof(uint32_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kTickPixels * sizeof(uint32_t)));
}
BENCHMARK(BM_Memcpy)->Name("memcpy_256x256");

// One animation tick as the timer runs it: the scene step, then
// ComposeTiles onto the board and the sixteen slots, which redraws only what
// the step changed. `whole`: the composition is redrawn whole every tick, as
// the first tick after a tile moved does.
void BM_Tick(benchmark::State& st, int picture, Placement where, bool whole) {
  Rig rig(picture == 3);
  rig.Play(picture);
  kel::app::Game& g = *rig.game;
  if (g.s.Mode != kel::kModePlay || g.s.SaveRec.Picture != picture) {
    st.SkipWithError("the game did not start the picture");
    return;
  }
  Lay(g.s, where);
  for (auto _ : st) {
    kel::render::SceneStep(g.s, g.Work(0).Image, g.Work(3).Image, g.Work(4).Image, g.Work(5).Image,
                           rig.ui->Rng());
    if (whole) g.composeMemo.valid = false;
    g.ComposeTiles();
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kTickPixels * sizeof(uint32_t)));
}

// The two halves of the tick on their own, to see where its time goes.
void BM_SceneOnly(benchmark::State& st, int picture) {
  Rig rig(picture == 3);
  rig.Play(picture);
  kel::app::Game& g = *rig.game;
  Lay(g.s, Placement::Half);
  for (auto _ : st) {
    kel::render::SceneStep(g.s, g.Work(0).Image, g.Work(3).Image, g.Work(4).Image, g.Work(5).Image,
                           rig.ui->Rng());
    benchmark::ClobberMemory();
  }
}

void BM_ComposeOnly(benchmark::State& st, Placement where) {
  Rig rig;
  rig.Play(1);
  kel::app::Game& g = *rig.game;
  Lay(g.s, where);
  for (auto _ : st) {
    g.composeMemo.valid = false;  // the whole composition, every time
    g.ComposeTiles();
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kTickPixels * sizeof(uint32_t)));
}

void RegisterTicks() {
  for (int picture = 1; picture <= 3; ++picture)
    benchmark::RegisterBenchmark(("scene_step/picture" + std::to_string(picture)).c_str(),
                                 [picture](benchmark::State& st) { BM_SceneOnly(st, picture); });
  for (Placement where : {Placement::Tray, Placement::Board, Placement::Half})
    benchmark::RegisterBenchmark((std::string("compose/") + PlacementName(where)).c_str(),
                                 [where](benchmark::State& st) { BM_ComposeOnly(st, where); });

  for (bool whole : {false, true})
    for (int picture = 1; picture <= 3; ++picture)
      for (Placement where : {Placement::Tray, Placement::Board, Placement::Half}) {
        std::string name = std::string(whole ? "tick_whole" : "tick") + "/picture" + std::to_string(picture) +
                           "/" + PlacementName(where);
        benchmark::RegisterBenchmark(name.c_str(), [picture, where, whole](benchmark::State& st) {
          BM_Tick(st, picture, where, whole);
        });
      }
}

// The 64 frames of the closing animation, without the display's pacing.
void BM_Closing(benchmark::State& st) {
  Rig rig;
  rig.Play(1);
  kel::app::Game& g = *rig.game;
  kel::platform::Surface board = g.PicMain.Image, work0 = g.Work(0).Image, work3 = g.Work(3).Image;
  const kel::platform::Surface frozen = work0;
  int frames = 0;
  for (auto _ : st) {
    work0 = frozen;
    frames = 0;
    kel::render::PlayClosingFrames(board, work0, work3, [&frames] { ++frames; });
    benchmark::DoNotOptimize(board.Row(0));
  }
  if (frames != 64) st.SkipWithError("the closing animation did not draw 64 frames");
  st.counters["frames"] = frames;
}
BENCHMARK(BM_Closing)->Name("closing_64_frames")->Unit(benchmark::kMicrosecond);

// The clear screen: texts, the best-times merge, score.dat read and
// written (synced) each time.
void BM_ShowClear(benchmark::State& st) {
  Rig rig;
  rig.Play(2);
  for (auto _ : st) rig.game->ShowClear();
}
BENCHMARK(BM_ShowClear)->Name("show_clear")->Unit(benchmark::kMicrosecond);

// Save and load through the game: encode, write (synced), read, decode.
void BM_SaveLoad(benchmark::State& st) {
  Rig rig;
  rig.Play(1);
  kel::app::Game& g = *rig.game;
  g.s.SaveRec.Version = 91;
  for (auto _ : st) {
    if (g.SaveLoad(1) != kel::app::SaveLoadResult::Saved) {
      st.SkipWithError("the game was not saved");
      return;
    }
    if (g.SaveLoad(0) != kel::app::SaveLoadResult::Loaded) {
      st.SkipWithError("the saved game did not load");
      return;
    }
  }
}
BENCHMARK(BM_SaveLoad)->Name("saveload_round_trip")->Unit(benchmark::kMicrosecond);

// The codec alone, without the file.
void BM_Codec(benchmark::State& st) {
  kel::State s;
  Lay(s, Placement::Half);
  s.SaveRec.Picture = 1;
  kel::Random rng(7);
  const auto pieces = s.Pieces;
  uint64_t clock = 0;
  for (auto _ : st) {
    s.SaveRec.State = kel::EncodeState(pieces, rng, ++clock);
    if (kel::DecodeState(s) != kel::LoadResult::Ok) {
      st.SkipWithError("the codec did not round-trip");
      return;
    }
  }
}
BENCHMARK(BM_Codec)->Name("save_codec_round_trip");

// The clock label's text: rendered anew (a text not kept, as every new
// second is) and found among the kept ones (a repaint of the same second).
void BM_ClockText(benchmark::State& st, bool kept) {
  const kel::platform::Font font{"", 14, true};
  int n = 0;
  for (auto _ : st) {
    std::string t = kept ? "1:23:45"
                         : std::to_string(n / 3600 % 10) + ":" + std::to_string(10 + n / 60 % 50) + ":" +
                               std::to_string(10 + n % 50);
    ++n;
    benchmark::DoNotOptimize(kel::platform::RenderText(font, t).Width);
  }
}
BENCHMARK_CAPTURE(BM_ClockText, rendered, false)->Name("clock_text_rendered");
BENCHMARK_CAPTURE(BM_ClockText, kept, true)->Name("clock_text_kept");

void BM_Deal(benchmark::State& st) {
  kel::State s;
  kel::Random rng(7);
  uint64_t clock = 0;
  for (auto _ : st) {
    kel::DealPieces(s, rng, ++clock);
    benchmark::DoNotOptimize(s.Pieces.data());
  }
}
BENCHMARK(BM_Deal)->Name("deal");

// Keeps every run's time per iteration, to set the ticks beside memcpy.
class Recorder : public benchmark::ConsoleReporter {
 public:
  // Plain text: the figures are read from logs.
  Recorder() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median of each stands for it.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.benchmark_name();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name != "median") continue;
        name = r.run_name.str();
      } else if (r.repetitions > 1) {
        continue;
      }
      ns[name] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond   ? 1e3
                                            : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                                     : 1.0);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  RegisterTicks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  benchmark::Shutdown();

  auto base = rec.ns.find("memcpy_256x256");
  if (base == rec.ns.end() || base->second <= 0) return 0;
  double worst = 0, worstWhole = 0;
  std::printf("\ntick / memcpy of the same 256x256 pixels (budget 3.0x):\n");
  for (const auto& [name, t] : rec.ns) {
    const bool whole = name.rfind("tick_whole/", 0) == 0;
    if (!whole && name.rfind("tick/", 0) != 0) continue;
    const double ratio = t / base->second;
    (whole ? worstWhole : worst) = std::max(whole ? worstWhole : worst, ratio);
    std::printf("  %-28s %8.0f ns  %5.2fx\n", name.c_str(), t, ratio);
  }
  std::printf("worst tick ratio: %.2fx\n", worst);
  std::printf("worst whole-redraw tick ratio: %.2fx\n", worstWhole);
  return 0;
}
