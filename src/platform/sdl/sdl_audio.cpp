// The audio device: opened on the first sound, mixed by SDL, closed again
// once it has been silent a while.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kel::platform {

namespace {

constexpr int kRate = 22050;  // the sounds are 22050 Hz, 8-bit, mono
// The device is signed 16-bit, whose silence is zero bytes: a server that
// fills a gap in the stream with zeros (PipeWire's PulseAudio server does)
// would make 8-bit unsigned silence a full-scale burst.
constexpr SDL_AudioFormat kFormat = AUDIO_S16SYS;
// How long `bytes` of the device's format play.
uint64_t QueuedMs(uint64_t bytes) { return bytes * 1000 / (kRate * 2); }
// A silent device still wakes the process; let it go after this long.
constexpr uint64_t kAudioLingerMs = 2000;
constexpr int kLeadInMs = 20;
constexpr int kTailMs = 250;

// With no sound card, ALSA writes its search for one to stderr, line by
// line; SDL's own error says it in one. The handler is libasound's for the
// life of the process, so the library stays loaded once loaded here.
void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsa);
}

}  // namespace

bool SdlBackend::OpenAudio() {
  if (audio_) return true;
  if (audioFailed_) return false;
  // Opened only while sounds play: even paused, an open device (and the
  // audio subsystem's hot-plug watch) wakes the process many times a second.
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioFailed_ = true;
    std::fprintf(stderr, "kel: no sound (%s); playing on in silence\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = kFormat;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio_) {
    std::fprintf(stderr, "kel: no sound device (%s); playing on in silence\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioFailed_ = true;  // no sound card: silence from now on
    return false;
  }
  // What the queue hands over is heard a buffer or two later.
  deviceMs_ = 2 * static_cast<uint64_t>(have.samples ? have.samples : want.samples) * 1000 / kRate;
  return true;
}

void SdlBackend::CloseAudio() {
  if (!audio_) return;
  SDL_CloseAudioDevice(audio_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
  playing_ = false;
}

void SdlBackend::PlaySound(const uint8_t* wav, size_t size) {
  const bool fresh = !audio_;
  if (!wav || size == 0 || !OpenAudio()) return;
  SDL_AudioSpec format;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav, static_cast<int>(size)), 1, &format, &buf, &len)) return;
  std::vector<uint8_t> converted;
  const uint8_t* data = buf;
  SDL_AudioCVT cvt;
  int need = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, kFormat, 1, kRate);
  if (need < 0) {
    SDL_FreeWAV(buf);
    return;
  }
  if (need > 0) {
    converted.resize(static_cast<size_t>(len) * cvt.len_mult);
    std::copy(buf, buf + len, converted.begin());
    cvt.buf = converted.data();
    cvt.len = static_cast<int>(len);
    if (SDL_ConvertAudio(&cvt) != 0) {
      SDL_FreeWAV(buf);
      return;
    }
    data = converted.data();
    len = static_cast<Uint32>(cvt.len_cvt);
  }
  // A new sound stops the one playing.
  SDL_ClearQueuedAudio(audio_);
  // A device just opened loses its first few milliseconds while the sound
  // server starts the stream: a short silence goes first, so that the
  // tick's attack is heard.
  Uint32 lead = 0;
  if (fresh) {
    const std::vector<uint8_t> silence(static_cast<size_t>(kRate) * 2 * kLeadInMs / 1000, 0);
    lead = static_cast<Uint32>(silence.size());
    SDL_QueueAudio(audio_, silence.data(), lead);
  }
  SDL_QueueAudio(audio_, data, len);
  SDL_FreeWAV(buf);
  SDL_PauseAudioDevice(audio_, 0);
  playing_ = true;
  soundEnd_ = NowMs() + QueuedMs(lead + len) + 1;
}

void SdlBackend::StopSound() {
  // What is queued goes; the device pauses and closes as after any sound.
  if (audio_) SDL_ClearQueuedAudio(audio_);
}

void SdlBackend::FinishSound() {
  if (!audio_) return;
  if (playing_) {
    // A sound server holds more than SDL's device does (PipeWire's does,
    // the more so on a busy machine), and what it holds when the device
    // closes is lost: silence follows the sound, so that what is lost is
    // silence. The window and the one-copy lock are gone by now.
    const std::vector<uint8_t> tail(static_cast<size_t>(kRate) * 2 * kTailMs / 1000, 0);
    SDL_QueueAudio(audio_, tail.data(), static_cast<Uint32>(tail.size()));
    soundEnd_ += QueuedMs(tail.size());
    // The sound began at most its own length before soundEnd_; the wait
    // ends there, plus what the device still holds. A device that took the
    // sound late (a busy machine) still has some of it queued then: the
    // wait goes on until the queue is empty, plus what the device holds,
    // but never a second past the plan.
    uint64_t until = soundEnd_ + deviceMs_;
    const uint64_t cap = until + 1000;
    for (uint64_t now = NowMs(); now < until && now < cap; now = NowMs()) {
      SDL_Delay(static_cast<Uint32>(std::min<uint64_t>(until - now, 10)));
      if (SDL_GetQueuedAudioSize(audio_) > 0) until = std::max(until, NowMs() + deviceMs_ + 10);
    }
  }
  CloseAudio();
}

int SdlBackend::ServiceAudio() {
  if (!audio_) return -1;
  uint64_t now = NowMs();
  if (playing_) {
    if (now < soundEnd_) return static_cast<int>(soundEnd_ - now);
    Uint32 left = SDL_GetQueuedAudioSize(audio_);
    if (left > 0) {
      soundEnd_ = now + QueuedMs(left) + 1;
      return static_cast<int>(soundEnd_ - now);
    }
    // Everything has gone to the device; what is already there still plays.
    SDL_PauseAudioDevice(audio_, 1);
    playing_ = false;
    closeAt_ = now + kAudioLingerMs;
  }
  if (now >= closeAt_) {
    CloseAudio();
    return -1;
  }
  return static_cast<int>(closeAt_ - now);
}

}  // namespace kel::platform
