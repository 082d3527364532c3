/*
 * Turns anchors, offsets and scales into screen pixels. ScreenBounds and ScreenScale recurse up
 * through the ancestors that have a rectangle, ending at the device's screen, while BoundsIn does
 * the arithmetic of a single level. Nothing is cached, so a changed field shows in the next call.
 */
#include "platform/ui/ui_rect.h"

#include "platform/engine/engine.h"
#include "platform/ui/click_events.h"
#include "platform/ui/ui_frame.h"

namespace mt {
namespace {

const UiRect* ParentRect(const UiRect& rect) {
  // Ancestors without a UiRect are passed over, so plain grouping objects do not affect placement.
  for (const SceneObject* up = rect.object().parent(); up; up = up->parent())
    if (const UiRect* found = up->Get<UiRect>()) return found;
  return nullptr;
}

}  // namespace

Vec2 UiRect::ScreenScale() const {
  Vec2 parent{1, 1};
  if (const UiRect* up = ParentRect(*this)) parent = up->ScreenScale();
  return {parent.x * scale.x, parent.y * scale.y};
}

ScreenRect UiRect::ScreenBounds() const {
  ScreenRect parent;
  Vec2 parentScale{1, 1};
  if (const UiRect* up = ParentRect(*this)) {
    parent = up->ScreenBounds();
    parentScale = up->ScreenScale();
  } else {
    const Device& device = engine().device();
    parent = {0, 0, float(device.screenWidth), float(device.screenHeight)};
  }
  return BoundsIn(parent, parentScale);
}

ScreenRect UiRect::BoundsIn(const ScreenRect& parent, Vec2 parentScale) const {
  Vec2 own{parentScale.x * scale.x, parentScale.y * scale.y};
  if (stretch) {
    float left = parent.left + anchorMin.x * parent.width;
    float top = parent.top + anchorMin.y * parent.height;
    // The parent's width already includes its scale, so only this rectangle's own scale applies.
    // With a parent at 0 and 200 wide, anchors 0.25 to 1 and scale 0.5, the width is 75 and the
    // middle 125, so the left edge is 87.5.
    float width = (anchorMax.x - anchorMin.x) * parent.width * scale.x;
    float height = (anchorMax.y - anchorMin.y) * parent.height * scale.y;
    float middleX =
        (left + parent.left + anchorMax.x * parent.width) / 2 + offset.x * parentScale.x;
    float middleY = (top + parent.top + anchorMax.y * parent.height) / 2 + offset.y * parentScale.y;
    return {middleX - width / 2, middleY - height / 2, width, height};
  }
  // The offset takes the parent's scale but not this rectangle's own, so scaling it leaves its
  // centre in place.
  float centreX = parent.left + anchor.x * parent.width + offset.x * parentScale.x;
  float centreY = parent.top + anchor.y * parent.height + offset.y * parentScale.y;
  float width = size.x * own.x;
  float height = size.y * own.y;
  return {centreX - width / 2, centreY - height / 2, width, height};
}

void UiRect::OnEnabled() {
  ClickRouter::Of(engine());
  UiFrameSource::Of(engine());
}

}  // namespace mt
