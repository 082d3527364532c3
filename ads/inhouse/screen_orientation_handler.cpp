/*
 * Sizes and places an in-house window whenever its object is enabled. OnEnabled reads the
 * orientation, then either centres a native window in the matching container or passes
 * SetImageTransform the figures for the device type.
 */
#include "ads/inhouse/screen_orientation_handler.h"

#include "platform/android/device_type.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// The nearest ancestor with a UiRect counts, however far up; without one the screen's width stands
// in.
float ParentWidth(const UiRect& rect) {
  for (const SceneObject* up = rect.object().parent(); up; up = up->parent())
    if (const UiRect* parent = up->Get<UiRect>()) return parent->size.x;
  return float(rect.engine().device().screenWidth);
}

}  // namespace

void ScreenOrientation_Handler::SetImageTransform(UiRect& rect, Vec2 pos, Vec2 size) {
  // `pos` counts y upwards and the offset counts it downwards, so (0, 350) is stored as (0, -350).
  rect.offset = {pos.x, -pos.y};
  rect.size = {ParentWidth(rect) + size.x, size.y};
}

void ScreenOrientation_Handler::OnEnabled() {
  const Device& device = engine().device();
  bool portrait = device.orientation == ScreenOrientation::Portrait;
  UiRect* rect = object().Get<UiRect>();
  if (!rect) return;
  uiElement = rect->handle<UiRect>();
  if (m_Inhouse == InHouseType::Native) {
    SceneObject* container = (portrait ? Potrait_Container : Landscape_Container).get();
    if (container && object().parent() != container) object().SetParent(container);
    const UiRect* frame = container ? container->Get<UiRect>() : nullptr;
    rect->anchor = {0.5f, 0.5f};
    rect->offset = {0, 0};
    // Without a container, or with one that has no UiRect, the window keeps its size.
    if (frame) rect->size = frame->size;
    for (SceneObject* each : {Potrait_Container.get(), Landscape_Container.get()}) {
      if (!each) continue;
      if (Image* image = each->Get<Image>()) image->SetEnabled(false);
      each->SetActive(true);
    }
    return;
  }
  if (!portrait)
    SetImageTransform(*rect, {0, 0}, {0, 850});
  else if (DeviceTypeChecker::GetDeviceType(device) == ENUM_Device_Type::Tablet)
    SetImageTransform(*rect, {0, 250}, {0, 600});
  else
    SetImageTransform(*rect, {0, 350}, {0, 480});
}

}  // namespace mt
