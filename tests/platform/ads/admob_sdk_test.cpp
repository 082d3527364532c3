// The AdMob sandbox's own surface: the start's adapter report, banner views (sizes, the
// top-or-bottom format rule, destroy and reload), full-screen handles that read as none once
// destroyed, the impression's paid value, and the trace of each call and event.
#include <gtest/gtest.h>

#include "platform/trace/trace.h"
#include "tests/platform/ads/ad_harness.h"

namespace mt {
namespace {

using test::SandboxEngine;
using Journal = std::vector<std::string>;

// Joins a sandbox engine with a trace kept in memory, so a test can check both what the game hears
// and what is traced. The sink is registered by address, so TearDown has to remove it before the
// fixture and its `trace` are destroyed.
class AdMobTest : public ::testing::Test {
 protected:
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }
  // The sdk events of the trace as "dir op format unit", fields left out.
  Journal SdkTrace() {
    // The trace holds other kinds of event too, so these are filtered by kind. Format and unit are
    // added only where the event has them: a start has neither and reads as "call init".
    Journal lines;
    for (const auto& event : trace.events)
      if (event["kind"] == "sdk")
        lines.push_back(std::string(event["dir"]) + " " + std::string(event["op"]) +
                        (event.contains("format") ? " " + std::string(event["format"]) : "") +
                        (event.contains("unit") ? " " + std::string(event["unit"]) : ""));
    return lines;
  }
  // The order of these members matters: `sdk` is bound through `run`, and `plans` through `sdk`,
  // so each must be declared after the one it uses.
  TraceMemory trace;
  SandboxEngine run;
  AdMobSandbox& sdk = *run.ads.admob;
  AdNetworkSandbox& plans = sdk.plans();
};

TEST_F(AdMobTest, TheStartReportsItsAdaptersOrNoneWhenItFails) {
  sdk.SetAdapters({{"first", true, "ready"}, {"second", false, "waiting"}});
  // Init plans are taken in the order they were made: the first Start gets Ok, the second Fail.
  plans.PlanInit(InitOutcome::Ok);
  plans.PlanInit(InitOutcome::Fail);
  std::vector<std::optional<std::vector<AdMobAdapterStatus>>> reports;
  auto record = [&](const std::optional<std::vector<AdMobAdapterStatus>>& adapters) {
    reports.push_back(adapters);
  };
  sdk.Start(record);
  sdk.Start(record);
  run.Frames(12);
  // Both starts are answered within the 12 frames of the default latency. The ASSERTs guard the
  // indexing and the dereferencing that follow.
  ASSERT_EQ(reports.size(), 2u);
  ASSERT_TRUE(reports[0]);
  ASSERT_EQ(reports[0]->size(), 2u);
  EXPECT_EQ((*reports[0])[1].name, "second");
  EXPECT_FALSE((*reports[0])[1].ready);
  // A failed start reports no list at all, which is not the same as an empty list of adapters.
  EXPECT_FALSE(reports[1]);
}

TEST_F(AdMobTest, EveryCallAndEventIsTracedWithItsNetworkFormatAndUnit) {
  test::AdMobHarness game(*run.engine, sdk);
  game.Start();
  run.Frames(12);
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  game.Show(AdFormat::Interstitial);
  // 80 frames are enough for the ad to open, pay its impression and close by itself, so the trace
  // runs through to the close event.
  run.Frames(80);
  EXPECT_EQ(SdkTrace(),
            (Journal{"call init", "event init", "call load interstitial unit-interstitial",
                     "event loaded interstitial unit-interstitial",
                     "call show interstitial unit-interstitial",
                     "event opened interstitial unit-interstitial",
                     "event impression interstitial unit-interstitial",
                     "event paid interstitial unit-interstitial",
                     "event closed interstitial unit-interstitial"}));
  for (const auto& event : trace.events)
    if (event["kind"] == "sdk") {
      EXPECT_EQ(event["net"], "admob");
      if (event["op"] == "paid") {
        EXPECT_EQ(event["currency"], "USD");
        EXPECT_EQ(event["value"], 1200);
      }
      // "init" is traced twice, as the call and as its event. The status and the adapters are
      // checked on the event alone, hence the test on `dir`.
      if (event["op"] == "init" && event["dir"] == "event") {
        EXPECT_EQ(event["status"], "ok");
        EXPECT_EQ(event["adapters"]["sandbox"], "ready");
      }
    }
}

TEST_F(AdMobTest, AnImpressionPaysThePlannedSixtyFourBitValue) {
  test::AdMobHarness game(*run.engine, sdk);
  game.Load(AdFormat::AppOpen);  // a load needs no start first
  run.Frames(12);
  // More than 32 bits can hold, so the amount must stay 64 bits wide from the plan to the game's
  // event.
  int64_t big = 5'000'000'000'123;
  plans.PlanShow(AdFormat::AppOpen, {.paid = AdPaid{"EUR", big}});
  game.Show(AdFormat::AppOpen);
  run.Frames(1);
  // The harness keeps impressions and paid values in `extra`, apart from the load and show events
  // in `journal`. All three events of the show fall in frame 13, the first after the load.
  EXPECT_EQ(game.extra, (Journal{"13 impression app-open", "13 paid app-open EUR 5000000000123"}));
  EXPECT_EQ(game.journal, (Journal{"12 loaded app-open", "13 opened app-open"}));
}

TEST_F(AdMobTest, ADestroyedAdReadsAsNoneAndShowsNothing) {
  test::AdMobHarness game(*run.engine, sdk);
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  AdMobAd ad = game.ads[AdFormat::Interstitial];
  ASSERT_TRUE(sdk.CanShow(ad));
  sdk.Destroy(ad);
  sdk.Destroy(ad);  // twice is harmless
  EXPECT_FALSE(sdk.CanShow(ad));
  // Showing a destroyed ad is silent: after 90 frames the journal still has only the load, without
  // even a show-failed entry. An ad that was shown but not destroyed does report a failure, as the
  // next test checks.
  sdk.Show(ad);
  run.Frames(90);
  EXPECT_EQ(game.journal, Journal{"12 loaded interstitial"});
  EXPECT_EQ(run.screen().shown(), nullptr);
  EXPECT_EQ(sdk.adCount(), 0u);
}

TEST_F(AdMobTest, AnAdShownOnceFailsToShowAgain) {
  test::AdMobHarness game(*run.engine, sdk);
  game.Load(AdFormat::Interstitial);
  run.Frames(12);
  game.Show(AdFormat::Interstitial);
  run.Frames(80);
  // The handle still exists after the ad has closed, so this second show is answered with an
  // error. The load took 12 frames and the show 80, so the answer comes in frame 93.
  game.Show(AdFormat::Interstitial);
  run.Frames(1);
  EXPECT_EQ(game.journal.back(), "93 show-failed interstitial The ad has already been shown.");
}

TEST_F(AdMobTest, TwoLoadsInFlightGiveTwoAds) {
  Journal seen;
  AdMobAd first, second;
  sdk.LoadFullScreen(AdFormat::Rewarded, "unit", [&](const AdMobLoadResult& r) { first = r.ad; });
  // The latency counts for loads made after it is set. The first load keeps the default and
  // arrives by frame 12, while the second takes 0.5 s, or 30 frames, and arrives after the 18
  // further frames.
  plans.SetLatency(0.5);
  sdk.LoadFullScreen(AdFormat::Rewarded, "unit", [&](const AdMobLoadResult& r) { second = r.ad; });
  run.Frames(12);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  run.Frames(18);
  EXPECT_TRUE(second);
  EXPECT_NE(first, second);
}

TEST_F(AdMobTest, AFullScreenLoadOfABannerFormatFailsWithAMessage) {
  std::optional<AdMobLoadError> error;
  sdk.LoadFullScreen(AdFormat::Banner, "unit", [&](const AdMobLoadResult& r) { error = r.error; });
  // One frame is enough here, as a request for the wrong kind of format is refused without waiting
  // for the load latency.
  run.Frames(1);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kAdMobInvalidRequest);
  EXPECT_FALSE(error->message.empty());
}

