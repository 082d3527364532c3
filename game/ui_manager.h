// The gameplay screen's interface: the accuracy slider and text, the confetti, the Skip button
// and the completion panel with its stars, reward line, accuracy line and buttons (Restart,
// Next, Home, rating). Its object also carries the sound source the completion clip plays on.
//
// MissionComplete opens the panel: the coins are paid first (the counter changes before the
// panel shows), then the reward line, the stars (three for a perfect picture, one otherwise),
// the panel, the confetti stops, the clip plays, and the screen name "Activity<n>Complete" is
// sent. The panel is modal: while it is open nothing under it takes a tap or a click (its scrim
// catches the pointer, the colouring loop ignores the picture, and Skip refuses), so a finished
// level cannot be skipped and paid again.
//
// Skip works once per scene: it hides itself, sends "Activity<n>Skip", asks for a rewarded ad
// without waiting for it, marks the completion as skipped and completes the activity as a
// perfect picture. Once every part of the picture is painted Skip does nothing: the painted
// completion, with its own verdict, is on its way. With no level to play (a stored level that
// names none) there is nothing to skip: the screen shows its "nothing to colour" notice, whose
// Home button is the way out, in place of Skip. Restart reloads "GamePlay" with the same level;
// Next stores the following level (a random one after the last) and reloads; Home sends "Go_Home"
// and loads "MainMenu". Every scene change goes through the scene's Loading. The rating button
// opens the app's store page.
#pragma once

#include <string>

#include "frame/singleton.h"
#include "game/star_effect.h"
#include "platform/audio/audio.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace mt {

class UIManager : public Singletonn<UIManager> {
 public:
  static void RegisterOperations();

  // The objects only this class acts on, set once by the scene builder.
  struct PanelParts {
    Handle<SceneObject> completePanel;  // inactive until completion
    Handle<StarEffect> starsController;
    Handle<SceneObject> skip_btn;
    Handle<SceneObject> noLevelNotice;  // inactive; says there is nothing to colour, with Home
  };
  void SetPanelParts(PanelParts parts);

  Handle<Text> completePanel_txt;   // the panel's accuracy line
  Handle<Text> completeReward_txt;  // the coins won by this completion
  SoundClip level_complete_audio;   // played once when the panel opens
  Handle<SceneObject> confettiParticle;
  Handle<Slider> accuracySlider;
  Handle<Text> percentageAccuracy_txt;
  bool is_skip = false;  // the player pressed Skip in this scene

  // Opens the completion panel for a reward of `cash` coins. `str` is not shown.
  void MissionComplete(std::string str, bool isMatched, int cash);
  // Whether the completion panel is showing.
  bool PanelOpen() const;
  // There is no level to play: hides Skip and shows the notice with its way home.
  void ShowNothingToColour();

  void OnclickRestart();
  void OnclickNext();
  void OnclickHome();
  void OnclickSkip();
  void Rate_us();

 private:
  Handle<SceneObject> completePanel;
  Handle<StarEffect> starsController;
  Handle<SceneObject> skip_btn;
  Handle<SceneObject> noLevelNotice;
};

}  // namespace mt
