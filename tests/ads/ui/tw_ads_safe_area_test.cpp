// Safe-area fitting: the panel's anchors follow the device's safe area (or a simulated phone's
// in the development tools), on one axis or both, only on a change, never from bad values.
#include "ads/ui/tw_ads_safe_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using TwAds::Rect;
using TwAds::TwAdsSafeArea;

// A panel with the component on a device of the given screen, not yet started.
class SafeArea : public ::testing::Test {
 protected:
  // Both switches are static, so they outlive a test. Clearing them before and after each one
  // keeps a simulated phone from leaking into the next test, even when an assertion fails.
  SafeArea() {
    TwAdsSafeArea::Sim = TwAdsSafeArea::SimDevice::None;
    TwAdsSafeArea::RunsInDevelopmentTools = false;
  }
  ~SafeArea() override {
    TwAdsSafeArea::Sim = TwAdsSafeArea::SimDevice::None;
    TwAdsSafeArea::RunsInDevelopmentTools = false;
  }
  // Sets only the size and orientation; the safe insets stay as they are, and a test that needs
  // them sets them separately.
  void Screen(int width, int height, ScreenOrientation orientation = ScreenOrientation::Portrait) {
    engine.device().screenWidth = width;
    engine.device().screenHeight = height;
    engine.device().orientation = orientation;
  }
  // The rectangle is added before the fitting component, and the axis options are set before the
  // first frame does any fitting. Call this before Anchors(), which reads through the pointer
  // stored here.
  TwAdsSafeArea& Panel(bool conformX = true, bool conformY = true) {
    SceneObject& panel = engine.CreateObject("Panel");
    rect = &panel.Add<UiRect>();
    TwAdsSafeArea& fit = panel.Add<TwAdsSafeArea>();
    fit.ConformX = conformX;
    fit.ConformY = conformY;
    return fit;
  }
  // The anchors as fractions from the bottom-left corner: (min x, min y, max x, max y).
  std::array<float, 4> Anchors() const {
    // The rectangle counts y downwards from the top, so the vertical pair is flipped and swapped.
    // With 132 px cut off the top of 2436, anchorMin.y is about 0.0542 and the max y returned here
    // is about 0.9458.
    return {rect->anchorMin.x, 1 - rect->anchorMax.y, rect->anchorMax.x, 1 - rect->anchorMin.y};
  }

  Engine engine;
  // Not owned; null until Panel() has run.
  UiRect* rect = nullptr;
};

