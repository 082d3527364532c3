#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

SilentSoundBackend g_silent;
SoundBackend* g_backend = &g_silent;
bool g_paused = false;

}  // namespace

void SoundOutput::SetBackend(SoundBackend* backend) {
  g_backend = backend ? backend : &g_silent;
  if (g_paused) g_backend->SetPaused(true);
}
SoundBackend& SoundOutput::backend() {
  return *g_backend;
}
void SoundOutput::SetPaused(bool paused) {
  g_paused = paused;
  g_backend->SetPaused(paused);
}
bool SoundOutput::paused() {
  return g_paused;
}

SoundSource::SoundSource(const SoundSource& other)
    : Component(other),
      volume(other.volume),
      mute(other.mute),
      clip(other.clip),
      loop(other.loop) {}

uint64_t SoundSource::NextId() {
  static uint64_t next = 0;
  return ++next;
}

float SoundSource::Level() const {
  return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void SoundSource::Play() {
  if (clip.empty() || !IsActiveAndEnabled() || g_paused) return;
  playing_ = true;
  playingClip_ = clip;
  sentLevel_ = Level();
  Trace::Emit("sound", {{"event", "play"},
                        {"clip", clip.name},
                        {"source", object().name()},
                        {"volume", sentLevel_},
                        {"loop", loop}});
  g_backend->PlaySource(id_, clip, sentLevel_, loop);
}

void SoundSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  Trace::Emit("sound",
              {{"event", "stop"}, {"clip", playingClip_.name}, {"source", object().name()}});
  g_backend->StopSource(id_);
}

void SoundSource::OnFrame() {
  if (!playing_) return;
  float level = Level();
  if (level == sentLevel_) return;
  sentLevel_ = level;
  g_backend->SetSourceVolume(id_, level);
}

void SoundSource::PlayOnce(const SoundClip& sound) {
  if (sound.empty() || mute || !IsActiveAndEnabled() || g_paused) return;
  float level = std::clamp(volume, 0.0f, 1.0f);
  Trace::Emit("sound", {{"clip", sound.name}, {"source", object().name()}, {"volume", level}});
  g_backend->PlayOnce(sound, level);
}

}  // namespace mt
