// The ironSource sandbox's own surface: the app key stays out of the log and the trace, loads
// wait for the start, a rewarded video's availability, what a shown interstitial reports, the
// banner sizes and their replacement, and the recorded pause.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/render/frame_renderer.h"
#include "platform/trace/trace.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using test::SandboxEngine;
using Journal = std::vector<std::string>;

// Fixture with one engine, its ironSource sandbox and a harness that plays the game's part.
// Journal lines begin with the frame number, so the expected texts depend on exactly how many
// frames each test has run.
class IronSourceTest : public ::testing::Test {
 protected:
  // The sink is registered by address, so TearDown must remove it before the member is destroyed.
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }
  // Uses up 12 frames and then clears the journal, but the frame count goes on: a load right after
  // this is answered at frame 24. A failed assertion here does not stop the calling test.
  void Started() {
    game.Start();
    run.Frames(12);
    ASSERT_TRUE(sdk.started());
    game.journal.clear();
  }
  TraceMemory trace;
  // Must stay above `sdk` and `game`: members are built in declaration order, and both are bound
  // to what this one creates.
  SandboxEngine run;
  IronSourceSandbox& sdk = *run.ads.ironsource;
  test::IronSourceHarness game{*run.engine, sdk};
};

// Each start is answered 12 frames after it was asked, the empty key with a failure and the real
// one with success. The trace holds the key's length, 16 characters, in place of its text.
TEST_F(IronSourceTest, TheAppKeyIsNeverWrittenOutAndAStartWithoutOneFails) {
  const std::string key = "1a2b3c4d-app-key";
  sdk.Start("");
  run.Frames(12);
  sdk.Start(key);
  sdk.CheckIntegration();
  run.Frames(12);
  EXPECT_EQ(game.journal, (Journal{"12 init fail", "24 init ok"}));
  std::string all;
  // Every recorded event is dumped into one string, so the key is looked for in all fields at
  // once.
  for (const auto& event : trace.events) all += event.dump() + "\n";
  EXPECT_EQ(all.find(key), std::string::npos);
  EXPECT_NE(all.find("\"length\":16"), std::string::npos);
}

// Started() is left out on purpose. The refusals still take 12 frames, and the rewarded one
// arrives as plain unavailability, without a message.
TEST_F(IronSourceTest, ALoadBeforeTheStartFails) {
  game.Load(AdFormat::Interstitial);
  game.Load(AdFormat::Rewarded);
  run.Frames(12);
  EXPECT_EQ(game.journal, (Journal{"12 load-failed interstitial The SDK has not been started",
                                   "12 unavailable rewarded"}));
}

TEST_F(IronSourceTest, ARewardedVideosLoadEndsWithItsAvailability) {
  Started();
  // Plans are used up in order, one for each load; the third load has none left and fills. To the
  // game, no fill and an error look the same: the video is unavailable.
  sdk.plans().PlanFill(AdFormat::Rewarded, {.outcome = FillOutcome::NoFill});
  sdk.plans().PlanFill(AdFormat::Rewarded, {.outcome = FillOutcome::Error, .message = "Timeout"});
  for (int i = 0; i < 3; ++i) {
    game.Load(AdFormat::Rewarded);
    run.Frames(12);
  }
  EXPECT_EQ(game.journal,
            (Journal{"24 unavailable rewarded", "36 unavailable rewarded", "48 loaded rewarded"}));
}

TEST_F(IronSourceTest, AShownInterstitialReportsItsShowAndImpression) {
  Started();
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  game.Show(AdFormat::Interstitial);
  // Frame 25: 12 for the start, 12 for the load and one for the show.
  run.Frames(1);
  ASSERT_EQ(game.extra.size(), 2u);
  EXPECT_EQ(game.extra[0], "25 shown interstitial");
  EXPECT_NE(game.extra[1].find("revenue: 0.0012 USD"), std::string::npos) << game.extra[1];
  std::string raw;
  // Added after the first show, so `raw` can only hold the second impression. If none arrived,
  // parsing the empty string would throw and fail the test.
  sdk.AddListener({.impression = [&](const IronSourceImpression& data) { raw = data.allData; }});
  run.Frames(80);
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  game.Show(AdFormat::Interstitial);
  run.Frames(1);
  nlohmann::json data = nlohmann::json::parse(raw);
  EXPECT_EQ(data["adUnit"], "interstitial");
  EXPECT_DOUBLE_EQ(data["revenue"].get<double>(), 0.0012);
}

