/*
 * Turns a press and a release into one click on a receiver. The press looks up the receiver under
 * the pointer and remembers it weakly, frames while the pointer is held record whether it
 * travelled, and the release looks up again and delivers only if the same component answers.
 */
#include "platform/ui/click_events.h"

#include <functional>

#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

Component* LiveReceiverOn(const SceneObject& object) {
  for (const auto& component : object.components())
    if (component->IsActiveAndEnabled() && dynamic_cast<ClickReceiver*>(component.get()))
      return component.get();
  return nullptr;
}

bool CatchesPointer(const SceneObject& object) {
  const Image* image = object.Get<Image>();
  if (image && image->catchesPointer && image->IsActiveAndEnabled()) return true;
  return LiveReceiverOn(object) != nullptr;
}

// The object lies in the content of a scroll view.
bool InScrollView(const SceneObject& object) {
  // Starts at the parent, so a scroll view on the object itself does not count.
  for (const SceneObject* up = object.parent(); up; up = up->parent())
    if (const ScrollView* view = up->Get<ScrollView>(); view && view->IsActiveAndEnabled())
      return true;
  return false;
}

}  // namespace

ClickReceiver* ClickRouter::ReceiverAt(ScreenPoint point) const {
  const SceneObject* top = nullptr;
  std::function<void(const SceneObject&)> visit = [&](const SceneObject& object) {
    // Returning here skips the whole subtree, while an object that merely misses the point still
    // has its children visited.
    if (!object.activeSelf() || object.destroyQueued()) return;
    const UiRect* rect = object.Get<UiRect>();
    if (rect && rect->IsActiveAndEnabled() && CatchesPointer(object) &&
        rect->ScreenBounds().Contains(point))
      top = &object;
    for (const SceneObject* child : object.children()) visit(*child);
  };
  for (const SceneObject* root : RootsInLayerOrder(engine_)) visit(*root);
  // Only the topmost object's ancestors are tried, so an image without a receiver blocks whatever
  // it covers outside that chain.
  for (const SceneObject* up = top; up; up = up->parent())
    if (Component* receiver = LiveReceiverOn(*up)) return dynamic_cast<ClickReceiver*>(receiver);
  return nullptr;
}

void ClickRouter::RunPhase() {
  const Pointer& pointer = engine_.pointer();
  if (pointer.pressedThisFrame()) {
    ClickReceiver* receiver = ReceiverAt(pointer.position());
    auto* component = dynamic_cast<Component*>(receiver);
    pressed_ = component ? component->weakSelf() : std::weak_ptr<Component>{};
    pressedAt_ = pointer.position();
    dragged_ = false;
  }
  if (pointer.held() || pointer.releasedThisFrame()) {
    const Device& device = engine_.device();
    // At 320 dpi the slop is 8 * 320 / 160 = 16 pixels; an unreported dpi counts as 160 and gives
    // 8.
    float slop = kDragSlopDp * (device.dpi > 0 ? device.dpi : 160) / 160;
    float dx = pointer.position().x - pressedAt_.x, dy = pointer.position().y - pressedAt_.y;
    // Stays set until the next press, so moving back to the start does not undo a drag.
    if (dx * dx + dy * dy > slop * slop) dragged_ = true;
  }
  if (!pointer.releasedThisFrame()) return;
  // The lock fails if the component died since the press; otherwise it keeps the component alive
  // through its own click handler.
  auto pressed = pressed_.lock();
  pressed_.reset();
  if (!pressed) return;
  if (dragged_ && InScrollView(pressed->object())) return;  // the list was dragged
  ClickReceiver* receiver = ReceiverAt(pointer.position());
  if (receiver && dynamic_cast<Component*>(receiver) == pressed.get())
    receiver->OnPointerClick({pointer.position()});
}

}  // namespace mt
