// Sound on the desktop through SDL2_mixer: short clips on mixing channels, one music track
// looping on the music channel, and the global pause, which halts both until it is lifted.
//
// Clips are loaded from their file on first use and kept. A clip whose file is missing or
// unreadable is logged once and stays silent; the game goes on.
#pragma once

#include <map>
#include <string>

#include "platform/audio/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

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

  void PlayOnce(const SoundClip& clip, float volume) override;

  // Loops the clip as music (replacing the current track); an empty clip stops the music.
  void PlayMusic(const SoundClip& clip, float volume);
  void StopMusic();
  // The global pause: every channel and the music hold where they are.
  void SetPaused(bool paused);

  // Clips sounding now (paused ones included), and whether music is loaded and playing.
  int playingClips() const;
  bool musicPlaying() const;
  bool paused() const { return paused_; }

 private:
  Mix_Chunk* Chunk(const std::string& path);

  bool open_ = false;
  bool audioStarted_ = false;
  std::map<std::string, Mix_Chunk*> chunks_;  // null: could not be loaded
  Mix_Music* music_ = nullptr;
  std::string musicPath_;
  bool paused_ = false;
};

}  // namespace mt
