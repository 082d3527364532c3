// A user-interface rectangle: where a UI object sits on the screen, in pixels with y down.
//
// The rectangle's centre is its parent's point at `anchor` (0,0 the parent's top-left corner,
// 1,1 its bottom-right) moved by `offset`; `size` is its width and height before scaling. A
// root rectangle's parent is the whole screen. `scale` multiplies the rectangle and everything
// under it (x and y; z is kept for scale tweens that animate all three axes).
//
// A stretched rectangle (`stretch` on) instead spans its parent from the point at `anchorMin`
// to the point at `anchorMax` (the same fractions, y down), so that it follows the parent's
// size; `size` is not used, `offset` still moves it and `scale` still scales it about its
// centre. Panels fitted to the screen's safe area are stretched this way.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"
#include "platform/input/pointer.h"

namespace mt {

struct ScreenRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  bool Contains(ScreenPoint point) const {
    return point.x >= left && point.x <= left + width && point.y >= top && point.y <= top + height;
  }
  ScreenPoint Centre() const { return {left + width / 2, top + height / 2}; }
};

class UiRect : public Component {
 public:
  Vec2 anchor{0.5f, 0.5f};
  Vec2 offset;
  Vec2 size{100, 100};
  Vec3 scale{1, 1, 1};
  bool stretch = false;
  Vec2 anchorMin{0, 0};
  Vec2 anchorMax{1, 1};

  // The rectangle on the screen, after every ancestor's placement and scale.
  ScreenRect ScreenBounds() const;
  // The product of this rectangle's scale and its ancestors'.
  Vec2 ScreenScale() const;
  // ScreenBounds from the nearest ancestor rectangle's screen bounds and scale (the screen and
  // {1, 1} for a rectangle without one), for a walk down the tree that knows them already.
  ScreenRect BoundsIn(const ScreenRect& parent, Vec2 parentScale) const;

 protected:
  // The first rectangle of an engine starts the click routing and the drawing of the user
  // interface for it (ui_frame.h).
  void OnEnabled() override;
};

}  // namespace mt
