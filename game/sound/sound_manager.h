// The sound panel: two buttons switch the volume of one source, the one on the object tagged
// "AudioObject", between full (1) and silent (0), and show which way it is. The setting lives
// on that source only (nothing is stored), so it lasts as long as the tagged object does.
//
// When its scene starts the panel finds the tagged source ("No AudioSource" in the log when
// there is none: the buttons then do nothing), shows the button that matches the source's
// volume, and has the music player play track 0, unless track 0 is already on, which then
// goes on undisturbed.
#pragma once

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/ui/button.h"

namespace mt {

class SoundManager : public Component {
 public:
  static void RegisterOperations();

  // Set by the scene builder.
  Handle<Button> soundOnButton;       // shown while the sound is off; turns it on
  Handle<Button> soundOffButton;      // shown while the sound is on; turns it off
  Handle<SceneObject> Setting_panal;  // the settings panel
  Handle<SoundSource> _button_Click;  // plays the panel's click sound
  SoundClip _button_sound;            // the panel's click sound

  void TurnSoundOn();
  void TurnSoundOff();
  // Closes the settings panel 2 s of game time later.
  void Changes_done();
  void Button_Sound();

  SoundSource* audioSource() const { return audioSource_.get(); }

 protected:
  void OnSceneStart() override;

 private:
  void ShowButtons(bool soundOn);
  Task CloseLater();

  Handle<SoundSource> audioSource_;  // the source of the object tagged "AudioObject"
};

}  // namespace mt
