/*
 * Switches sound through audioSource_, which OnSceneStart looks up by tag and the two switch
 * methods then reuse. Each switch sets the volume first and then has ShowButtons swap the buttons
 * to match.
 */
#include "game/sound/sound_manager.h"

#include "game/sound/music_manager.h"
#include "platform/log/log.h"

namespace mt {

void SoundManager::RegisterOperations() {
  Operations::Register<SoundManager>("TurnSoundOn", &SoundManager::TurnSoundOn);
  Operations::Register<SoundManager>("TurnSoundOff", &SoundManager::TurnSoundOff);
  Operations::Register<SoundManager>("Changes_done", &SoundManager::Changes_done);
  Operations::Register<SoundManager>("Button_Sound", &SoundManager::Button_Sound);
}

void SoundManager::OnSceneStart() {
  SceneObject* tagged = engine().FindByTag("AudioObject");
  SoundSource* source = tagged ? tagged->Get<SoundSource>() : nullptr;
  if (source) {
    audioSource_ = source->handle<SoundSource>();
    // Any volume other than 0 counts as on, so 0.3 shows the off button.
    ShowButtons(source->volume != 0);
  } else {
    Log::Warning("No AudioSource");
  }

  // The empty test must precede m_audios[0], and the clip comparison keeps a menu track already
  // set from being started again.
  if (MusicManager* music = MusicManager::instance();
      music && !music->m_audios.empty() && !(music->currentClip() == music->m_audios[0]))
    music->Change_audio(0);
}

void SoundManager::ShowButtons(bool soundOn) {
  if (Button* on = soundOnButton.get()) on->object().SetActive(!soundOn);
  if (Button* off = soundOffButton.get()) off->object().SetActive(soundOn);
}

void SoundManager::TurnSoundOn() {
  SoundSource* source = audioSource_.get();
  if (!source) return;
  source->volume = 1;
  ShowButtons(true);
}

void SoundManager::TurnSoundOff() {
  SoundSource* source = audioSource_.get();
  if (!source) return;
  source->volume = 0;
  ShowButtons(false);
}

void SoundManager::Changes_done() {
  StartTask(CloseLater());
}

Task SoundManager::CloseLater() {
  co_await WaitGameSeconds(2);
  // The handle is resolved after the wait, so a panel destroyed in the meantime is skipped.
  if (SceneObject* panel = Setting_panal.get()) panel->SetActive(false);
}

void SoundManager::Button_Sound() {
  if (SoundSource* click = _button_Click.get()) click->PlayOnce(_button_sound);
}

}  // namespace mt
