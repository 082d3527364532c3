// The adapter's banners: each kind's size and place by device and orientation, what a load
// hides, the fail-overs as the facade's switches allow, and hides that leave the other kind on
// screen. Calls into ironSource and the in-house units are read from the trace (`ad` events from
// AdmobAdsManager), so they show whether or not those components exist.
#include <gtest/gtest.h>

#include "tests/ads/networks/admob_fixture.h"

namespace mt::testing {
namespace {

// In dp a length is pixels * 160 / dpi, so this phone is 1080 * 160 / 420 = 411 dp wide. The
// SmartIsAdaptive row rests on that: 15% of 411 is 61.7, which rounds to its height of 62.
Device Phone() {
  Device device;  // 1080 x 1920 at 420 dpi: a 5.2-inch screen
  return device;
}
// At 320 dpi a dp is two pixels, which gives 800 x 1280 dp upright. Turned to landscape the width
// is 1280 dp, and 8% of it is 102, so the AdaptiveInLandscape row meets the 90 dp ceiling.
Device Tablet() {
  Device device;
  device.screenWidth = 1600;  // 5 x 8 inches
  device.screenHeight = 2560;
  device.dpi = 320;
  return device;
}

enum class Kind { Top, Adaptive, Rectangle };

// One request and the view it must create. The device and orientation are inputs; size, as width
// then height, and position are what the SDK call must carry.
struct Geometry {
  const char* name;
  Kind kind;
  Adds::BannerType banner;
  bool tablet;
  ScreenOrientation orientation;
  std::vector<int> size;  // dp
  std::string position;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure, where it would otherwise dump the struct's bytes.
void PrintTo(const Geometry& row, std::ostream* out) {
  *out << row.name;
}

class BannerGeometry : public AdmobTest, public ::testing::WithParamInterface<Geometry> {};

// The adapter starts on the default device and the screen is swapped afterwards, so a size worked
// out once at the start and kept would fail the tablet and landscape rows.
TEST_P(BannerGeometry, FollowsTheDeviceClassAndOrientationAtEveryRequest) {
  const Geometry& row = GetParam();
  Start();
  RunUntilStarted();
  adds->Banner = row.banner;
  // The device class is read at the request: the same adapter, another screen.
  Device& device = engine->device();
  // This assignment replaces the whole Device, orientation included, so the orientation and the
  // swapped sides have to be set after it.
  device = row.tablet ? Tablet() : Phone();
  device.orientation = row.orientation;
  // Phone and Tablet give upright sizes, so the landscape orientations need width and height
  // exchanged. Upside-down portrait keeps its 1080 x 1920, yet its row expects the landscape
  // place, "bottom-left": the place follows the orientation value, not which side is longer.
  if (row.orientation != ScreenOrientation::Portrait &&
      row.orientation != ScreenOrientation::PortraitUpsideDown)
    std::swap(device.screenWidth, device.screenHeight);
  switch (row.kind) {
    case Kind::Top:
      admob->RequestBanner();
      break;
    case Kind::Adaptive:
      admob->RequestAdaptiveBanner();
      break;
    case Kind::Rectangle:
      admob->RequestNativeBanner();
      break;
  }
  // The trace covers the run from Start onwards, so a count of one also shows that the start
  // itself created no banner.
  auto created = Sdk("call", "banner-create");
  // Fatal, because the checks below index the first element.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["size"], row.size);
  EXPECT_EQ(created[0]["position"], row.position);
  // The top and adaptive kinds share one ad unit; the rectangle has its own.
  EXPECT_EQ(created[0]["unit"],
            row.kind == Kind::Rectangle ? AddIds::AdmobNativeBannerId : AddIds::AdmobBannerId);
  EXPECT_EQ(Sdk("call", "banner-load").size(), 1u);
}

using O = ScreenOrientation;
using B = Adds::BannerType;
// The adaptive height is 15% of the width in portrait, 8% in landscape, within 32 to 90 dp.
INSTANTIATE_TEST_SUITE_P(
    Requests, BannerGeometry,
    ::testing::Values(
        Geometry{"TopOnAPhone", Kind::Top, B::TopBanner, false, O::Portrait, {320, 50}, "top"},
        Geometry{"TopOnATablet", Kind::Top, B::TopBanner, true, O::Portrait, {468, 90}, "top"},
        Geometry{
            "SmartIsAdaptive", Kind::Top, B::SmartBanner, false, O::Portrait, {411, 62}, "top"},
        Geometry{"AdaptiveInLandscape",
                 Kind::Adaptive,
                 B::None,
                 true,
                 O::LandscapeLeft,
                 {1280, 90},
                 "top"},
        Geometry{"RectangleOnAPhone",
                 Kind::Rectangle,
                 B::None,
                 false,
                 O::Portrait,
                 {300, 250},
                 "bottom"},
        Geometry{
            "RectangleOnATablet", Kind::Rectangle, B::None, true, O::Portrait, {728, 90}, "bottom"},
        Geometry{"RectangleUpsideDownTakesTheLandscapeRow",
                 Kind::Rectangle,
                 B::None,
                 false,
                 O::PortraitUpsideDown,
                 {300, 250},
                 "bottom-left"},
        Geometry{"RectangleOnATabletInLandscape",
                 Kind::Rectangle,
                 B::None,
                 true,
                 O::LandscapeRight,
                 {360, 300},
                 "bottom-left"}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Loads, fail-overs and hides -------------------------------------------------------------

struct FailOver {
  const char* name;
  Kind kind;
  Adds::BannerType banner;
  bool switchOn;         // the facade's ShowFailOverBanner or ShowFailOverNativeBanner
  std::string fallback;  // the call the failure makes, or none
  // This is the adapter's own flag, not proof of a view: one adaptive row expects it true with no
  // fallback called at all.
  bool bannerShowing;    // BannerShowing afterwards
};

void PrintTo(const FailOver& row, std::ostream* out) {
  *out << row.name;
}

class BannerFailOver : public AdmobTest, public ::testing::WithParamInterface<FailOver> {};

// A planned load error is followed through to the adapter's outgoing calls. A row passes when
// exactly its one fallback was called, or none, and the flag ends as the row says.
TEST_P(BannerFailOver, GoesToTheNextSourceAsTheSwitchesAllow) {
  const FailOver& row = GetParam();
  Start();
  RunUntilStarted();
  adds->Banner = row.banner;
  // Both switches take the row's value, so a row need not say which of them its kind reads.
  facade->ShowFailOverBanner = facade->ShowFailOverNativeBanner = row.switchOn;
  AdFormat format = row.kind == Kind::Rectangle ? AdFormat::Native : AdFormat::Banner;
  // The error is planned before the request so that the request's own load meets it.
  Plans().PlanFill(format, {.outcome = FillOutcome::Error, .message = "No inventory"});
  if (row.kind == Kind::Top) admob->RequestBanner();
  if (row.kind == Kind::Adaptive) admob->RequestAdaptiveBanner();
  if (row.kind == Kind::Rectangle) admob->RequestNativeBanner();
  RunReal(0.5);  // the failure, then the in-house replacements' 0.1 s
  EXPECT_TRUE(Logged(row.kind == Kind::Rectangle
                         ? "Native Banner ad failed to load with error: No inventory"
                         : "Banner ad failed to load with error: No inventory"));
  // CallsOut also holds calls that have nothing to do with fail-over, so just the three possible
  // replacements are kept. Comparing the whole list then catches a wrong source, a second source
  // and a repeated call alike.
  Strings fallbacks;
  for (const std::string& call : CallsOut())
    if (call == "IronSourceAdsManager.ShowBanner" || call == "AddsCalling.ShowNativeInhouseAd" ||
        call == "IH_AdsManager.SmartBanner.ShowAd")
      fallbacks.push_back(call);
  // An empty fallback stands for an empty list, not for a list that holds one empty string.
  EXPECT_EQ(fallbacks, row.fallback.empty() ? Strings{} : Strings{row.fallback});
  EXPECT_EQ(admob->BannerShowing, row.bannerShowing);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BannerFailOver,
    ::testing::Values(
        FailOver{"TopToIronSource", Kind::Top, B::SmartBanner, true,
                 "IronSourceAdsManager.ShowBanner", false},
        FailOver{"TopWithoutFailOverLeavesNoBanner", Kind::Top, B::TopBanner, false, "", false},
        FailOver{"AdaptiveToTheInHouseSmartBanner", Kind::Adaptive, B::None, true,
                 "IH_AdsManager.SmartBanner.ShowAd", true},
        FailOver{"AdaptiveWithABannerKindShowsNoInHouseBannerYetCountsAsShowing", Kind::Adaptive,
                 B::TopBanner, true, "", true},
        FailOver{"RectangleToTheInHouseNative", Kind::Rectangle, B::None, true,
                 "AddsCalling.ShowNativeInhouseAd", false},
        FailOver{"RectangleWithoutFailOver", Kind::Rectangle, B::None, false, "", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AdmobTest, ALoadedBannerHidesTheInHouseBannersAndEachHideLeavesTheOtherKind) {
  Start();
  RunUntilStarted();
  admob->RequestBanner();
  admob->RequestNativeBanner();
  RunReal(0.5);
  EXPECT_TRUE(Logged("Banner ad loaded."));
  EXPECT_TRUE(Logged("Native Banner ad loaded."));
  EXPECT_TRUE(admob->BannerShowing);
  Strings calls = CallsOut();
  // Each of the three hides must appear exactly once over both loads together, so a load that also
  // hid the other kind's in-house banner would raise a count to two.
  for (const char* hidden :
       {"IH_AdsManager.TopBanner.HideInhouseAd", "IH_AdsManager.SmartBanner.HideInhouseAd",
        "IH_AdsManager.Native.HideInhouseAd"})
    EXPECT_EQ(Count(calls, hidden), 1u) << hidden;
  EXPECT_EQ(Screen().bannerCount(), 2u);

  // Both kinds are on screen here, so the count must fall from two to one and the rectangle's
  // status must stay true.
  admob->HideBanner();
  EXPECT_FALSE(admob->BannerShowing);
  EXPECT_TRUE(admob->NativeStatus());
  EXPECT_EQ(Screen().bannerCount(), 1u) << "the rectangle stays";
  // The top view is brought back first, so that the opposite hide also starts from two views and
  // can be seen to remove just the rectangle.
  admob->RequestBanner();
  RunReal(0.5);
  admob->HideNativeBanner();
  EXPECT_FALSE(admob->NativeStatus());
  EXPECT_EQ(Screen().bannerCount(), 1u) << "the top banner stays";
  EXPECT_TRUE(admob->BannerShowing);
}

// Top and adaptive requests share one slot, while the rectangle has another. Three rounds make six
// views for the first slot, of which five are replaced, and three rectangles, of which two are
// replaced: 9 created, 5 + 2 = 7 destroyed, 2 left.
TEST_F(AdmobTest, EveryRequestReplacesThePreviousViewOfItsKind) {
  Start();
  RunUntilStarted();
  for (int i = 0; i < 3; ++i) {
    admob->RequestBanner();
    admob->RequestAdaptiveBanner();
    admob->RequestNativeBanner();
    RunReal(0.3);
  }
  EXPECT_EQ(Sdk("call", "banner-create").size(), 9u);
  EXPECT_EQ(Sdk("call", "banner-destroy").size(), 7u);
  // The count is taken from the SDK sandbox and again from the screen, so a view dropped by one
  // but still held by the other would show.
  EXPECT_EQ(sandboxes.admob->bannerCount(), 2u) << "one top view and one rectangle";
  EXPECT_EQ(Screen().bannerCount(), 2u);
  // The adaptive request reclaims memory before it makes its view.
  EXPECT_GE(trace.OfKind("memory").size(), 3u);
}

TEST_F(AdmobTest, TheInHouseNativeReplacementDropsTheRectangle) {
  Start();
  RunUntilStarted();
  admob->RequestNativeBanner();
  RunReal(0.5);
  // ShowNativeInhouse is a task with a short wait in it, so it is started on the adapter and given
  // 0.2 s of frames before its effects are read.
  admob->StartTask(admob->ShowNativeInhouse());
  RunReal(0.2);
  EXPECT_FALSE(admob->NativeStatus());
  EXPECT_EQ(Count(CallsOut(), "IH_AdsManager.Native.ShowAd"), 1u);
  // The rectangle was the one banner requested, so zero means that it left the screen and not
  // merely that its status flag fell.
  EXPECT_EQ(Screen().bannerCount(), 0u);
}

}  // namespace
}  // namespace mt::testing
