// The audio device: opened on the first sound, mixed by SDL, closed again
// once it has been silent a while.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace kel::platform {

namespace {

constexpr int kRate = 22050;  // the sounds are 22050 Hz, 8-bit, mono
// A silent device still wakes the process; let it go after this long.
constexpr uint64_t kAudioLingerMs = 2000;
constexpr int kLeadInMs = 20;

}  // namespace

bool SdlBackend::OpenAudio() {
  if (audio_) return true;
  if (audioFailed_) return false;
  // Opened only while sounds play: even paused, an open device (and the
  // audio subsystem's hot-plug watch) wakes the process many times a second.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioFailed_ = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_U8;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio_) {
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
  int need = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_U8, 1, kRate);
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
    const std::vector<uint8_t> silence(kRate * kLeadInMs / 1000, 0x80);
    lead = static_cast<Uint32>(silence.size());
    SDL_QueueAudio(audio_, silence.data(), lead);
  }
  SDL_QueueAudio(audio_, data, len);
  SDL_FreeWAV(buf);
  SDL_PauseAudioDevice(audio_, 0);
  playing_ = true;
  soundEnd_ = NowMs() + static_cast<uint64_t>(lead + len) * 1000 / kRate + 1;
}

void SdlBackend::StopSound() {
  // What is queued goes; the device pauses and closes as after any sound.
  if (audio_) SDL_ClearQueuedAudio(audio_);
}

void SdlBackend::FinishSound() {
  if (!audio_) return;
  if (playing_) {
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
      soundEnd_ = now + static_cast<uint64_t>(left) * 1000 / kRate + 1;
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
