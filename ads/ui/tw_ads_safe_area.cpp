/*
 * Turns the usable part of the screen into anchors for a panel's rectangle. Refresh drives it: it
 * reads the safe area, optionally cuts away what ads cover, and calls ApplySafeArea only if that
 * room or the screen differs from the values last applied. ApplySafeArea writes the anchors, and
 * ShrinkToFit may then widen them around a scaled-down panel. Rectangles are kept here from the
 * bottom left, while the device, the ad covers and the anchors count from the top, so y is flipped
 * at each of those borders.
 */
#include "ads/ui/tw_ads_safe_area.h"

#include <fmt/format.h>

#include <algorithm>

#include "ads/config/adds.h"
#include "platform/log/log.h"
#include "platform/ui/screen_covers.h"
#include "platform/ui/ui_rect.h"

namespace mt::TwAds {

void TwAdsSafeArea::OnEnabled() {
  // The ad settings say whether the screen is upright; without them the device does.
  if (Adds* adds = Adds::Instance())
    isPortrait_ = adds->IsPortrait();
  else
    isPortrait_ = engine().device().orientation == ScreenOrientation::Portrait;
}

void TwAdsSafeArea::OnSceneStart() {
  Panel = object().Get<UiRect>();
  if (Panel == nullptr) {
    Log::Error("Cannot apply safe area - no rectangle transform found on " + object().name());
    // The whole object goes, not just this component. Panel stays null, which OnFrame and
    // ApplySafeArea both test before using it.
    engine().Destroy(object());
    return;
  }
  Refresh();
}

void TwAdsSafeArea::OnFrame() {
  // Making room for ads needs following in any orientation, as banners come and go without the
  // screen itself changing.
  if ((isPortrait_ || MakeRoomForAds) && Panel != nullptr) Refresh();
}

const std::array<Rect, 2>* TwAdsSafeArea::Simulated() const {
  switch (Sim) {
    case SimDevice::iPhoneX:
      return &NSA_iPhoneX;
    case SimDevice::iPhoneXsMax:
      return &NSA_iPhoneXsMax;
    case SimDevice::Pixel3XL_LSL:
      return &NSA_Pixel3XL_LSL;
    case SimDevice::Pixel3XL_LSR:
      return &NSA_Pixel3XL_LSR;
    case SimDevice::None:
      break;
  }
  return nullptr;
}

Rect TwAdsSafeArea::GetSafeArea() const {
  const Device& device = engine().device();
  float width = float(device.screenWidth), height = float(device.screenHeight);
  // Outside the development tools the table is null whatever Sim holds, so the device's own area
  // is used.
  if (const std::array<Rect, 2>* table = RunsInDevelopmentTools ? Simulated() : nullptr) {
    // A square screen counts as landscape.
    const Rect& n = (*table)[device.screenHeight > device.screenWidth ? 0 : 1];
    return {n.x * width, n.y * height, n.width * width, n.height * height};
  }
  SafeArea area = SafeAreaOf(device);  // from the top left
  // On a screen 2000 high, an area with top 100 and height 1850 gets y = 2000 - 1950 = 50.
  return {float(area.left), height - float(area.top + area.height), float(area.width),
          float(area.height)};
}

Rect TwAdsSafeArea::RoomLeftByAds(Rect r) const {
  ScreenCovers* covers = ScreenCovers::Find(engine());
  if (covers == nullptr) return r;
  float height = float(engine().device().screenHeight);
  // FreeArea works from the top left, so y is flipped on the way in and again on the way out.
  ScreenRect free = FreeArea({r.x, height - r.y - r.height, r.width, r.height}, covers->Covered());
  return {free.left, height - free.top - free.height, free.width, free.height};
}

void TwAdsSafeArea::Refresh() {
  Rect r = GetSafeArea();
  if (MakeRoomForAds) r = RoomLeftByAds(r);
  const Device& device = engine().device();
  // On the first call lastOrientation_ is empty and so differs from any orientation, which forces
  // one application.
  if (r != lastSafeArea_ || device.screenWidth != lastScreenWidth_ ||
      device.screenHeight != lastScreenHeight_ || lastOrientation_ != device.orientation) {
    lastScreenWidth_ = device.screenWidth;
    lastScreenHeight_ = device.screenHeight;
    lastOrientation_ = device.orientation;
    ApplySafeArea(r);
  }
}

void TwAdsSafeArea::ShrinkToFit(const Rect& r) {
  float fit = 1;
  // An empty room is skipped, because a fit of zero would become a divisor below.
  if (DesignSize.x > 0 && r.width > 0) fit = std::min(fit, r.width / DesignSize.x);
  if (DesignSize.y > 0 && r.height > 0) fit = std::min(fit, r.height / DesignSize.y);
  // Written even when the fit is 1, so that a panel shrunk earlier returns to full size once the
  // ads leave.
  Panel->scale.x = Panel->scale.y = fit;
  if (fit >= 1) return;
  // Scaled about its centre, the panel still covers exactly the room: its anchors span 1/fit.
  Vec2 centre{(Panel->anchorMin.x + Panel->anchorMax.x) / 2,
              (Panel->anchorMin.y + Panel->anchorMax.y) / 2};
  // With 800 of the 1000 pixels needed the fit is 0.8 and the anchors spread 1.25 times. This
  // relies on ApplySafeArea having just reset them; widening already widened anchors would add up.
  Vec2 half{(Panel->anchorMax.x - Panel->anchorMin.x) / 2 / fit,
            (Panel->anchorMax.y - Panel->anchorMin.y) / 2 / fit};
  Panel->anchorMin = {centre.x - half.x, centre.y - half.y};
  Panel->anchorMax = {centre.x + half.x, centre.y + half.y};
}

void TwAdsSafeArea::ApplySafeArea(Rect r) {
  // Stored before the axis options alter r, since Refresh compares it with the unaltered area;
  // storing the altered one could make every frame look like a change.
  lastSafeArea_ = r;
  const Device& device = engine().device();
  int screenWidth = device.screenWidth, screenHeight = device.screenHeight;
  if (!ConformX) {
    r.x = 0;
    r.width = float(screenWidth);
  }
  if (!ConformY) {
    r.y = 0;
    r.height = float(screenHeight);
  }
  if (screenWidth >= 1 && screenHeight >= 1 && Panel != nullptr) {
    float minX = r.x / float(screenWidth), minY = r.y / float(screenHeight);
    float maxX = (r.x + r.width) / float(screenWidth);
    float maxY = (r.y + r.height) / float(screenHeight);
    // A comparison with a not-a-number value is false, so such values are refused here too.
    if (minX >= 0 && minY >= 0 && maxX >= 0 && maxY >= 0) {
      // The fractions count from the bottom; the rectangle's anchors from the top.
      Panel->stretch = true;
      // A bottom fraction of 0.1 and a top fraction of 0.95 become anchors from 0.05 down to 0.9.
      Panel->anchorMin = {minX, 1 - maxY};
      Panel->anchorMax = {maxX, 1 - minY};
      if (MakeRoomForAds) ShrinkToFit(r);
    }
  }
  if (Logging)
    Log::Info(
        fmt::format("New safe area applied to {}: x={}, y={}, w={}, h={} on full extents "
                    "w={}, h={}",
                    object().name(), r.x, r.y, r.width, r.height, screenWidth, screenHeight));
}

}  // namespace mt::TwAds
