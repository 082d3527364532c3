// Sound on the desktop through SDL2_mixer: clips played once go to shared mixing channels; each
// sound source's own playback (its clip, once or looping, as the music player's track) gets a
// channel reserved for it while it plays. The global pause holds every channel.
//
// Clips are loaded from their file on first use and kept. A relative clip path is looked up in
// the asset folder (SetAssetFolder; the build's assets, where the sounds are synthesised). A
// clip whose file is missing or unreadable is logged once and stays silent; the game goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/audio/audio.h"

struct Mix_Chunk;

namespace mt {

class MixerSoundBackend : public SoundBackend {
 public:
  MixerSoundBackend() = default;
  ~MixerSoundBackend() override;
  MixerSoundBackend(const MixerSoundBackend&) = delete;
  MixerSoundBackend& operator=(const MixerSoundBackend&) = delete;

  // Opens the audio device; false with an error text when there is none.
  bool Open(std::string* error);
  bool open() const { return open_; }
  // Where relative clip paths are looked up.
  void SetAssetFolder(std::filesystem::path folder) { assets_ = std::move(folder); }

  void PlayOnce(const SoundClip& clip, float volume) override;
  void PlaySource(uint64_t source, const SoundClip& clip, float volume, bool loop) override;
  void StopSource(uint64_t source) override;
  void SetSourceVolume(uint64_t source, float volume) override;
  void SetPaused(bool paused) override;

  // Clips sounding now (paused ones included), and whether a source's own clip is sounding.
  int playingClips() const;
  bool sourcePlaying(uint64_t source) const;
  bool paused() const { return paused_; }

 private:
  Mix_Chunk* Chunk(const std::string& path);
  int FreeSourceChannel();

  bool open_ = false;
  bool audioStarted_ = false;
  bool paused_ = false;
  std::filesystem::path assets_;
  std::map<std::string, Mix_Chunk*> chunks_;  // null: could not be loaded
  std::map<uint64_t, int> sources_;           // source -> its reserved channel
};

}  // namespace mt
