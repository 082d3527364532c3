/*
 * Runs a two-state machine each frame: idle until a press lands on this object, then pressed until
 * the pointer lets go, which triggers the scene load.
 */
#include "frame/flow/open_level.h"

#include "platform/physics2d/physics2d.h"
#include "platform/render/camera.h"
#include "platform/engine/placement.h"

namespace mt {

void OpenLevel::OnFrame() {
  const Pointer& pointer = engine().pointer();
  if (!pressed_) {
    if (pointer.pressedThisFrame() && PressedOnCollider()) {
      pressed_ = true;
      SetScale(0.9f);
    }
    return;
  }
  // Checking held() too ends a press whose release frame was not seen here.
  if (pointer.releasedThisFrame() || !pointer.held()) {
    pressed_ = false;
    SetScale(1);
    engine().LoadScene(levelName);
  }
}

bool OpenLevel::PressedOnCollider() const {
  const Camera* camera = Camera::Primary(engine());
  if (!camera || !object().Get<HitPolygon>()) return false;
  Vec3 world = camera->ScreenToWorld(engine().pointer().position(), 0);
  // Where colliders overlap, only the object FirstAt() reports takes the press.
  const HitPolygon* hit = HitTest::Of(engine()).FirstAt({world.x, world.y});
  return hit && &hit->object() == &object();
}

void OpenLevel::SetScale(float scale) {
  if (Placement* placement = object().Get<Placement>()) placement->SetScale({scale, scale, 1});
}

}  // namespace mt
