// A camera: an orthographic view of the world from its object's placement, looking along +z.
//
// The screen is the device's (engine.device()), in pixels with y down; the view shows
// 2 * halfHeight world units from bottom to top and aspect() times that across.
#pragma once

#include "platform/engine/component.h"
#include "platform/input/pointer.h"
#include "platform/render/geometry.h"

namespace mt {

class Engine;

class Camera : public Component {
 public:
  float halfHeight = 5;  // world units from the view's centre to its top edge
  bool primary = true;   // the camera the game converts pointer positions with

  // Screen width over height; 1 for a degenerate screen.
  float aspect() const;
  // The world point under a screen point, `depth` world units in front of the camera.
  Vec3 ScreenToWorld(ScreenPoint point, float depth) const;
  ScreenPoint WorldToScreen(Vec3 world) const;

  // The first active, enabled primary camera; nullptr when there is none.
  static Camera* Primary(const Engine& engine);
};

}  // namespace mt
