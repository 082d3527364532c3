// The first scene's ways out: Splash fades its picture over 1.5 s of game time and then loads
// a scene by build number at once; Splashh waits 10 s of game time and loads a scene by name
// asynchronously. Both keep the screen awake.
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace mt {

class Splashh : public Component {
 public:
  std::string Scene_Name;  // the scene to load

 protected:
  void OnSceneStart() override;

 private:
  Task LoadAfterDelay();
  SceneLoad operation;
};

}  // namespace mt
