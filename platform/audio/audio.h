// Sounds: clips, sources that play them, and the output they go to.
//
// A clip names a sound file; a source is a component that plays clips once, at its volume.
// Every sound a source plays is recorded in the run trace as kind "sound" (clip, source,
// volume), whatever the output. The output is a backend chosen for the process: the silent one
// (the default, for headless runs and tests) plays nothing; a mixer backend plugs in behind
// the same interface. While the output is paused, nothing is played or recorded.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/component.h"

namespace mt {

struct SoundClip {
  std::string name;  // "bubble"; what the trace shows
  std::string path;  // the sound file, for backends that play it; may be empty
  bool empty() const { return name.empty() && path.empty(); }
};

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  virtual void PlayOnce(const SoundClip& clip, float volume) = 0;
};

// Plays nothing.
class SilentSoundBackend : public SoundBackend {
 public:
  void PlayOnce(const SoundClip&, float) override {}
};

class SoundOutput {
 public:
  // The backend every source plays through; null restores the silent one. Not owned.
  static void SetBackend(SoundBackend* backend);
  static SoundBackend& backend();
  // The global pause: while set, sources play nothing.
  static void SetPaused(bool paused);
  static bool paused();
};

class SoundSource : public Component {
 public:
  float volume = 1;  // 0 to 1
  bool mute = false;

  // Plays the clip once over whatever this source is playing. Nothing happens for an empty
  // clip, a muted source, one not enabled on an active object, or while the output is paused.
  void PlayOnce(const SoundClip& clip);
};

}  // namespace mt
