// A scroll view: shows its content through its own rectangle, clipped to it, and lets a finger
// (or the mouse) drag the content along the view's axis.
//
// The content is a child object with a UiRect whose children are the items (laid out by a grid
// or by hand). Every frame the view measures the items' extent: content that fits is centred;
// content that does not is kept so that it never leaves a gap at either end. A press inside the
// view starts a drag; while the pointer is held the content follows it. Items still get their
// clicks: a press and release on the same item is a click, as anywhere else.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/input/pointer.h"

namespace mt {

class ScrollView : public Component {
 public:
  Handle<SceneObject> content;
  bool horizontal = true;  // false: scrolls vertically
  float padding = 0;       // pixels kept free before the first item and after the last

  // How far the content is scrolled from its start, in screen pixels (0: the first items show).
  float scrolled() const { return scrolled_; }
  // Moves the content by `pixels` along the axis (positive: towards the end), within bounds.
  void ScrollBy(float pixels);

 protected:
  void OnFrame() override;

 private:
  void Clamp();

  float scrolled_ = 0;
  bool dragging_ = false;
  float lastPointer_ = 0;
};

}  // namespace mt
