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
}
SoundBackend& SoundOutput::backend() {
  return *g_backend;
}
void SoundOutput::SetPaused(bool paused) {
  g_paused = paused;
}
bool SoundOutput::paused() {
  return g_paused;
}

void SoundSource::PlayOnce(const SoundClip& clip) {
  if (clip.empty() || mute || !IsActiveAndEnabled() || g_paused) return;
  float level = std::clamp(volume, 0.0f, 1.0f);
  Trace::Emit("sound", {{"clip", clip.name}, {"source", object().name()}, {"volume", level}});
  g_backend->PlayOnce(clip, level);
}

}  // namespace mt
