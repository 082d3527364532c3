// A camera: an orthographic view of the world from its object's placement, looking along +z.
//
// The screen is the device's (engine.device()), in pixels with y down; the view shows
// 2 * halfHeight world units from bottom to top and aspect() times that across. The aspect is
// the screen's unless the game sets one of its own (SetAspect).
#pragma once

#include <optional>

#include "platform/engine/component.h"
#include "platform/input/pointer.h"
#include "platform/engine/geometry.h"

namespace mt {

class Engine;

class Camera : public Component {
 public:
  float halfHeight = 5;  // world units from the view's centre to its top edge
  bool primary = true;   // the camera the game converts pointer positions with

  // Width over height of the view: the one set by SetAspect, else the screen's; 1 for a
  // degenerate screen.
  float aspect() const;
  // Makes the view this wide over its height whatever the screen (values of 0 or less, and
  // anything not finite, are ignored); ResetAspect goes back to the screen's.
  void SetAspect(float widthOverHeight);
  void ResetAspect() { aspectOverride_.reset(); }
  // The world point under a screen point, `depth` world units in front of the camera.
  Vec3 ScreenToWorld(ScreenPoint point, float depth) const;
  ScreenPoint WorldToScreen(Vec3 world) const;

  // The first active, enabled primary camera; nullptr when there is none.
  static Camera* Primary(const Engine& engine);
  // The first enabled primary camera on an active object, even one whose creation step has not
  // run yet (as during a scene build, when another component's creation step asks for it).
  static Camera* Main(const Engine& engine);

 private:
  std::optional<float> aspectOverride_;
};

}  // namespace mt
