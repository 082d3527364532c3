// The safe area: the screen less its covered edges, never negative.
#include <gtest/gtest.h>

#include "platform/device/device.h"

namespace mt {
namespace {

struct SafeCase {
  const char* name;
  ScreenInsets safeInsets;
  SafeArea expected;
};

class SafeAreaTest : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeAreaTest, IsTheScreenLessItsCoveredEdges) {
  Device device;  // 1080x1920
  device.safeInsets = GetParam().safeInsets;
  SafeArea area = SafeAreaOf(device);
  EXPECT_EQ(area.left, GetParam().expected.left);
  EXPECT_EQ(area.top, GetParam().expected.top);
  EXPECT_EQ(area.width, GetParam().expected.width);
  EXPECT_EQ(area.height, GetParam().expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Insets, SafeAreaTest,
    ::testing::Values(SafeCase{"None", {}, {0, 0, 1080, 1920}},
                      SafeCase{"NotchAndHomeBar", {0, 96, 0, 48}, {0, 96, 1080, 1776}},
                      SafeCase{"Sides", {30, 0, 40, 0}, {30, 0, 1010, 1920}},
                      SafeCase{"LargerThanTheScreen", {800, 0, 800, 0}, {800, 0, 0, 1920}},
                      SafeCase{"Negative", {-5, -5, 0, 0}, {0, 0, 1080, 1920}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mt
