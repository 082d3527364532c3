#include "platform/audio/mixer/mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace mt {
namespace {

// Channels 0 to kSourceChannels - 1 are kept for the sources' own playback; clips played once
// share the rest.
constexpr int kSourceChannels = 8;
constexpr int kChannels = 32;

int MixVolume(float volume) {
  return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

MixerSoundBackend::~MixerSoundBackend() {
  if (open_) Mix_HaltChannel(-1);
  for (auto& [path, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  if (open_) Mix_CloseAudio();
  // Without a device SDL's audio stays up until the process ends: shutting it down waits for
  // its device watcher to wake (about a tenth of a second), which would hold up the start of
  // a game on a machine without sound.
  if (audioStarted_ && open_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kSourceChannels);
  open_ = true;
  return true;
}

Mix_Chunk* MixerSoundBackend::Chunk(const std::string& path) {
  if (auto found = chunks_.find(path); found != chunks_.end()) return found->second;
  std::filesystem::path file = path;
  if (file.is_relative() && !assets_.empty()) file = assets_ / file;
  // A compressed copy beside the clip is taken in its place (the web build ships the music as
  // Ogg Vorbis); SDL_mixer tells the format from the file's bytes.
  if (file.extension() == ".wav") {
    std::error_code error;
    std::filesystem::path compressed = std::filesystem::path(file).replace_extension(".ogg");
    if (std::filesystem::is_regular_file(compressed, error)) file = compressed;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) Log::Warning("Sound '" + file.string() + "' not loaded: " + Mix_GetError());
  chunks_[path] = chunk;
  return chunk;
}

void MixerSoundBackend::PlayOnce(const SoundClip& clip, float volume) {
  if (!open_ || clip.path.empty()) return;
  Mix_Chunk* chunk = Chunk(clip.path);
  if (!chunk) return;
  int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) return;  // every shared channel is busy: this clip is dropped
  Mix_Volume(channel, MixVolume(volume));
  if (paused_) Mix_Pause(channel);  // a clip started during the pause waits for its end
}

int MixerSoundBackend::FreeSourceChannel() {
  for (int channel = 0; channel < kSourceChannels; ++channel) {
    bool taken = std::any_of(sources_.begin(), sources_.end(),
                             [channel](const auto& entry) { return entry.second == channel; });
    if (!taken) return channel;
  }
  // Every reserved channel is held: take the one whose clip has ended, if any.
  for (auto it = sources_.begin(); it != sources_.end(); ++it)
    if (!Mix_Playing(it->second)) {
      int channel = it->second;
      sources_.erase(it);
      return channel;
    }
  return -1;
}

void MixerSoundBackend::PlaySource(uint64_t source, const SoundClip& clip, float volume,
                                   bool loop) {
  if (!open_) return;
  StopSource(source);
  if (clip.path.empty()) return;
  Mix_Chunk* chunk = Chunk(clip.path);
  if (!chunk) return;
  int channel = FreeSourceChannel();
  if (channel < 0) {
    Log::Warning("Sound '" + clip.name + "' not played: every source channel is busy");
    return;
  }
  sources_[source] = channel;
  Mix_Volume(channel, MixVolume(volume));
  Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
  if (paused_) Mix_Pause(channel);
}

void MixerSoundBackend::StopSource(uint64_t source) {
  auto found = sources_.find(source);
  if (found == sources_.end()) return;
  if (open_) Mix_HaltChannel(found->second);
  sources_.erase(found);
}

void MixerSoundBackend::SetSourceVolume(uint64_t source, float volume) {
  if (auto found = sources_.find(source); found != sources_.end() && open_)
    Mix_Volume(found->second, MixVolume(volume));
}

void MixerSoundBackend::SetPaused(bool paused) {
  paused_ = paused;
  if (!open_) return;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

int MixerSoundBackend::playingClips() const {
  return open_ ? Mix_Playing(-1) : 0;
}

bool MixerSoundBackend::sourcePlaying(uint64_t source) const {
  auto found = sources_.find(source);
  return open_ && found != sources_.end() && Mix_Playing(found->second);
}

}  // namespace mt
