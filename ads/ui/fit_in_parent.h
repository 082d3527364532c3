// FitInParent: keeps a window of the ad kit (an in-house card, banner strip or native box)
// whole inside its parent's rectangle, which the safe area fits: a rectangle larger than the
// parent, less a margin on each side, is scaled down (both axes alike, about its centre) until
// it fits, never clipped; one that fits keeps its own size. With FillWidth it spans the parent's
// width first (a strip across the screen); with FillHeight a rectangle anchored at its parent's
// top spans the parent's height but for TopGap above and BottomGap below it (a list under a top
// bar, which grows and shrinks as the parent makes room for ads). Followed every frame, so that
// a turn of the device, a new safe area or a banner shows at once. Main thread only.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt::TwAds {

class FitInParent : public Component {
 public:
  float Margin = 0;         // pixels kept free on each side
  bool FillWidth = false;   // span the parent's width
  bool FillHeight = false;  // span the parent's height between the gaps (anchored at the top)
  float TopGap = 0, BottomGap = 0;  // pixels, in the parent's units
  // For a stretched panel (a scrim over its parent with a card in its middle): the size, in
  // pixels, that its content needs. When the parent is smaller the panel is scaled down about
  // its centre, content and all, and its anchors widened so that it still spans the parent.
  Vec2 DesignSize;

  // Fits the rectangle now.
  void Fit();

  // Makes `object` span its parent's height between the gaps (FillHeight).
  static FitInParent& SpanHeight(SceneObject& object, float topGap, float bottomGap);
  // Keeps a stretched panel's content of `size` inside its parent, `margin` from its edges.
  static FitInParent& KeepContent(SceneObject& panel, Vec2 size, float margin);

 protected:
  void OnSceneStart() override { Fit(); }
  void OnEnabled() override { Fit(); }
  void OnFrame() override { Fit(); }
};

}  // namespace mt::TwAds
