/*
 * Sizes and scales an object's rectangle against its parent's, or against the whole device screen
 * when the parent is missing or has no rectangle. The two static helpers only attach the component
 * and set its fields; the fitting itself is left to the hooks, which call Fit. Each fit is worked
 * out from the parent's bounds and the configured sizes, not from the previous scale, so repeating
 * it every frame doesn't shrink the rectangle further.
 */
#include "ads/ui/fit_in_parent.h"

#include <algorithm>

#include "platform/ui/ui_rect.h"

namespace mt::TwAds {

FitInParent& FitInParent::SpanHeight(SceneObject& object, float topGap, float bottomGap) {
  FitInParent& fit = object.Add<FitInParent>();
  fit.FillHeight = true;
  fit.TopGap = topGap;
  fit.BottomGap = bottomGap;
  return fit;
}

FitInParent& FitInParent::KeepContent(SceneObject& panel, Vec2 size, float margin) {
  FitInParent& fit = panel.Add<FitInParent>();
  fit.DesignSize = size;
  fit.Margin = margin;
  return fit;
}

void FitInParent::Fit() {
  UiRect* rect = object().Get<UiRect>();
  // A stretched rectangle is measured by DesignSize, which is also a divisor below, so without
  // both sizes it is left alone.
  if (rect == nullptr || (rect->stretch && (DesignSize.x <= 0 || DesignSize.y <= 0))) return;
  ScreenRect parent{0, 0, float(engine().device().screenWidth),
                    float(engine().device().screenHeight)};
  Vec2 parentScale{1, 1};
  if (SceneObject* up = object().parent())
    if (const UiRect* upRect = up->Get<UiRect>()) {
      parent = upRect->ScreenBounds();
      parentScale = upRect->ScreenScale();
    }
  if (parentScale.x <= 0 || parentScale.y <= 0) return;
  // The parent's room in this rectangle's own units.
  float roomX = std::max(0.0f, parent.width - 2 * Margin) / parentScale.x;
  float roomY = std::max(0.0f, parent.height - 2 * Margin) / parentScale.y;
  if (rect->stretch) {
    float fit = std::min({1.0f, roomX / DesignSize.x, roomY / DesignSize.y});
    // Margins that use up the parent give zero here; returning keeps the last scale and anchors
    // and avoids dividing by zero.
    if (fit <= 0) return;
    rect->scale.x = rect->scale.y = fit;
    // At a fit of 0.5 the anchors run from -0.5 to 1.5, twice the parent, which the scale brings
    // back to exactly one.
    rect->anchorMin = {0.5f - 0.5f / fit, 0.5f - 0.5f / fit};
    rect->anchorMax = {0.5f + 0.5f / fit, 0.5f + 0.5f / fit};
    return;
  }
  if (FillWidth) rect->size.x = parent.width / parentScale.x;
  if (FillHeight) {
    // Narrower room scales the whole rectangle down, so that its rows stay whole; it still
    // reaches from one gap to the other.
    float fit = rect->size.x > roomX && rect->size.x > 0 ? roomX / rect->size.x : 1;
    float height = std::max(0.0f, parent.height / parentScale.y - TopGap - BottomGap);
    rect->scale.x = rect->scale.y = fit;
    // Dividing by the scale cancels it: a parent 1000 high with gaps of 100 and 50 leaves 850, so
    // at 0.5 the size becomes 1700.
    rect->size.y = fit > 0 ? height / fit : 0;
    rect->anchor.y = 0;
    rect->offset.y = TopGap + height / 2;
    return;
  }
  float fit = 1;
  // A strip that fills the width is exempt, since any margin would otherwise shrink it away from
  // the parent's edges.
  if (rect->size.x > roomX && !FillWidth) fit = std::min(fit, roomX / rect->size.x);
  if (rect->size.y > roomY) fit = std::min(fit, roomY / rect->size.y);
  rect->scale.x = rect->scale.y = std::max(0.0f, fit);
}

}  // namespace mt::TwAds
