/*
 * Converts between screen pixels and world points for an orthographic view, and finds the camera
 * to use. Both conversions measure from the position of the camera's object with the same half
 * extents, halfHeight and halfHeight * aspect(), so in x and y they undo each other while the
 * screen size and both extents are above 0.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/placement.h"

namespace mt {

float Camera::aspect() const {
  if (aspectOverride_) return *aspectOverride_;
  const Device& device = engine().device();
  if (device.screenWidth <= 0 || device.screenHeight <= 0) return 1;
  return float(device.screenWidth) / float(device.screenHeight);
}

// On a 1080 x 1920 screen with halfHeight 5, no aspect override and the eye at the origin,
// halfWidth is 2.8125, so pixel (1080, 0) gives x 2.8125 and y 5.
Vec3 Camera::ScreenToWorld(ScreenPoint point, float depth) const {
  const Device& device = engine().device();
  float width = device.screenWidth > 0 ? float(device.screenWidth) : 1;
  float height = device.screenHeight > 0 ? float(device.screenHeight) : 1;
  Vec3 eye = WorldMapOf(object()).offset;
  float halfWidth = halfHeight * aspect();
  return {eye.x + (point.x / width * 2 - 1) * halfWidth,
          eye.y + (1 - point.y / height * 2) * halfHeight, eye.z + depth};
}

ScreenPoint Camera::WorldToScreen(Vec3 world) const {
  const Device& device = engine().device();
  Vec3 eye = WorldMapOf(object()).offset;
  float halfWidth = halfHeight * aspect();
  // A view without extent puts the point mid-screen instead of dividing by 0.
  float x = halfWidth > 0 ? ((world.x - eye.x) / halfWidth + 1) / 2 : 0.5f;
  float y = halfHeight > 0 ? (1 - (world.y - eye.y) / halfHeight) / 2 : 0.5f;
  return {x * float(device.screenWidth), y * float(device.screenHeight)};
}

void Camera::SetAspect(float widthOverHeight) {
  if (std::isfinite(widthOverHeight) && widthOverHeight > 0) aspectOverride_ = widthOverHeight;
}

Camera* Camera::Main(const Engine& engine) {
  for (Camera* camera : engine.FindAll<Camera>())
    if (camera->primary && camera->enabled()) return camera;
  return nullptr;
}

Camera* Camera::Primary(const Engine& engine) {
  for (Camera* camera : engine.FindAll<Camera>())
    if (camera->primary && camera->IsActiveAndEnabled()) return camera;
  return nullptr;
}

}  // namespace mt
