// The level list: one button per level, locked, unlocked, framed as the next to play, or
// ticked as done, according to stored "UnlockLevel" (u): levels below u are unlocked and
// ticked, level u is unlocked and framed, levels above u are locked and show the lock.
// Choosing a level stores it under "Activity" and loads "GamePlay" through the loading screen.
//
// When its scene starts it sends "Level_selection", sets the click volume from stored
// "Volume" and shows every button's state. Button operations (bound by the scene builder):
// select (with the level number), back, rateUs, btnclick.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/engine/engine.h"
#include "platform/ui/button.h"

namespace mt {

// One level's button and its marks.
class LevelDetails {
 public:
  Handle<Button> Level;            // interactable only while the level is unlocked
  Handle<SceneObject> Border;      // frames the next level to play
  Handle<SceneObject> Tick_Mark;   // a completed level
  Handle<SceneObject> Lock_Image;  // a locked level
};

class LevelSelection : public Component {
 public:
  static void RegisterOperations();

  // Set by the scene builder.
  std::vector<LevelDetails> Levels;  // entry i is level number i
  Handle<SoundSource> audioSource;   // plays the click sound
  SoundClip btnSound;                // the click sound

  // Stores "Activity", loads "GamePlay" through the loading screen, clicks, sends
  // "Activity" + n + "Selected" and asks for an interstitial.
  void select(int levelname);
  void back();
  void rateUs();
  void btnclick();
  // Shows level i locked (Status true) or unlocked (false); a number outside the list is
  // ignored. Ticks and frames are only ever switched on here, never off, apart from the frame
  // of a locked level.
  void ButtonStatus(int i, bool Status);

 protected:
  void OnSceneStart() override;
};

}  // namespace mt
