// Sounds: clips, sources that play them, and the output they go to.
//
// A clip names a sound file; a source is a component that plays clips once, at its volume, and
// has one clip of its own that it plays (once or looping, as music) until stopped.
// Every sound a source plays is recorded in the run trace as kind "sound" (clip, source,
// volume), whatever the output; a source's own playback adds "event" ("play" with "loop", or
// "stop"). The output is the engine's sound backend (EngineSettings::backends.sound): without
// one, silence (headless runs and tests); a mixer backend plugs in behind the same interface.
// While the output is paused, nothing is played or recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace mt {

struct SoundClip {
  std::string name;  // "bubble"; what the trace shows
  std::string path;  // the sound file, for backends that play it; may be empty
  bool empty() const { return name.empty() && path.empty(); }
  bool operator==(const SoundClip&) const = default;
};

class SoundBackend : public Backend {
 public:
  virtual void PlayOnce(const SoundClip& clip, float volume) = 0;
  // A source's own playback, one clip per source: PlaySource replaces whatever that source was
  // playing and starts the clip from its beginning, repeating it while `loop` is set, until
  // StopSource. SetSourceVolume changes the level of what the source is playing. A backend
  // that has no such playback leaves these as they are: they do nothing.
  virtual void PlaySource(uint64_t /*source*/, const SoundClip& /*clip*/, float /*volume*/,
                          bool /*loop*/) {}
  virtual void StopSource(uint64_t /*source*/) {}
  virtual void SetSourceVolume(uint64_t /*source*/, float /*volume*/) {}
  // The global pause, passed on by SoundOutput::SetPaused: what is playing holds its place
  // until the pause is lifted.
  virtual void SetPaused(bool /*paused*/) {}
};

// Plays nothing.
class SilentSoundBackend : public SoundBackend {
 public:
  void PlayOnce(const SoundClip&, float) override {}
};

// One engine's sound output: its backend, or silence, and the global pause.
class SoundOutput : public EngineService<SoundOutput> {
 public:
  explicit SoundOutput(Engine& engine);
  SoundBackend& backend() { return *backend_; }
  // The global pause: while set, sources play nothing.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

 private:
  SilentSoundBackend silent_;
  SoundBackend* backend_;
  bool paused_ = false;
};

class SoundSource : public Component {
 public:
  SoundSource() = default;
  // A copy keeps the configuration (volume, mute, clip, loop) and plays nothing yet.
  SoundSource(const SoundSource& other);

  float volume = 1;   // 0 to 1; a change reaches what the source is playing within a frame
  bool mute = false;  // silences the source; its own playback goes on at level 0
  SoundClip clip;     // what Play() plays
  bool loop = false;  // Play() repeats the clip until Stop()

  // Plays the clip once over whatever this source is playing. Nothing happens for an empty
  // clip, a muted source, one not enabled on an active object, or while the output is paused.
  void PlayOnce(const SoundClip& sound);
  // Starts `clip` from its beginning, replacing what the source was playing (a source already
  // playing restarts). Nothing happens for an empty clip, a source not enabled on an active
  // object, or while the output is paused.
  void Play();
  // Ends the source's own playback; disabling or destroying the source does the same.
  void Stop();
  // From Play() until Stop(), or until the source is disabled. A clip played without `loop`
  // counts as playing until then too: only the backend knows how long a clip lasts.
  bool isPlaying() const { return playing_; }

 protected:
  void OnFrame() override;
  void OnDisabled() override { Stop(); }

 private:
  static uint64_t NextId();
  float Level() const;  // the level sent to the backend: 0 when muted

  uint64_t id_ = NextId();
  bool playing_ = false;
  SoundClip playingClip_;
  float sentLevel_ = 0;
};

}  // namespace mt
