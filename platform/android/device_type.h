// Phone or tablet, from the screen's size in inches: the check the ad adapters and the level
// list use to choose banner sizes and layouts.
//
// DeviceDiagonalSizeInInches() is the screen's diagonal, sqrt((width / dpi)^2 + (height / dpi)^2)
// with the sizes in pixels, in floating point. GetDeviceType() is Tablet when that diagonal is
// greater than 6.5 inches and the longer pixel side divided by the shorter one, in integers, is
// less than 2 (so a very long, thin screen stays a phone); Phone otherwise, also for a screen
// without size or dpi. `other` is never returned. Both are computed afresh at every call, from the
// given device or the current engine's (a phone when there is no engine).
#pragma once

#include "platform/device/device.h"

namespace mt {

enum class ENUM_Device_Type { Tablet = 0, Phone = 1, other = 2 };

class DeviceTypeChecker {
 public:
  static constexpr double kTabletDiagonalInches = 6.5;

  static double DeviceDiagonalSizeInInches(const Device& device);
  static ENUM_Device_Type GetDeviceType(const Device& device);
  static double DeviceDiagonalSizeInInches();
  static ENUM_Device_Type GetDeviceType();
};

}  // namespace mt
