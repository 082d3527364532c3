#include "platform/audio/mixer/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace mt {
namespace {

int MixVolume(float volume) {
  return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

MixerSoundBackend::~MixerSoundBackend() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  if (music_) Mix_FreeMusic(music_);
  for (auto& [path, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  if (open_) Mix_CloseAudio();
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerSoundBackend::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  audioStarted_ = true;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    *error = std::string("audio device not opened: ") + Mix_GetError();
    return false;
  }
  Mix_AllocateChannels(16);
  open_ = true;
  return true;
}

Mix_Chunk* MixerSoundBackend::Chunk(const std::string& path) {
  if (auto found = chunks_.find(path); found != chunks_.end()) return found->second;
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) Log::Warning("Sound '" + path + "' not loaded: " + Mix_GetError());
  chunks_[path] = chunk;
  return chunk;
}

void MixerSoundBackend::PlayOnce(const SoundClip& clip, float volume) {
  if (!open_ || clip.path.empty()) return;
  Mix_Chunk* chunk = Chunk(clip.path);
  if (!chunk) return;
  int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) return;
  Mix_Volume(channel, MixVolume(volume));
  if (paused_) Mix_Pause(channel);  // a clip started during the pause waits for its end
}

void MixerSoundBackend::PlayMusic(const SoundClip& clip, float volume) {
  if (!open_) return;
  if (clip.path.empty()) {
    StopMusic();
    return;
  }
  Mix_VolumeMusic(MixVolume(volume));
  if (clip.path == musicPath_ && Mix_PlayingMusic()) return;
  StopMusic();
  music_ = Mix_LoadMUS(clip.path.c_str());
  if (!music_) {
    Log::Warning("Music '" + clip.path + "' not loaded: " + Mix_GetError());
    return;
  }
  musicPath_ = clip.path;
  if (Mix_PlayMusic(music_, -1) != 0)
    Log::Warning(std::string("Music not played: ") + Mix_GetError());
}

void MixerSoundBackend::StopMusic() {
  if (!open_) return;
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
  musicPath_.clear();
}

int MixerSoundBackend::playingClips() const {
  return open_ ? Mix_Playing(-1) : 0;
}

bool MixerSoundBackend::musicPlaying() const {
  return open_ && music_ && Mix_PlayingMusic();
}

void MixerSoundBackend::SetPaused(bool paused) {
  paused_ = paused;
  if (!open_) return;
  if (paused) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  } else {
    Mix_Resume(-1);
    Mix_ResumeMusic();
  }
}

}  // namespace mt
