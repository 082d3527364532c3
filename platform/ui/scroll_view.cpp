#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

// The extent of the content's active items along the axis, in screen pixels; false when it
// has none.
bool ItemsExtent(const SceneObject& content, const UiRect& contentRect, bool horizontal, float* low,
                 float* high) {
  *low = std::numeric_limits<float>::max();
  *high = std::numeric_limits<float>::lowest();
  // Each item is placed in the content's rectangle, measured once for all of them.
  const ScreenRect contentBounds = contentRect.ScreenBounds();
  const Vec2 contentScale = contentRect.ScreenScale();
  for (const SceneObject* item : content.children()) {
    if (!item->activeSelf()) continue;
    const UiRect* rect = item->Get<UiRect>();
    if (!rect) continue;
    // The item's place at its own scale 1, so that an item popping up does not move the row.
    ScreenPoint centre = rect->BoundsIn(contentBounds, contentScale).Centre();
    Vec2 scale{contentScale.x * rect->scale.x, contentScale.y * rect->scale.y};
    float half = horizontal ? rect->size.x * scale.x / rect->scale.x / 2
                            : rect->size.y * scale.y / rect->scale.y / 2;
    if (!std::isfinite(half)) continue;
    *low = std::min(*low, (horizontal ? centre.x : centre.y) - std::abs(half));
    *high = std::max(*high, (horizontal ? centre.x : centre.y) + std::abs(half));
  }
  return *low <= *high;
}

}  // namespace

void ScrollView::ScrollBy(float pixels) {
  scrolled_ += pixels;
  Clamp();
}

void ScrollView::OnFrame() {
  const Pointer& pointer = engine().pointer();
  const UiRect* view = object().Get<UiRect>();
  if (!view) return;
  float along = horizontal ? pointer.position().x : pointer.position().y;
  if (pointer.pressedThisFrame() && view->ScreenBounds().Contains(pointer.position())) {
    dragging_ = true;
    lastPointer_ = along;
  }
  if (dragging_ && pointer.held()) {
    scrolled_ += lastPointer_ - along;
    lastPointer_ = along;
  }
  if (!pointer.held()) dragging_ = false;
  Clamp();
}

void ScrollView::Clamp() {
  const UiRect* view = object().Get<UiRect>();
  SceneObject* box = content.get();
  UiRect* rect = box ? box->Get<UiRect>() : nullptr;
  if (!view || !rect) return;
  float scale = horizontal ? view->ScreenScale().x : view->ScreenScale().y;
  if (scale <= 0) return;
  // Measure where the items would be with the content at its resting place.
  (horizontal ? rect->offset.x : rect->offset.y) = 0;
  float low = 0, high = 0;
  bool any = ItemsExtent(*box, *rect, horizontal, &low, &high);
  ScreenRect bounds = view->ScreenBounds();
  float viewLow = horizontal ? bounds.left : bounds.top;
  float viewHigh = viewLow + (horizontal ? bounds.width : bounds.height);
  float inset = std::min(std::max(padding, 0.0f) * scale, (viewHigh - viewLow) / 2);
  viewLow += inset;
  viewHigh -= inset;
  float shift = 0;  // moves the items from their resting place, in screen pixels
  if (!any || high - low <= viewHigh - viewLow) {
    scrolled_ = 0;  // fits: centred
    shift = ((low + high) - (viewLow + viewHigh)) / 2;
  } else {
    scrolled_ = std::clamp(scrolled_, 0.0f, (high - low) - (viewHigh - viewLow));
    shift = (low - viewLow) + scrolled_;
  }
  (horizontal ? rect->offset.x : rect->offset.y) = -shift / scale;
}

}  // namespace mt
