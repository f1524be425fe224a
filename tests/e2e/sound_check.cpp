// Finds each expected sound in a recording and says whether it was heard
// whole at its moment, and whether anything else was heard. The recording
// is signed 16-bit little-endian mono, the sounds 8-bit unsigned mono WAVE
// files, both at one rate. For each sound, the offset near its moment where
// it matches the recording best (normalised correlation); it passes when the
// whole sound matches there and so does its last quarter, which a sound cut
// off early lacks. Outside the sounds so found, no sample may be louder than
// the loudest of the sounds themselves: a click or a burst of noise before,
// between or after them fails.
//
// usage: kel-sound-check RECORDING RATE MS:WAV...   (MS: the moment in the
// recording at which the sound was asked for)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The recording's samples, centred on 0 at the 8-bit sounds' scale (a
// 16-bit sample / 256), so both compare directly.
std::vector<double> ReadRecording(const std::string& path) {
  const std::vector<uint8_t> b = ReadAll(path);
  std::vector<double> out(b.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8)) / 256.0;
  return out;
}

// The samples of a PCM WAVE file's data chunk.
std::vector<uint8_t> WavSamples(const std::string& path) {
  std::vector<uint8_t> b = ReadAll(path);
  size_t i = 12;
  while (i + 8 <= b.size()) {
    uint32_t len = b[i + 4] | b[i + 5] << 8 | b[i + 6] << 16 | static_cast<uint32_t>(b[i + 7]) << 24;
    if (std::memcmp(&b[i], "data", 4) == 0) {
      size_t end = std::min(b.size(), i + 8 + static_cast<size_t>(len));
      return std::vector<uint8_t>(b.begin() + static_cast<long>(i + 8), b.begin() + static_cast<long>(end));
    }
    i += 8 + len + (len & 1);
  }
  return {};
}

// Normalised correlation of want[from, to) with rec at offset.
double Correlation(const std::vector<double>& rec, size_t offset, const std::vector<uint8_t>& want,
                   size_t from, size_t to) {
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t k = from; k < to; ++k) {
    double x = want[k] - 128.0;
    double y = offset + k < rec.size() ? rec[offset + k] : 0.0;
    sxy += x * y;
    sxx += x * x;
    syy += y * y;
  }
  if (sxx == 0 || syy == 0) return 0;
  return sxy / std::sqrt(sxx * syy);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s RECORDING RATE MS:WAV...\n", argv[0]);
    return 2;
  }
  const std::vector<double> rec = ReadRecording(argv[1]);
  // Where the sounds were found, and the loudest sample of any of them.
  std::vector<std::pair<long, long>> heard;
  double peak = 0;
  const long rate = std::strtol(argv[2], nullptr, 10);
  std::printf("recording: %zu samples, %.2f s\n", rec.size(), rec.size() / static_cast<double>(rate));
  bool ok = true;
  for (int a = 3; a < argc; ++a) {
    std::string arg = argv[a];
    size_t colon = arg.find(':');
    if (colon == std::string::npos) return 2;
    const long ms = std::strtol(arg.substr(0, colon).c_str(), nullptr, 10);
    const std::string wav = arg.substr(colon + 1);
    const std::vector<uint8_t> want = WavSamples(wav);
    if (want.empty()) {
      std::printf("%s: no samples\n", wav.c_str());
      return 2;
    }
    // From a little before the moment (the two clocks differ by a few ms)
    // to half a second after it (input and server latency).
    const long lo = std::max(0L, (ms - 100) * rate / 1000), hi = (ms + 500) * rate / 1000;
    double best = -1;
    long at = -1;
    for (long off = lo; off <= hi && off + static_cast<long>(want.size()) / 2 < static_cast<long>(rec.size());
         ++off) {
      double c = Correlation(rec, static_cast<size_t>(off), want, 0, want.size());
      if (c > best) {
        best = c;
        at = off;
      }
    }
    // The last quarter of what is audible (the files end in silence).
    size_t first = 0, last = want.size();
    while (first < want.size() && std::abs(want[first] - 128) <= 2) ++first;
    while (last > first && std::abs(want[last - 1] - 128) <= 2) --last;
    const size_t from = first + (last - first) * 3 / 4;
    const double tail = at < 0 ? 0 : Correlation(rec, static_cast<size_t>(at), want, from, last);
    const bool pass = best >= 0.9 && tail >= 0.8;
    std::printf("%s at %ld ms: found at %.1f ms (%+.1f ms), whole %.3f, last quarter %.3f: %s\n",
                wav.substr(wav.find_last_of('/') + 1).c_str(), ms, at * 1000.0 / rate,
                at * 1000.0 / rate - ms, best, tail, pass ? "heard whole" : "NOT heard whole");
    ok = ok && pass;
    for (uint8_t v : want) peak = std::max(peak, std::abs(v - 128.0));
    if (at >= 0) heard.push_back({at, at + static_cast<long>(want.size())});
  }
  // Everything else: the loudest sample outside the sounds, with a few
  // milliseconds' grace at their edges for the server's resampling.
  const long grace = rate * 5 / 1000;
  double loudest = 0;
  long where = -1;
  for (long i = 0; i < static_cast<long>(rec.size()); ++i) {
    bool inside = false;
    for (const auto& [from, to] : heard) inside = inside || (i >= from - grace && i < to + grace);
    if (!inside && std::abs(rec[i]) > loudest) {
      loudest = std::abs(rec[i]);
      where = i;
    }
  }
  const bool quiet = loudest <= peak;
  std::printf("outside the sounds: loudest %.1f at %.1f ms (the sounds' peak %.1f): %s\n", loudest,
              where * 1000.0 / rate, peak, quiet ? "nothing else heard" : "SOMETHING ELSE HEARD");
  return ok && quiet ? 0 : 1;
}
