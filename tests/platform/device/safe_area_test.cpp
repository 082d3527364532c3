// The safe area: the screen less its covered edges, never negative.
#include <gtest/gtest.h>

#include "platform/device/device.h"
#include "platform/device/steps/device_steps.h"
#include "platform/device/safe_area_profiles.h"

namespace mt {
namespace {

// Insets are listed left, top, right, bottom, while the expected area is left, top, width, height,
// so the last two numbers of a row mean different things in the two lists.
struct SafeCase {
  const char* name;
  ScreenInsets safeInsets;
  SafeArea expected;
};

class SafeAreaTest : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeAreaTest, IsTheScreenLessItsCoveredEdges) {
  // The size is not set here, so each expected width and height below rests on the default screen
  // of a new Device.
  Device device;  // 1080x1920
  device.safeInsets = GetParam().safeInsets;
  SafeArea area = SafeAreaOf(device);
  EXPECT_EQ(area.left, GetParam().expected.left);
  EXPECT_EQ(area.top, GetParam().expected.top);
  EXPECT_EQ(area.width, GetParam().expected.width);
  EXPECT_EQ(area.height, GetParam().expected.height);
}

// Each size is the screen less both opposite insets: 1920 - 96 - 48 = 1776 high, 1080 - 30 - 40 =
// 1010 wide. Insets of 800 + 800 exceed 1080, so the width stops at 0 while left stays 800. A
// negative inset counts as 0 and does not widen the area past the screen.
INSTANTIATE_TEST_SUITE_P(
    Insets, SafeAreaTest,
    ::testing::Values(SafeCase{"None", {}, {0, 0, 1080, 1920}},
                      SafeCase{"NotchAndHomeBar", {0, 96, 0, 48}, {0, 96, 1080, 1776}},
                      SafeCase{"Sides", {30, 0, 40, 0}, {30, 0, 1010, 1920}},
                      SafeCase{"LargerThanTheScreen", {800, 0, 800, 0}, {800, 0, 0, 1920}},
                      SafeCase{"Negative", {-5, -5, 0, 0}, {0, 0, 1080, 1920}}),
    [](const auto& param) { return std::string(param.param.name); });

// `--safe-area`: insets in pixels or a simulated phone's name, for the screen it is given.
struct ParseCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only characters
  // GoogleTest accepts there.
  const char* name;
  const char* text;
  int width, height;
  bool ok;
  // Compared only when ok is true; refused rows leave it empty.
  ScreenInsets insets;
};

class ParseSafeAreaTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSafeAreaTest, ReadsInsetsOrAProfileAndRefusesTheRest) {
  const ParseCase& row = GetParam();
  // No accepted text can give -1, since negative insets are refused, so a -1 still there
  // afterwards shows that the output was not written.
  ScreenInsets insets{-1, -1, -1, -1};
  std::string why;
  ASSERT_EQ(ParseSafeArea(row.text, row.width, row.height, &insets, &why), row.ok) << why;
  if (!row.ok) {
    // The reason must quote the refused text in single quotes; for the empty text that means a
    // bare pair of quotes.
    EXPECT_NE(why.find(std::string("'") + row.text + "'"), std::string::npos) << why;
    EXPECT_EQ(insets.left, -1) << "a refused text changes nothing";
    return;
  }
  EXPECT_EQ(insets.left, row.insets.left);
  EXPECT_EQ(insets.top, row.insets.top);
  EXPECT_EQ(insets.right, row.insets.right);
  EXPECT_EQ(insets.bottom, row.insets.bottom);
}

// The given size picks a profile's upright or sideways insets, and a square counts as sideways:
// the cutout's 58 lands on the left. An inset may equal the screen's side (1080 of 1080) but not
// pass it (1921 of 1920). Names must match in full, so "notch" is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSafeAreaTest,
    ::testing::Values(ParseCase{"Pixels", "0,96,0,48", 1080, 1920, true, {0, 96, 0, 48}},
                      ParseCase{"NotchedUpright", "notched", 1125, 2436, true, {0, 132, 0, 102}},
                      ParseCase{"NotchedTurned", "notched", 2436, 1125, true, {132, 0, 132, 63}},
                      ParseCase{"SquareCountsAsTurned", "cutout", 1000, 1000, true, {58, 0, 0, 0}},
                      ParseCase{"WholeScreen", "1080,0,0,0", 1080, 1920, true, {1080, 0, 0, 0}},
                      ParseCase{"ThreeValues", "1,2,3", 1080, 1920, false, {}},
                      ParseCase{"FiveValues", "1,2,3,4,5", 1080, 1920, false, {}},
                      ParseCase{"Words", "a,b,c,d", 1080, 1920, false, {}},
                      ParseCase{"Spaces", "1, 2,3,4", 1080, 1920, false, {}},
                      ParseCase{"Fraction", "1.5,2,3,4", 1080, 1920, false, {}},
                      ParseCase{"Negative", "-1,0,0,0", 1080, 1920, false, {}},
                      ParseCase{"BeyondTheScreen", "0,1921,0,0", 1080, 1920, false, {}},
                      ParseCase{"Empty", "", 1080, 1920, false, {}},
                      ParseCase{"UnknownName", "notch", 1080, 1920, false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// Turning a notched phone: the screen's sides trade places between upright and sideways, and
// the covered edges go round with the device (the notch on the left when turned anticlockwise).
TEST(TurnDevice, TheScreenAndItsCoveredEdgesTurnWithTheDevice) {
  struct Turn {
    ScreenOrientation to;
    int width, height;
    ScreenInsets insets;
  };
  // The rows run in order on one device, each starting from the result of the row before, so they
  // can't be reordered alone. The 132 edge goes top, left, bottom, right and back to top; the
  // repeated row checks that turning to the current orientation changes nothing.
  const Turn turns[] = {
      {ScreenOrientation::LandscapeLeft, 2436, 1125, {132, 0, 102, 0}},
      {ScreenOrientation::PortraitUpsideDown, 1125, 2436, {0, 102, 0, 132}},
      {ScreenOrientation::LandscapeRight, 2436, 1125, {102, 0, 132, 0}},
      {ScreenOrientation::LandscapeRight, 2436, 1125, {102, 0, 132, 0}},  // already there
      {ScreenOrientation::Portrait, 1125, 2436, {0, 132, 0, 102}},
  };
  // The orientation is left at its default, which must be upright to agree with the size and
  // insets set here.
  Device device;
  device.screenWidth = 1125;
  device.screenHeight = 2436;
  device.safeInsets = {0, 132, 0, 102};
  for (const Turn& turn : turns) {
    TurnDevice(device, turn.to);
    SCOPED_TRACE(OrientationName(turn.to));
    EXPECT_EQ(device.orientation, turn.to);
    EXPECT_EQ(device.screenWidth, turn.width);
    EXPECT_EQ(device.screenHeight, turn.height);
    EXPECT_EQ(device.safeInsets.left, turn.insets.left);
    EXPECT_EQ(device.safeInsets.top, turn.insets.top);
    EXPECT_EQ(device.safeInsets.right, turn.insets.right);
    EXPECT_EQ(device.safeInsets.bottom, turn.insets.bottom);
  }
  // Size alone can't tell the two sideways orientations apart, so a wide screen is taken as
  // LandscapeLeft.
  EXPECT_EQ(OrientationOfScreen(1920, 1080), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(OrientationOfScreen(1080, 1920), ScreenOrientation::Portrait);
  // A square counts as upright here, unlike in the choice of a profile's insets above.
  EXPECT_EQ(OrientationOfScreen(1000, 1000), ScreenOrientation::Portrait);
}

}  // namespace
}  // namespace mt
