// An activity: one level of the game, a picture to colour together with the scene objects and
// event hooks that go with it. The component sits on the activity's root object.
//
// Every activity switches its own root object off when it is created (at scene load), so that
// only the one the ActivityManager chooses is ever shown; the scene builds them active for that
// reason. Each time the root becomes active again the activity starts: the time scale goes back
// to 1, `objectsToEnable` are switched on in order, and after `OnInitDelayTimer` seconds of game
// time the `OnInit` hooks run.
#pragma once

#include <cstdint>
#include <vector>

#include "game/shape_holder.h"
#include "platform/engine/component.h"
#include "platform/engine/operations.h"

namespace mt {

class Activity : public Component {
 public:
  static void RegisterOperations() {
    Operations::Register<Activity>("OnActivityInit", &Activity::OnActivityInit);
  }

  int32_t Cash = 100;          // coins awarded when the activity completes
  float OnInitDelayTimer = 0;  // seconds of game time between becoming active and OnInit
  Handle<ShapeHolder> currentShape;
  std::vector<Handle<SceneObject>> objectsToEnable;
  HookList OnInit;      // run after the start delay
  HookList OnComplete;  // run after the completion panel is shown

  // Starts the delayed start-hook step again (one more run of OnInit after the delay).
  void OnActivityInit();
  // Shows the completion panel with this activity's reward, then runs OnComplete.
  void ActivityComplete(bool isMatched);

 protected:
  void OnCreated() override;
  void OnEnabled() override;

 private:
  Task InitAfterDelay();
};

}  // namespace mt
