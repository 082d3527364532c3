// The activity manager: shows the level stored under "Activity", has its palette built, and runs
// the completion chain when the picture is complete or skipped.
//
// When the gameplay scene starts it sets the time scale to 1 and calls NextActivity(): every
// configured activity is switched off, and the first entry whose LevelIndex equals the stored
// "Activity" is switched on (log "inside") and becomes `currentActivity`; then the palette is
// built. A stored level that matches no entry leaves every activity off and nothing to colour,
// with a warning, and has the UIManager offer the way home in place of Skip.
//
// The completion chain (CurrentActivityComplete): the activity's completion (coins, stars,
// panel, sound, analytics, its OnComplete hooks); unless the player skipped, the screen name
// "Activity<n>Complete" a second time and an interstitial request; then the unlock of the next
// level when this one was the frontier. The chain runs at most once per gameplay scene: a
// second call (two paints that both end on a full picture, or Skip after a completion) is
// ignored with a warning, so a level never pays twice. Without a current activity it does
// nothing: nothing is paid and nothing is unlocked.
//
// Each completion that runs is recorded in the trace as kind "activity" (event "complete",
// isMatched).
#pragma once

#include <cstdint>
#include <vector>

#include "frame/singleton.h"
#include "game/activity.h"
#include "platform/engine/component.h"
#include "platform/engine/operations.h"

namespace mt {

// One level of the game: the level number "Activity" must hold to select it, and its activity.
class ActivityData {
 public:
  int32_t LevelIndex = 0;
  Handle<mt::Activity> m_Activity;
};

class ActivityManager : public Component {
 public:
  static void RegisterOperations() {
    Operations::Register<ActivityManager>("NextActivity", &ActivityManager::NextActivity);
    Operations::Register<ActivityManager>("Init", &ActivityManager::Init);
    Operations::Register<ActivityManager>("NexActivityUnlock", &ActivityManager::NexActivityUnlock);
  }

  // The first live manager created; nullptr when there is none.
  static ActivityManager* Instance() { return instance_.get(); }

  // Every level of the game, configured with the level numbers 0 to count-1 in order.
  std::vector<ActivityData> Activity;
  Handle<mt::Activity> currentActivity;  // none until one is chosen

  // Shows the stored level and builds its palette.
  void NextActivity();
  void Init() { NextActivity(); }
  // The completion chain; isMatched: every part got its own colour (true for Skip). Whether it
  // ran (false without a current activity or when it has run already in this scene).
  bool CurrentActivityComplete(bool isMatched);
  // Stores "UnlockLevel" + 1 when the stored "Activity" is the unlock frontier.
  void NexActivityUnlock();

 protected:
  void OnCreated() override { instance_.Register(*this); }
  void OnSceneStart() override;

 private:
  static inline FirstInstance<ActivityManager> instance_;
  bool completed_ = false;  // the chain has run in this scene
};

}  // namespace mt
