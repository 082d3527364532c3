// TwAdsSafeArea: keeps a user-interface panel inside the screen's safe area, the part that no
// notch, rounded corner or system bar covers.
//
// It stretches the panel's rectangle (UiRect, stretched between its anchors) over the safe area
// as fractions of the screen, along one axis or both (ConformX, ConformY); the panel's offsets
// are left as the scene set them. The safe area is the device's (Device::safeInsets, which
// `--safe-area` sets), or, while the game runs in its development tools, one of four simulated
// notched phones (Sim).
//
// Hooks: on enable, IsPortrait records whether the screen is upright portrait; on scene start
// the panel is found and fitted; every frame, when portrait was seen at enable, it is fitted
// again if the safe area, the screen size or the orientation changed. A panel enabled in any
// other orientation is fitted once at scene start and not followed afterwards.
//
// Rectangles here are in pixels with the origin at the screen's bottom-left corner. Main
// thread only.
#pragma once

#include <array>
#include <optional>

#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt {

class UiRect;

namespace TwAds {

// x, y from the bottom-left corner; width, height.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class TwAdsSafeArea : public Component {
 public:
  enum class SimDevice {
    None = 0,
    iPhoneX = 1,
    iPhoneXsMax = 2,
    Pixel3XL_LSL = 3,
    Pixel3XL_LSR = 4
  };

  // The simulated phone, for every panel; applies only while RunsInDevelopmentTools.
  static inline SimDevice Sim = SimDevice::None;
  // The game runs in its development tools rather than on a phone: the desktop window sets it.
  static inline bool RunsInDevelopmentTools = false;

  // Normalised safe areas of the simulated phones: element 0 portrait, element 1 landscape.
  std::array<Rect, 2> NSA_iPhoneX{Rect{0, 0.04187192f, 1, 0.9039409f},
                                  Rect{0.054187194f, 0.056f, 0.89162564f, 0.944f}};
  std::array<Rect, 2> NSA_iPhoneXsMax{Rect{0, 0.03794643f, 1, 0.9129464f},
                                      Rect{0.04910714f, 0.050724637f, 0.90178573f, 0.9492754f}};
  std::array<Rect, 2> NSA_Pixel3XL_LSL{Rect{0, 0, 1, 0.94222975f}, Rect{0, 0, 0.94222975f, 1}};
  std::array<Rect, 2> NSA_Pixel3XL_LSR{Rect{0, 0, 1, 0.94222975f},
                                       Rect{0.05777027f, 0, 0.94222975f, 1}};

  bool ConformX = true;  // follow the safe area horizontally
  bool ConformY = true;  // follow it vertically
  bool Logging = false;  // log each application
  // The panel also keeps clear of the banners, rectangles and in-house windows shown over the
  // scenes (ScreenCovers), in any orientation: it is fitted again every frame as they come and
  // go, so that its controls never lie under an ad (the top bar moves below a top banner while
  // one shows, and back when it hides).
  bool MakeRoomForAds = false;
  // With MakeRoomForAds: the room, in pixels, the panel's content needs (none: any). When the
  // ads leave less, the panel is shown smaller, whole, scaled about its centre over the room.
  Vec2 DesignSize;

  // Fits the panel again if the safe area, the screen size or the orientation changed.
  void Refresh();
  // The safe area in pixels.
  Rect GetSafeArea() const;
  // The largest part of `r` that no ad shown over the scenes covers.
  Rect RoomLeftByAds(Rect r) const;
  // Stretches the panel over `r` (pixels), within the axis options. Negative or not-a-number
  // fractions, or a screen without width or height, leave the panel as it is.
  void ApplySafeArea(Rect r);

  bool IsPortrait() const { return isPortrait_; }
  const Rect& LastSafeArea() const { return lastSafeArea_; }

 protected:
  void OnEnabled() override;
  void OnSceneStart() override;
  void OnFrame() override;

 private:
  const std::array<Rect, 2>* Simulated() const;
  void ShrinkToFit(const Rect& r);

  UiRect* Panel = nullptr;
  Rect lastSafeArea_;
  int lastScreenWidth_ = 0, lastScreenHeight_ = 0;
  std::optional<ScreenOrientation> lastOrientation_;  // none yet: the first refresh applies
  bool isPortrait_ = false;
};

}  // namespace TwAds
}  // namespace mt
