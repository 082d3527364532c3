// The persistent music player: one object, made in the first scene and kept for the whole run,
// that carries this component and the sound source the music plays on. Track 0 is the menu
// music, track 1 the gameplay music; the sound panel and the coin counter switch between them.
//
// Hooks: OnCreated makes this player `instance` (the most recent one wins) and takes its own
// object's source as `Audio`; OnSceneStart keeps the object across scene loads.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"

namespace mt {

class MusicManager : public Component {
 public:
  static void RegisterOperations();

  // The most recently created music player; nullptr once it is gone.
  static MusicManager* instance() { return instance_.get(); }

  // Set by the scene builder.
  SoundClip Onclick;                     // the click sound
  std::vector<SoundClip> m_audios;       // music tracks: 0 the menu's, 1 the gameplay's
  Handle<SoundSource> background_audio;  // the source whose clip Change_audio replaces

  // Plays the click sound once on the player's own source.
  void onbtnClick();
  // Sets the player's source to `clip` and starts it from the beginning.
  void ChangeSound(SoundClip clip);
  // Enables (true) or disables (false) the player's own source; disabling stops it.
  void AudioSourceStatus(bool status);
  // Puts track i on background_audio, then starts the player's own source. A number that names
  // no track is logged and changes nothing.
  void Change_audio(int i);

  SoundSource* Audio() const { return Audio_.get(); }
  // The track now on background_audio (the player's own source when none is set); empty
  // when there is none.
  SoundClip currentClip() const;

 protected:
  void OnCreated() override;
  void OnSceneStart() override;

 private:
  Handle<SoundSource> Audio_;  // the source of the player's own object
  static inline Handle<MusicManager> instance_;
};

}  // namespace mt
