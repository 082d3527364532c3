/*
 * Sets the aspect and the screen flag once, on creation; without a main camera only the flag
 * changes.
 */
#include "game/menus/camera_aspect.h"

#include "platform/render/camera.h"

namespace mt {

void CameraAspect::OnCreated() {
  if (Camera* camera = Camera::Main(engine())) camera->SetAspect(1.6f);
  engine().device().keepScreenOn = true;
}

}  // namespace mt