// A banner's every load that filled is an impression, with its value and whether the consent
// signals allowed a personalised ad, as a shown interstitial's is.
TEST_F(IronSourceTest, EveryBannerLoadAndShowReportsAnImpressionWithItsValue) {
  Started();
  std::vector<bool> personalised;
  sdk.plans().SetImpressionValues([&](AdFormat format, bool isPersonalised) {
    personalised.push_back(isPersonalised);
    return AdPaid{"USD", format == AdFormat::Banner ? 300 : 9000};
  });
  std::vector<double> revenue;
  sdk.AddListener({.impression = [&](const IronSourceImpression& data) {
    revenue.push_back(nlohmann::json::parse(data.allData)["revenue"].get<double>());
  }});
  sdk.RequestBanner(IronSourceBannerSize::Banner);
  run.Frames(12);
  sdk.SetHasConsent(true);
  sdk.RequestBanner(IronSourceBannerSize::Banner);
  run.Frames(12);
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  game.Show(AdFormat::Interstitial);
  run.Frames(2);
  EXPECT_EQ(revenue, (std::vector<double>{0.0003, 0.0003, 0.009}));
  EXPECT_EQ(personalised, (std::vector<bool>{false, true, true}));
}

struct SizeCase {
  const char* name;
  IronSourceBannerSize size;
  int screenWidth;
  float dpi;
  // The expected size in dp, which the test turns back into pixels at the case's dpi.
  AdSizeDp dp;
};

// A smart banner's width is the screen's in dp, at 160 dots per inch to one pixel per dp: 1080 *
// 160 / 420 = 411.4 gives 411, and 2048 * 160 / 264 = 1241.2 gives 1241.
const SizeCase kSizes[] = {
    {"BannerOnAPhone", IronSourceBannerSize::Banner, 1080, 420, {320, 50}},
    {"LargeOnAPhone", IronSourceBannerSize::Large, 1080, 420, {320, 90}},
    {"SmartOnAPhoneIsItsWidthBy50", IronSourceBannerSize::Smart, 1080, 420, {411, 50}},
    {"SmartOnATabletIsItsWidthBy90", IronSourceBannerSize::Smart, 2048, 264, {1241, 90}},
};

class IronSourceSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(IronSourceSizes, ABannerIsItsSizeAtTheTop) {
  const SizeCase& size = GetParam();
  Device device;
  device.screenWidth = size.screenWidth;
  device.screenHeight = size.screenWidth * 4 / 3;
  device.dpi = size.dpi;
  // Builds its own engine instead of using the fixture's, since the device has to be known at
  // construction.
  SandboxEngine run({}, 1.0 / 60.0, device);
  IronSourceBackend& sdk = *run.engine->backends().Get<IronSourceBackend>();
  sdk.Start("key");
  run.Frames(12);
  sdk.RequestBanner(size.size);
  run.Frames(12);
  std::vector<FrameModel::UiItem> items = GatherFrame(*run.engine).overlay;
  ASSERT_FALSE(items.empty());
  EXPECT_FLOAT_EQ(items[0].top, 0);
  // Rounded in dp first and in pixels after, so a smart banner can miss the screen width slightly:
  // 411 dp at 420 dpi is 1078.9, hence 1079 pixels on a 1080 pixel screen.
  EXPECT_FLOAT_EQ(items[0].width, std::round(PixelsFromDp(float(size.dp.width), size.dpi)));
  EXPECT_FLOAT_EQ(items[0].height, std::round(PixelsFromDp(float(size.dp.height), size.dpi)));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Banners, IronSourceSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(IronSourceTest, ABannerRequestReplacesTheBannerAndARemovalDropsOneStillLoading) {
  Started();
  Journal seen;
  sdk.AddListener({.bannerLoaded = [&](const IronSourceAdInfo&) { seen.push_back("loaded"); },
                   .bannerLoadFailed =
                       [&](const IronSourceError& error) {
                         seen.push_back("failed " + std::to_string(error.code));
                       }});
  sdk.RequestBanner(IronSourceBannerSize::Banner);
  run.Frames(12);
  sdk.RequestBanner(IronSourceBannerSize::Large);
  EXPECT_FALSE(sdk.bannerShown()) << "the old banner goes at the new request";
  run.Frames(12);
  EXPECT_EQ(run.screen().bannerCount(), 1u);
  // Fails the third request, which accounts for the 509 in the expected list.
  sdk.plans().PlanFill(AdFormat::Banner, {.outcome = FillOutcome::NoFill});
  sdk.RequestBanner(IronSourceBannerSize::Banner);
  run.Frames(12);
  sdk.RequestBanner(IronSourceBannerSize::Banner);
  // Removed before its answer is due. The fourth request therefore reports neither a load nor a
  // failure, and `seen` ends with three entries for four requests.
  sdk.RemoveBanner();
  run.Frames(12);
  EXPECT_EQ(seen, (Journal{"loaded", "loaded", "failed 509"}));
  EXPECT_EQ(run.screen().bannerCount(), 0u);
}

TEST_F(IronSourceTest, ALoadedBannerRefreshesAndAFailedRefreshLeavesItOnScreen) {
  Started();
  sdk.plans().SetBannerRefresh(2);
  Journal seen;
  sdk.AddListener({.bannerLoaded = [&](const IronSourceAdInfo&) { seen.push_back("loaded"); },
                   .bannerLoadFailed =
                       [&](const IronSourceError& error) {
                         seen.push_back("failed " + std::to_string(error.code));
                       }});
  sdk.plans().PlanFill(AdFormat::Banner, {.outcome = FillOutcome::Fill});
  sdk.plans().PlanFill(AdFormat::Banner, {.outcome = FillOutcome::NoFill});
  sdk.RequestBanner(IronSourceBannerSize::Banner);
  run.Frames(12 + 120);
  EXPECT_EQ(seen, (Journal{"loaded", "failed 509"}));
  EXPECT_TRUE(sdk.bannerShown()) << "a failed refresh leaves the banner on screen";
  run.Frames(120);
  EXPECT_EQ(seen.back(), "loaded");
  sdk.RemoveBanner();
  run.Frames(240);
  EXPECT_EQ(seen.size(), 3u) << "a removed banner refreshes no more";
}

// The pause-game option: the time scale is 0 while a full-screen ad is up and what it was
// afterwards; a value the kit sets while the ad is up is the one that stays. Without the option
// the scale is left alone.
TEST_F(IronSourceTest, ThePauseGameOptionStopsTheGameClockWhileAnAdIsUp) {
  Started();
  auto showOnce = [&](double before, std::optional<double> setMeanwhile) {
    run.engine->SetTimeScale(before);
    game.Load(AdFormat::Interstitial);
    run.Frames(12);
    game.Show(AdFormat::Interstitial);
    run.Frames(2);
    double during = run.engine->time().timeScale;
    if (setMeanwhile) run.engine->SetTimeScale(*setMeanwhile);
    run.Frames(60);
    return std::pair{during, run.engine->time().timeScale};
  };
  EXPECT_EQ(showOnce(0.5, std::nullopt), (std::pair{0.5, 0.5})) << "the option is off";
  sdk.SetPauseGameWhileShown(true);
  EXPECT_EQ(showOnce(0.0001, std::nullopt), (std::pair{0.0, 0.0001}));
  EXPECT_EQ(showOnce(0.0001, 1.0), (std::pair{0.0, 1.0}));
}

// Needs no start: the pause is recorded on an SDK that is not running. Pausing and resuming are
// traced under the same operation, which makes two events.
TEST_F(IronSourceTest, ThePauseIsRecordedAndTraced) {
  sdk.SetAppPaused(true);
  EXPECT_TRUE(sdk.appPaused());
  sdk.SetAppPaused(false);
  EXPECT_FALSE(sdk.appPaused());
  int pauses = 0;
  for (const auto& event : trace.events)
    pauses += event["kind"] == "sdk" && event["op"] == "app-pause";
  EXPECT_EQ(pauses, 2);
}

}  // namespace
}  // namespace mt