void ExpectAnchors(const std::array<float, 4>& actual, const std::array<float, 4>& expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

TEST_F(SafeArea, ASimulatedNotchedPhoneInTheDevelopmentToolsGivesItsTableArea) {
  Screen(1125, 2436);
  TwAdsSafeArea::RunsInDevelopmentTools = true;
  TwAdsSafeArea::Sim = TwAdsSafeArea::SimDevice::iPhoneX;
  TwAdsSafeArea& fit = Panel();
  engine.Frame();
  Rect area = fit.GetSafeArea();
  EXPECT_NEAR(area.x, 0, 1e-3);
  EXPECT_NEAR(area.y, 102, 1e-3);
  EXPECT_NEAR(area.width, 1125, 1e-3);
  EXPECT_NEAR(area.height, 2202, 1e-3);
  // The bottom edge is 102 / 2436 and the top edge (102 + 2202) / 2436.
  ExpectAnchors(Anchors(), {0, 0.04187192f, 1, 0.9458128f});
  EXPECT_TRUE(rect->stretch);
}

TEST_F(SafeArea, OutsideTheDevelopmentToolsTheSimulatedPhoneHasNoEffect) {
  Screen(1125, 2436);
  TwAdsSafeArea::Sim = TwAdsSafeArea::SimDevice::iPhoneX;
  // Insets run left, top, right, bottom, while the area's y counts from the bottom: y is 102 and
  // the height is 2436 - 132 - 102 = 2202.
  engine.device().safeInsets = {0, 132, 0, 102};  // the device's own: a notch and a home bar
  TwAdsSafeArea& fit = Panel();
  engine.Frame();
  EXPECT_EQ(fit.GetSafeArea(), (Rect{0, 102, 1125, 2202}));
  ExpectAnchors(Anchors(), {0, 102.0f / 2436, 1, 2304.0f / 2436});
}

struct AxisCase {
  const char* name;
  bool conformX, conformY;
  std::array<float, 4> anchors;
};

class Axes : public SafeArea, public ::testing::WithParamInterface<AxisCase> {};

// A landscape phone whose cut-out takes 100 px on the left and whose bar takes 50 px at the
// bottom.
TEST_P(Axes, AnAxisNotFollowedSpansTheWholeScreen) {
  Screen(2000, 1000, ScreenOrientation::LandscapeLeft);
  // Both cuts come to 0.05 of their own axis: 100 / 2000 and 50 / 1000. Where an axis is not
  // followed, its 0.05 becomes 0.
  engine.device().safeInsets = {100, 0, 0, 50};
  Panel(GetParam().conformX, GetParam().conformY);
  engine.Frame();
  ExpectAnchors(Anchors(), GetParam().anchors);
}

INSTANTIATE_TEST_SUITE_P(Cases, Axes,
                         ::testing::Values(AxisCase{"Both", true, true, {0.05f, 0.05f, 1, 1}},
                                           AxisCase{"VerticalOnly", false, true, {0, 0.05f, 1, 1}},
                                           AxisCase{
                                               "HorizontalOnly", true, false, {0.05f, 0, 1, 1}},
                                           AxisCase{"Neither", false, false, {0, 0, 1, 1}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SafeArea, InPortraitItFollowsChangesOnlyWhenSomethingChanged) {
  Screen(1080, 1920);
  Panel();
  engine.Frame();
  ExpectAnchors(Anchors(), {0, 0, 1, 1});

  rect->anchorMin = {0.3f, 0.3f};  // moved by something else: nothing changed for the fitting
  engine.Frame();
  EXPECT_FLOAT_EQ(rect->anchorMin.x, 0.3f);

  engine.device().safeInsets = {0, 96, 0, 0};  // a notch appears
  engine.Frame();
  // The notch takes 96 of 1920 px, so the top edge drops to 0.95. The 0.3 set by hand is
  // overwritten by the same fitting.
  ExpectAnchors(Anchors(), {0, 0, 1, 1824.0f / 1920});

  engine.device().screenWidth = 1000;  // the screen size counts as a change too
  // A full-width area gives 0 and 1 at any screen width, so a new fitting would not show without
  // this marker to overwrite.
  rect->anchorMin = {0.3f, 0.3f};
  engine.Frame();
  EXPECT_FLOAT_EQ(rect->anchorMin.x, 0);
}

TEST_F(SafeArea, APanelEnabledInLandscapeIsFittedOnceUntilEnabledAgainInPortrait) {
  Screen(2000, 1000, ScreenOrientation::LandscapeRight);
  TwAdsSafeArea& fit = Panel();
  engine.Frame();
  EXPECT_FALSE(fit.IsPortrait());
  ExpectAnchors(Anchors(), {0, 0, 1, 1});

  engine.device().safeInsets = {0, 0, 100, 0};
  for (int i = 0; i < 3; ++i) engine.Frame();
  ExpectAnchors(Anchors(), {0, 0, 1, 1});  // not followed

  engine.device().orientation = ScreenOrientation::Portrait;
  // Switching the object off and on enables the component again, which is when it takes up the new
  // orientation: IsPortrait() is already true before the next frame. The screen is still 2000 by
  // 1000, so the answer does not come from its proportions.
  fit.object().SetActive(false);
  fit.object().SetActive(true);
  EXPECT_TRUE(fit.IsPortrait());
  engine.Frame();
  // The right inset now counts: (2000 - 100) / 2000 = 0.95.
  ExpectAnchors(Anchors(), {0, 0, 0.95f, 1});
}

TEST_F(SafeArea, NotANumberOrNegativeValuesLeaveTheAnchorsAndTheNextChangeApplies) {
  Screen(1080, 1920);
  TwAdsSafeArea& fit = Panel();
  engine.Frame();
  // Neither value could come from fitting the full screen, which would give 0 and 1, so an
  // accepted bad rectangle would show.
  rect->anchorMin = {0.1f, 0.1f};
  rect->anchorMax = {0.9f, 0.9f};
  float nan = std::numeric_limits<float>::quiet_NaN();
  // Comparisons with NaN are false, so a test for negative values alone would let the first
  // rectangle through. In the second, x alone is bad.
  for (Rect bad : {Rect{nan, nan, nan, nan}, Rect{-10, 0, 1080, 1920}}) {
    fit.ApplySafeArea(bad);
    EXPECT_FLOAT_EQ(rect->anchorMin.x, 0.1f);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.9f);
  }
  // A refused rectangle must not block later fitting: 192 of 1920 px at the bottom gives 0.1, and
  // the hand-set 0.9 returns to 1.
  engine.device().safeInsets = {0, 0, 0, 192};
  engine.Frame();
  ExpectAnchors(Anchors(), {0, 0.1f, 1, 1});
}

TEST_F(SafeArea, AScreenWithoutHeightLeavesTheAnchorsAndStillLogs) {
  // Dividing by this height would give 0 / 0 for the vertical anchors, which is not a number.
  Screen(1080, 0);
  testing::LogCapture log;
  TwAdsSafeArea& fit = Panel();
  fit.Logging = true;
  rect->anchorMin = {0.25f, 0.25f};
  engine.Frame();
  EXPECT_FLOAT_EQ(rect->anchorMin.x, 0.25f);
  // The stretch flag is left alone together with the anchors; a successful fitting sets it.
  EXPECT_FALSE(rect->stretch);
  EXPECT_TRUE(
      log.Has("info: New safe area applied to Panel: x=0, y=0, w=1080, h=0 on full "
              "extents w=1080, h=0"))
      << ::testing::PrintToString(log.lines);
}

TEST_F(SafeArea, LogsEachApplicationWithTheRectangleAfterTheAxisOptions) {
  Screen(1125, 2436);
  engine.device().safeInsets = {0, 132, 0, 102};
  testing::LogCapture log;
  TwAdsSafeArea& fit = Panel(false, true);
  // Setting this after Panel() is early enough, because the first fitting waits for the frame.
  fit.Logging = true;
  engine.Frame();
  engine.Frame();  // nothing changed: no second line
  // The whole list is compared, so a repeated or unrelated line would fail the test as well.
  EXPECT_EQ(log.lines, std::vector<std::string>{"info: New safe area applied to Panel: x=0, "
                                                "y=102, w=1125, h=2202 on full extents w=1125, "
                                                "h=2436"});
}

TEST_F(SafeArea, AnObjectWithoutARectangleIsLoggedAndDestroyed) {
  testing::LogCapture log;
  SceneObject& bare = engine.CreateObject("Bare");
  bare.Add<TwAdsSafeArea>();
  engine.Frame();
  EXPECT_TRUE(log.Has("error: Cannot apply safe area - no rectangle transform found on Bare"));
  // The object is looked up only after a further frame, so the test does not require it to vanish
  // within the frame that logs the error.
  engine.Frame();
  EXPECT_EQ(engine.FindByName("Bare"), nullptr);
}

}  // namespace
}  // namespace mt
