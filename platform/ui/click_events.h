// Pointer clicks for user-interface objects.
//
// A click is a press and a release of the primary pointer over the same receiver. Once per
// frame, in the input phase, the router finds the topmost UI object under the pointer: among
// active objects with a UiRect that either carry an Image that catches the pointer or a live
// ClickReceiver, the last one in drawing order (roots in creation order, each parent before
// its children, children in order). The click goes to the first live receiver on that object
// or, failing that, on its nearest ancestor. An Image with nothing to receive its click still
// stops the click from reaching what lies under it.
//
// Inside a scroll view a press that travels is a drag of the list, not a click: a receiver
// within a ScrollView gets no click once the pointer has moved more than kDragSlopDp from
// where it went down, wherever it is released.
#pragma once

#include "platform/engine/engine.h"
#include "platform/input/pointer.h"

namespace mt {

// What a receiver is told about a click.
struct PointerClick {
  ScreenPoint position;  // where the pointer was released
};

// Mixed into a component that takes clicks. The router calls it only while the component is
// enabled on an active object.
class ClickReceiver {
 public:
  virtual ~ClickReceiver() = default;
  virtual void OnPointerClick(const PointerClick& click) = 0;
};

class ClickRouter : public EngineService<ClickRouter> {
 public:
  static constexpr float kDragSlopDp = 8;  // density-independent pixels (160 per inch)

  explicit ClickRouter(Engine& engine) : engine_(engine) {
    engine.AddPhaseHook(FramePhase::Input, [this] { RunPhase(); });
  }
  // The receiver that would take a click at this point, or nullptr.
  ClickReceiver* ReceiverAt(ScreenPoint point) const;
  // The object of the receiver the current press began on, or nullptr.
  const SceneObject* pressedObject() const {
    auto receiver = pressed_.lock();
    return receiver ? &receiver->object() : nullptr;
  }
  // The current press has moved beyond the drag slop since it went down.
  bool dragged() const { return dragged_; }
  void RunPhase();

 private:
  Engine& engine_;
  std::weak_ptr<Component> pressed_;  // the receiver the current press began on
  ScreenPoint pressedAt_;             // where the current press went down
  bool dragged_ = false;              // it has moved beyond the slop since
};

// The user-interface object selected last: the button that took the latest click (from the
// pointer or a script), for handlers that act on the button that was just pressed.
class UiSelection : public EngineService<UiSelection> {
 public:
  explicit UiSelection(Engine& /*engine*/) {}
  SceneObject* selected() const { return selected_.get(); }
  void Select(SceneObject& object) { selected_ = object.handle(); }

 private:
  Handle<SceneObject> selected_;
};

}  // namespace mt
