// Phone or tablet from the screen's size in inches, at the boundaries of both rules.
#include <gtest/gtest.h>

#include "platform/android/device_type.h"
#include "platform/engine/engine.h"

namespace mt {
namespace {

struct Screen {
  const char* name;
  int width, height;
  float dpi;
  ENUM_Device_Type type;
};

class DeviceType : public ::testing::TestWithParam<Screen> {};

TEST_P(DeviceType, FollowsTheDiagonalAndTheSideRatio) {
  const Screen& s = GetParam();
  Device device;
  device.screenWidth = s.width;
  device.screenHeight = s.height;
  device.dpi = s.dpi;
  EXPECT_EQ(DeviceTypeChecker::GetDeviceType(device), s.type)
      << s.name << ": diagonal " << DeviceTypeChecker::DeviceDiagonalSizeInInches(device);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DeviceType,
    ::testing::Values(
        // 3.9 by 5.2 inches: exactly 6.5, which is not more than 6.5.
        Screen{"exactly_6_5_inches", 390, 520, 100, ENUM_Device_Type::Phone},
        Screen{"just_over_6_5_inches", 391, 520, 100, ENUM_Device_Type::Tablet},
        Screen{"landscape_just_over", 520, 391, 100, ENUM_Device_Type::Tablet},
        Screen{"usual_phone", 1080, 1920, 420, ENUM_Device_Type::Phone},
        Screen{"usual_tablet", 1600, 2560, 240, ENUM_Device_Type::Tablet},
        // Large but twice as long as wide: the integer quotient 2 is not less than 2.
        Screen{"long_ratio_exactly_2", 1000, 2000, 100, ENUM_Device_Type::Phone},
        Screen{"long_ratio_just_under_2", 1000, 1999, 100, ENUM_Device_Type::Tablet},
        Screen{"no_dpi", 1600, 2560, 0, ENUM_Device_Type::Phone},
        Screen{"no_width", 0, 2560, 100, ENUM_Device_Type::Phone}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DeviceTypeChecker, DiagonalInInches) {
  Device device;
  device.screenWidth = 300;
  device.screenHeight = 400;
  device.dpi = 100;
  EXPECT_DOUBLE_EQ(DeviceTypeChecker::DeviceDiagonalSizeInInches(device), 5.0);
}

TEST(DeviceTypeChecker, ReadsTheCurrentEnginesScreenAtEveryCall) {
  EXPECT_EQ(DeviceTypeChecker::GetDeviceType(), ENUM_Device_Type::Phone) << "no engine";
  EngineSettings settings;
  settings.device.screenWidth = 1600;
  settings.device.screenHeight = 2560;
  settings.device.dpi = 240;
  Engine engine(std::move(settings));
  EXPECT_EQ(DeviceTypeChecker::GetDeviceType(), ENUM_Device_Type::Tablet);
  engine.device().dpi = 480;  // the same pixels on a denser, smaller screen
  EXPECT_EQ(DeviceTypeChecker::GetDeviceType(), ENUM_Device_Type::Phone);
}

}  // namespace
}  // namespace mt
