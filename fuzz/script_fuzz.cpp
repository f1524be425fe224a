// The kel-script driver on arbitrary text: every line either runs or stops
// the run with status 2 and a message; nothing crashes. The game's folder
// and every file a script writes stay inside a scratch folder.
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/invariants.h"
#include "fuzz_util.h"
#include "script/kel_script.h"

namespace {

// Virtual time a script may ask for, in ms or ticks; beyond it an input
// only measures how long a long game takes.
constexpr long long kTimeBudget = 5000;

bool WithinTimeBudget(const std::string& text) {
  std::istringstream lines(text);
  long long total = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string c;
    words >> c;
    if (c != "wait" && c != "tick") continue;
    total += 1;
    // Read the numbers as the driver does; one it would refuse costs nothing.
    for (std::string w; words >> w;) {
      size_t pos = 0;
      long long v = 0;
      try {
        v = std::stoll(w, &pos);
      } catch (...) {
        continue;
      }
      if (pos == w.size() && v > 0) total += v;
      if (total > kTimeBudget) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // No path leaves the scratch folder: shots land in the current folder.
  for (char& c : text)
    if (c == '/') c = '_';
  if (!WithinTimeBudget(text)) return 0;

  // One folder for every input, entered once and emptied before each: what
  // an input wrote (records, shots) is gone before the next one starts.
  static const std::filesystem::path run = [] {
    const std::filesystem::path p = kel::fuzz::Scratch() / "run";
    std::filesystem::create_directory(p);
    if (::chdir(p.c_str()) != 0) std::abort();
    return p;
  }();
  std::error_code ec;
  std::vector<std::filesystem::path> left;
  for (const auto& e : std::filesystem::directory_iterator(run, ec)) left.push_back(e.path());
  for (const auto& p : left) std::filesystem::remove_all(p, ec);

  std::istringstream in(text);
  std::ostringstream out, err;
  // Whatever the lines did, the state stays one the game can be in.
  const int rc = kel::script::Run(in, out, err, run,
                                  [](const kel::State& s) { KEL_FUZZ_CHECK(kel::StateBroken(s).empty()); });
  KEL_FUZZ_CHECK(rc == 0 || rc == 2);
  KEL_FUZZ_CHECK((rc == 2) == (err.str().rfind("kel-script: line ", 0) == 0));
  return 0;
}