// A banner view at the top is planned as `banner`, one at the bottom as `native`.
TEST_F(AdMobTest, TopViewsAreBannersAndBottomViewsTheNativeRectangle) {
  // This plan is for `native`, so the bottom view takes it and the top view, loaded in the same
  // frame, still fills.
  plans.PlanFill(AdFormat::Native, {.outcome = FillOutcome::Error, .message = "No inventory"});
  Journal seen;
  // The name is captured by value because the callbacks run long after this helper has returned;
  // `seen` outlives them and is captured by reference.
  auto events = [&](const std::string& name) {
    return AdMobBannerEvents{
        .loaded = [&seen, name] { seen.push_back(name + " loaded"); },
        .failed = [&seen, name](
                      const std::string& message) { seen.push_back(name + " failed " + message); },
        .opened = {},
        .closed = {}};
  };
  AdMobBanner top =
      sdk.CreateBanner("unit-top", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  AdMobBanner bottom =
      sdk.CreateBanner("unit-bottom", AdMobBannerSize::MediumRectangle(), BannerPlace::BottomLeft);
  sdk.SetBannerEvents(top, events("top"));
  sdk.SetBannerEvents(bottom, events("bottom"));
  // The bottom view is loaded first, and its outcome is also heard first, although the top view
  // was created earlier.
  sdk.LoadBanner(bottom);
  sdk.LoadBanner(top);
  run.Frames(12);
  EXPECT_EQ(seen, (Journal{"bottom failed No inventory", "top loaded"}));
  // A view whose load failed is not on screen, so only the top one counts until the bottom one is
  // loaded again.
  EXPECT_EQ(run.screen().bannerCount(), 1u);
  sdk.LoadBanner(bottom);  // the plan was used once
  run.Frames(12);
  EXPECT_EQ(seen.back(), "bottom loaded");
  EXPECT_EQ(run.screen().bannerCount(), 2u);
}

// Every impression pays what the impression values say: each load of a banner or native view
// that filled (a reload too), and each full-screen ad shown; a failed load pays nothing.
TEST_F(AdMobTest, EveryImpressionOfEveryFormatPaysItsValue) {
  std::vector<std::string> asked;
  // Each value is 1000 plus the number of times a value was asked for, counted after the push, so
  // the first is 1001. The amounts thus show the order of the impressions and would reveal one
  // asked for twice.
  plans.SetImpressionValues([&](AdFormat format, bool) {
    asked.push_back(FormatName(format));
    return AdPaid{"USD", 1000 + int64_t(asked.size())};
  });
  Journal paid;
  auto events = [&](const std::string& name) {
    return AdMobBannerEvents{.loaded = {},
                             .failed = {},
                             .opened = {},
                             .closed = {},
                             .paid = [&paid, name](const AdPaid& value) {
                               paid.push_back(name + " " + std::to_string(value.micros));
                             }};
  };
  AdMobBanner top =
      sdk.CreateBanner("unit-top", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  AdMobBanner bottom =
      sdk.CreateBanner("unit-bottom", AdMobBannerSize::MediumRectangle(), BannerPlace::BottomLeft);
  sdk.SetBannerEvents(top, events("top"));
  sdk.SetBannerEvents(bottom, events("bottom"));
  // Only the first load of the top view goes unfilled. In that round the bottom view alone pays,
  // 1001; in the second round both fill and pay 1002 and 1003.
  plans.PlanFill(AdFormat::Banner, {.outcome = FillOutcome::NoFill, .times = 1});
  sdk.LoadBanner(top);
  sdk.LoadBanner(bottom);
  run.Frames(12);
  sdk.LoadBanner(top);
  sdk.LoadBanner(bottom);
  run.Frames(12);
  test::AdMobHarness game(*run.engine, sdk);
  game.Load(AdFormat::Rewarded);
  run.Frames(12);
  game.Show(AdFormat::Rewarded);
  run.Frames(2);
  // The rewarded ad was the fourth to ask, but its 1004 goes to the harness and not to the view
  // callbacks, so it is missing here and appears in the trace below.
  EXPECT_EQ(paid, (Journal{"bottom 1001", "top 1002", "bottom 1003"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"native", "banner", "native", "rewarded"}));
  Journal traced;
  for (const auto& event : trace.events)
    if (event["kind"] == "sdk" && event["op"] == "paid")
      traced.push_back(std::string(event["format"]) + " " + std::to_string(int(event["value"])));
  EXPECT_EQ(traced, (Journal{"native 1001", "banner 1002", "native 1003", "rewarded 1004"}));
}

TEST_F(AdMobTest, ADestroyedOrReloadedViewHearsNothingOfItsEarlierLoad) {
  int loaded = 0;
  AdMobBanner gone = sdk.CreateBanner("unit", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  AdMobBanner again = sdk.CreateBanner("unit", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  for (AdMobBanner view : {gone, again})
    sdk.SetBannerEvents(view,
                        {.loaded = [&] { ++loaded; }, .failed = {}, .opened = {}, .closed = {}});
  sdk.LoadBanner(gone);
  sdk.LoadBanner(again);
  // Half of the 12-frame latency, so both loads are still under way when one view is destroyed and
  // the other loaded again.
  run.Frames(6);
  sdk.DestroyBanner(gone);
  sdk.LoadBanner(again);  // its first load's outcome is dropped
  run.Frames(6);
  // Frame 12, when both first loads would have arrived. The reload was made after frame 6 and is
  // due at 18, so nothing may be heard yet.
  EXPECT_EQ(loaded, 0);
  run.Frames(6);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(sdk.bannerCount(), 1u);
  sdk.LoadBanner(gone);  // destroyed: nothing happens
  run.Frames(12);
  EXPECT_EQ(loaded, 1);
}

// A loaded view refreshes itself on the network's period, each refresh taking the next plan of
// its format: a failed refresh reports a load failure and leaves the banner on screen; a view
// that never loaded, or one destroyed, does not refresh.
TEST_F(AdMobTest, ALoadedViewRefreshesAndAFailedRefreshLeavesItsBannerOnScreen) {
  EXPECT_EQ(plans.bannerRefresh(), 60);
  // A period of one second is 60 frames, which keeps the test short.
  plans.SetBannerRefresh(1);
  Journal seen;
  auto events = [&](const std::string& name) {
    return AdMobBannerEvents{
        .loaded = [&seen, name] { seen.push_back(name + " loaded"); },
        .failed = [&seen, name](
                      const std::string& message) { seen.push_back(name + " failed " + message); },
        .opened = {},
        .closed = {}};
  };
  AdMobBanner top = sdk.CreateBanner("unit", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  AdMobBanner never =
      sdk.CreateBanner("unit", AdMobBannerSize::MediumRectangle(), BannerPlace::BottomCentre);
  sdk.SetBannerEvents(top, events("top"));
  sdk.SetBannerEvents(never, events("rectangle"));
  // The rectangle never fills. If it refreshed all the same, this lasting plan would add more
  // failures to `seen`, and the count of 4 at the end would catch them.
  plans.PlanFill(AdFormat::Native, {.outcome = FillOutcome::NoFill, .always = true});
  // Banner plans are used in order: the first load takes the fill, the first refresh the error.
  // After that none are left and the next refresh fills by default.
  plans.PlanFill(AdFormat::Banner, {.outcome = FillOutcome::Fill});
  plans.PlanFill(AdFormat::Banner, {.outcome = FillOutcome::Error, .message = "Refresh timeout"});
  sdk.LoadBanner(top);
  sdk.LoadBanner(never);
  run.Frames(12 + 60);  // loaded, then its first refresh fails
  EXPECT_EQ(seen,
            (Journal{"top loaded", "rectangle failed No fill.", "top failed Refresh timeout"}));
  EXPECT_EQ(run.screen().bannerCount(), 1u) << "the failed refresh leaves the banner on screen";
  run.Frames(60);
  EXPECT_EQ(seen.back(), "top loaded") << "the next refresh fills again";
  sdk.DestroyBanner(top);
  // Three more periods, in which a view that was still refreshing would have been heard.
  run.Frames(180);
  EXPECT_EQ(seen.size(), 4u) << "a destroyed view refreshes no more";
  // Events without a `refresh` field count as false, so the ordinary loads are left out. The two
  // that remain are the refresh that failed and the one that filled.
  size_t refreshes = 0;
  for (const auto& event : trace.events)
    refreshes += event["kind"] == "sdk" && event.value("refresh", false);
  EXPECT_EQ(refreshes, 2u);
}

// Without the main-thread option the events come from the network phase, before the queue that
// carries them otherwise is drained: a marker posted at the start of each frame has not run yet.
TEST_F(AdMobTest, WithoutTheMainThreadOptionEventsComeFromTheNetworkPhase) {
  bool drained = false;
  // The hook runs in the input phase of each frame, clears the flag and posts a marker that sets
  // it again once the queue is drained. An event can then tell from `drained` which side of the
  // queue it came on.
  run.engine->AddPhaseHook(FramePhase::Input, [&] {
    drained = false;
    run.engine->Post([&] { drained = true; });
  });
  std::vector<bool> afterTheQueue;
  auto load = [&] {
    sdk.LoadFullScreen(AdFormat::Interstitial, "unit",
                       [&](const AdMobLoadResult&) { afterTheQueue.push_back(drained); });
    // 13 frames cover the 12-frame latency, so each load has been answered before the options are
    // changed for the next.
    run.Frames(13);
  };
  load();
  sdk.SetOptions({.pauseAppWhileShown = false, .eventsOnMainThread = false});
  load();
  sdk.SetOptions({.pauseAppWhileShown = false, .eventsOnMainThread = true});
  load();
  // The first load uses the default options and behaves like the third, which turns the option on
  // explicitly. Only the one in the middle arrives before the marker has run.
  EXPECT_EQ(afterTheQueue, (std::vector<bool>{true, false, true}));
}

struct SizeCase {
  const char* name;
  AdMobBannerSize size;
  AdSizeDp dp;
};

// The fixed sizes are plain pairs of width and height. An adaptive size keeps the width it is
// given and takes its height from width and orientation: 411 in portrait gives 62, yet the wider
// 731 in landscape only 58. The last two cases pin the limits, 32 at the narrow end and 90 at the
// wide one.
const SizeCase kSizes[] = {
    {"Standard", AdMobBannerSize::Standard(), {320, 50}},
    {"MediumRectangle", AdMobBannerSize::MediumRectangle(), {300, 250}},
    {"Leaderboard", AdMobBannerSize::Leaderboard(), {728, 90}},
    {"Custom", AdMobBannerSize::Custom(468, 90), {468, 90}},
    {"AdaptivePortrait",
     AdMobBannerSize::AnchoredAdaptive(411, ScreenOrientation::Portrait),
     {411, 62}},
    {"AdaptiveLandscape",
     AdMobBannerSize::AnchoredAdaptive(731, ScreenOrientation::LandscapeLeft),
     {731, 58}},
    {"AdaptiveNarrowIsAtLeast32",
     AdMobBannerSize::AnchoredAdaptive(200, ScreenOrientation::Portrait),
     {200, 32}},
    {"AdaptiveWideIsAtMost90",
     AdMobBannerSize::AnchoredAdaptive(1280, ScreenOrientation::PortraitUpsideDown),
     {1280, 90}},
};

class AdMobSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(AdMobSizes, EachSizeIsItsDp) {
  EXPECT_EQ(GetParam().size.dp, GetParam().dp);
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Banners, AdMobSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt
