// A world object that loads a scene when tapped: a press on its collider shrinks it to 0.9,
// and releasing that press (wherever the pointer is then) puts its scale back to 1 and loads
// `levelName` at once, without the loading screen. The object needs a collider (HitPolygon);
// its placement carries the scale. Presses that begin elsewhere are ignored.
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace mt {

class OpenLevel : public Component {
 public:
  std::string levelName;  // the scene to load

 protected:
  void OnFrame() override;
  void OnDisabled() override { pressed_ = false; }

 private:
  bool PressedOnCollider() const;
  void SetScale(float scale);
  bool pressed_ = false;
};

}  // namespace mt
