// Activities (levels) and the manager that shows one and completes it.
//
// This is the part of them that colouring needs: the current activity's picture, building the
// palette when the scene starts, and the completion call, which for now only records itself in
// the trace (kind "activity", event "complete"). Level choice, the completion panel, coins,
// analytics and unlocking come with the activity flow.
#pragma once

#include "game/shape_holder.h"
#include "platform/engine/component.h"

namespace mt {

class Activity : public Component {
 public:
  Handle<ShapeHolder> currentShape;
};

class ActivityManager : public Component {
 public:
  // The first live manager created; nullptr when there is none.
  static ActivityManager* Instance() { return instance_.get(); }

  Handle<Activity> currentActivity;

  // The picture is complete (isMatched: every part got its own colour).
  void CurrentActivityComplete(bool isMatched);

 protected:
  void OnCreated() override {
    if (!instance_) instance_ = handle<ActivityManager>();
  }
  // Builds the palette of the current activity.
  void OnSceneStart() override;

 private:
  static inline Handle<ActivityManager> instance_;
};

}  // namespace mt
