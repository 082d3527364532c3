// The first scene's ways out: Splash fades its picture over 1.5 s of game time and then loads
// a scene by build number at once; Splashh waits 10 s of game time and loads a scene by name
// asynchronously. Both keep the screen awake.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"

namespace mt {

// The view's width over height while the splash shows.
inline constexpr float kSplashAspect = 1.6f;

// The fading splash. Its object carries a sprite (the picture), whose colour keeps its red,
// green and blue and takes `life` as its alpha: opaque while more than a second is left, then
// fading out over the last second. When created it sets the main camera's aspect ratio to 1.6
// (width over height) and keeps the screen awake.
class Splash : public Component {
 public:
  int32_t levelNum = 0;  // build number of the scene to load

 protected:
  void OnCreated() override;
  void OnFrame() override;

 private:
  float life = 1.5f;  // game seconds left
  bool leaving_ = false;
};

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
