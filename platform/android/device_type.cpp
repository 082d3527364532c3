/*
 * Classifies a screen as phone or tablet from its pixel size and dpi. The overloads without a
 * parameter pass on the current engine's device, so the calculation lives in one place.
 */
#include "platform/android/device_type.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace mt {

double DeviceTypeChecker::DeviceDiagonalSizeInInches(const Device& device) {
  if (!(device.dpi > 0)) return 0;  // no dpi (or NaN): no size known
  double width = double(device.screenWidth) / double(device.dpi);
  double height = double(device.screenHeight) / double(device.dpi);
  return std::sqrt(width * width + height * height);
}

ENUM_Device_Type DeviceTypeChecker::GetDeviceType(const Device& device) {
  int shorter = std::min(device.screenWidth, device.screenHeight);
  int longer = std::max(device.screenWidth, device.screenHeight);
  // Guards the division below; testing the smaller side covers both.
  if (shorter <= 0) return ENUM_Device_Type::Phone;
  bool large = DeviceDiagonalSizeInInches(device) > kTabletDiagonalInches;
  // 2560x1600 at 320 dpi is 8 by 5 inches, a diagonal of about 9.43, and 2560 / 1600 is 1: Tablet.
  // 2400x1080 divides to 2, a phone at any dpi.
  return large && longer / shorter < 2 ? ENUM_Device_Type::Tablet : ENUM_Device_Type::Phone;
}

double DeviceTypeChecker::DeviceDiagonalSizeInInches() {
  Engine* engine = Engine::Current();
  return engine ? DeviceDiagonalSizeInInches(engine->device()) : 0;
}

ENUM_Device_Type DeviceTypeChecker::GetDeviceType() {
  Engine* engine = Engine::Current();
  return engine ? GetDeviceType(engine->device()) : ENUM_Device_Type::Phone;
}

}  // namespace mt
