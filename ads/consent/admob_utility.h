// AdMobUtility: the hashed test-device id that the consent flow's debug mode registers, so that
// the consent service applies its debug geography on this device.
//
// The id is the MD5 digest of the device's Android ID (read through the Android bridge), written
// as 32 hexadecimal digits in upper case. The Android ID is taken as 16-bit text units, one byte
// each: a unit's own value below 128, a question mark ('?', 63) for every other unit, so a
// character outside ASCII hashes as '?' (one outside the 16-bit range, as two).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mt {

class AdMobUtility {
 public:
  AdMobUtility() = delete;

  // The hashed test-device id of this device: 32 upper-case hexadecimal digits.
  static std::string GetTestDeviceId();
  // The device's Android ID through the current engine's Android bridge; empty text (and a
  // warning) when there is no engine or no bridge.
  static std::string GetAndroidId();
  // One byte per 16-bit unit of `text` (UTF-8; a byte that is not valid UTF-8 counts as one
  // unit): the unit when below 128, else '?'.
  static std::vector<uint8_t> GetASCIIBytes(std::string_view text);
  // The MD5 digest as 32 lower-case hexadecimal digits.
  static std::string CalculateMD5Hash(const std::vector<uint8_t>& bytes);
  static std::string CalculateMD5Hash(std::string_view text);
};

}  // namespace mt
