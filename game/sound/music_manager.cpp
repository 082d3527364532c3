/*
 * Plays clicks and music on Audio_, the source found on the player's own object, while
 * Change_audio writes the track to background_audio, a handle set from outside. OnCreated has to
 * run before instance() or Audio_ give anything.
 */
#include "game/sound/music_manager.h"

#include <string>

#include "platform/log/log.h"

namespace mt {

void MusicManager::RegisterOperations() {
  Operations::Register<MusicManager>("onbtnClick", &MusicManager::onbtnClick);
  Operations::Register<MusicManager>("Change_audio", &MusicManager::Change_audio);
}

void MusicManager::OnCreated() {
  instance_ = handle<MusicManager>();
  if (SoundSource* own = object().Get<SoundSource>()) Audio_ = own->handle<SoundSource>();
}

void MusicManager::OnSceneStart() {
  engine().MarkPersistent(object());
}

void MusicManager::onbtnClick() {
  if (SoundSource* audio = Audio_.get()) audio->PlayOnce(Onclick);
}

void MusicManager::ChangeSound(SoundClip clip) {
  SoundSource* audio = Audio_.get();
  if (!audio) return;
  audio->clip = std::move(clip);
  audio->Play();
}

void MusicManager::AudioSourceStatus(bool status) {
  if (SoundSource* audio = Audio_.get()) audio->SetEnabled(status);
}

void MusicManager::Change_audio(int i) {
  // With two tracks, 0 and 1 pass, while -1 and 2 are logged and leave both sources alone.
  if (i < 0 || size_t(i) >= m_audios.size()) {
    Log::Warning("Music track " + std::to_string(i) + " does not exist; the music is unchanged");
    return;
  }
  // The clip goes in before Play, so that when both handles name the same source the new track is
  // the one started.
  if (SoundSource* background = background_audio.get()) background->clip = m_audios[size_t(i)];
  if (SoundSource* audio = Audio_.get()) audio->Play();
}

SoundClip MusicManager::currentClip() const {
  if (const SoundSource* background = background_audio.get()) return background->clip;
  if (const SoundSource* audio = Audio_.get()) return audio->clip;
  return {};
}

}  // namespace mt
