/*
 * Gates and traces sounds before passing them to the engine's backend. Play() starts a source's
 * own playback under its id, OnFrame() sends level changes while it lasts, and Stop() ends it;
 * PlayOnce() goes out without an id and leaves that state alone.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/trace/trace.h"

namespace mt {
SoundOutput::SoundOutput(Engine& engine)
    : backend_(engine.backends().sound ? engine.backends().sound.get() : &silent_) {}

void SoundOutput::SetPaused(bool paused) {
  paused_ = paused;
  backend_->SetPaused(paused);
}

// The copy draws its own id_; with a shared one, its Stop() would end the original's sound in the
// backend.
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
  if (clip.empty() || !IsActiveAndEnabled() || SoundOutput::Of(engine()).paused()) return;
  playing_ = true;
  // Remembered so that Stop() traces the clip that was started, even if `clip` has changed since.
  playingClip_ = clip;
  sentLevel_ = Level();
  Trace::Emit("sound", {{"event", "play"},
                        {"clip", clip.name},
                        {"source", object().name()},
                        {"volume", sentLevel_},
                        {"loop", loop}});
  SoundOutput::Of(engine()).backend().PlaySource(id_, clip, sentLevel_, loop);
}

void SoundSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  Trace::Emit("sound",
              {{"event", "stop"}, {"clip", playingClip_.name}, {"source", object().name()}});
  SoundOutput::Of(engine()).backend().StopSource(id_);
}

void SoundSource::OnFrame() {
  if (!playing_) return;
  float level = Level();
  // Compared after clamping, so raising `volume` from 1 to 1.5 sends nothing.
  if (level == sentLevel_) return;
  sentLevel_ = level;
  SoundOutput::Of(engine()).backend().SetSourceVolume(id_, level);
}

void SoundSource::PlayOnce(const SoundClip& sound) {
  // Unlike in Play(), a muted source is turned away here: a one-off clip gets no later volume
  // update that could make it audible.
  if (sound.empty() || mute || !IsActiveAndEnabled() || SoundOutput::Of(engine()).paused()) return;
  float level = std::clamp(volume, 0.0f, 1.0f);
  Trace::Emit("sound", {{"clip", sound.name}, {"source", object().name()}, {"volume", level}});
  SoundOutput::Of(engine()).backend().PlayOnce(sound, level);
}

}  // namespace mt
