// The adapter's full-screen slots: load failures with their messages, ads that cannot show,
// show failures, closes with and without a reward, the loading task (one pass for closes close
// together, the clock back at normal speed, the facade's app-open gate), the app-open ad's
// expiry on the local clock, the paid log, and the low-memory device.
#include <gtest/gtest.h>

#include "tests/ads/networks/admob_fixture.h"

namespace mt::testing {
namespace {

// --- Load failures -------------------------------------------------------------------------

struct LoadFailure {
  // Becomes the test's suffix through the lambda at the end of the suite, so it must be unique
  // among the rows and hold only letters, digits and underscores.
  const char* name;
  AdFormat format;
  FillOutcome outcome;
  // Logged compares it with whole log lines, so the full text has to stand here, not a fragment.
  std::string logged;
  std::function<bool(const AdmobAdsManager&)> ready;  // the slot's readiness afterwards
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages instead of the struct's bytes.
void PrintTo(const LoadFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class LoadFailures : public AdmobTest, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailures, AreLoggedWithTheirMessageAndLeaveTheSlotUnready) {
  const LoadFailure& row = GetParam();
  // Start calls the plan before it creates the scene object, so the outcome is in place when the
  // first loading pass asks for its ads. The call ends before Start returns, which is why `row`
  // can be captured by reference.
  Start({.plan = [&](AdNetworkSandbox& sdk, ConsentSandbox&) {
    // The message is planned for both outcomes, but only the Error rows expect it in their line;
    // the NoFill rows expect a line without it.
    sdk.PlanFill(row.format, {.outcome = row.outcome, .message = "Request timed out"});
  }});
  RunReal(3);  // the start, its four loads and the app-open load 2 s later
  EXPECT_TRUE(Logged(row.logged)) << row.logged;
  EXPECT_FALSE(row.ready(*admob));
  EXPECT_TRUE(Sdk("call", "show").empty());
}

// The adapter has two interstitial slots, and the interstitial rows look at the first. The lambdas
// capture nothing and convert to the row's `ready` function.
const auto kFirstSlot = [](const AdmobAdsManager& admob) { return admob.isInterstitialLoaded(); };
const auto kRewarded = [](const AdmobAdsManager& admob) { return admob.isRewardedLoaded(); };
const auto kRewardedInterstitial = [](const AdmobAdsManager& admob) {
  return admob.isRewardedInterstitialLoaded();
};
const auto kAppOpen = [](const AdmobAdsManager& admob) { return admob.IsAppOpenAdAvailable(); };

// Eight rows: the four formats, each with an error and with no fill. The app-open error differs
// from the other three in that its message comes wrapped in the SDK's LoadAdError text.
INSTANTIATE_TEST_SUITE_P(
    Slots, LoadFailures,
    ::testing::Values(
        LoadFailure{"InterstitialError", AdFormat::Interstitial, FillOutcome::Error,
                    "Interstitial ad failed to load with error: Request timed out", kFirstSlot},
        LoadFailure{"InterstitialNoFill", AdFormat::Interstitial, FillOutcome::NoFill,
                    "Interstitial ad failed to load.", kFirstSlot},
        LoadFailure{"RewardedError", AdFormat::Rewarded, FillOutcome::Error,
                    "Rewarded ad failed to load with error: Request timed out", kRewarded},
        LoadFailure{"RewardedNoFill", AdFormat::Rewarded, FillOutcome::NoFill,
                    "Rewarded ad failed to load.", kRewarded},
        LoadFailure{"RewardedInterstitialError", AdFormat::RewardedInterstitial, FillOutcome::Error,
                    "Rewarded intersitial ad failed to load with error: Request timed out",
                    kRewardedInterstitial},
        LoadFailure{"RewardedInterstitialNoFill", AdFormat::RewardedInterstitial,
                    FillOutcome::NoFill, "Rewarded intersitial ad failed to load.",
                    kRewardedInterstitial},
        LoadFailure{"AppOpenError", AdFormat::AppOpen, FillOutcome::Error,
                    "App open ad failed to load with error: LoadAdError(code: 0, domain: sandbox, "
                    "message: Request timed out)",
                    kAppOpen},
        LoadFailure{"AppOpenNoFill", AdFormat::AppOpen, FillOutcome::NoFill,
                    "App open ad failed to load.", kAppOpen}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Shows that do not happen ----------------------------------------------------------------

TEST_F(AdmobTest, AnAdThatCannotShowIsNotShown) {
  Start({.plan = [](AdNetworkSandbox& sdk, ConsentSandbox&) {
    // `.always` keeps the plan in force for later loads. Without it, the pass that ShowAppOpenAd
    // starts below could fill a slot.
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded,
                            AdFormat::RewardedInterstitial, AdFormat::AppOpen})
      sdk.PlanFill(format, {.outcome = FillOutcome::NoFill, .always = true});
  }});
  RunReal(3);
  // A pass calls AppOpenState when it ends, so the difference from this count is the number of
  // passes that ended in between.
  size_t passes = Count(CallsOut(), "AddsCalling.AppOpenState");
  admob->ShowInterstitial();
  admob->ShowSecondInterstitial();
  admob->ShowRewardedAd();
  admob->ShowRewardedInterstitial();
  EXPECT_TRUE(Logged("Rewarded Interstitial ad is not ready yet."));
  admob->ShowAppOpenAd();  // nothing to show: a loading pass instead
  RunReal(1.5);
  EXPECT_TRUE(Sdk("call", "show").empty());
  EXPECT_EQ(Count(CallsOut(), "AddsCalling.AppOpenState"), passes + 1);
}

TEST_F(AdmobTest, AShownAdThatIsAskedToShowAgainFailsAndReloads) {
  Start();
  RunUntilFilled();
  admob->ShowRewardedInterstitial();
  RunReal(0.1);
  Screen().CloseByPlayer();
  RunReal(0.1);
  // Opening the ad dropped the flag. The pass after the close waits about a second before it
  // loads, so 0.2 s after the show the adapter still holds the ad that was already shown.
  EXPECT_FALSE(admob->isRewardedInterstitialLoaded());
  // Only presence is tested here: the stored ad, shown once already, is asked to show again.
  admob->ShowRewardedInterstitial();
  RunReal(0.1);
  ASSERT_EQ(Sdk("call", "show").size(), 2u);
  // The first show opened and was closed by the player, so the one failure among the two show
  // calls belongs to the second.
  EXPECT_EQ(Sdk("event", "show-failed").size(), 1u);
}

// --- Show failure and closes -----------------------------------------------------------------

TEST_F(AdmobTest, AShowFailureIsLoggedAndStartsALoadingPass) {
  Start();
  RunUntilFilled();
  // Planned once the slots are full: the ad loads and counts as ready, and fails only when it is
  // asked to show.
  Plans().PlanShow(AdFormat::Interstitial, {.fails = true, .message = "Renderer lost"});
  admob->ShowInterstitial();
  RunReal(0.1);
  EXPECT_TRUE(Logged("Interstitial ad failed to show with error: Renderer lost"));
  // Read 0.1 s after the failure, while the pass is still waiting, so the increase checked below
  // comes from that pass alone.
  size_t loads = Loads().size();
  RunReal(1.2);
  ASSERT_EQ(Loads().size(), loads + 1) << "the failed slot reloads, the full ones stay";
  EXPECT_EQ(Loads().back(), "interstitial:" + AddIds::AdmobInterstitialId);
  EXPECT_EQ(CallsOut().back(), "AddsCalling.AppOpenState");
  EXPECT_TRUE(facade->CanShowAppOpen());
}

struct RewardCase {
  const char* name;
  bool interstitialKind;  // the rewarded interstitial, else the rewarded ad
  double closeSeconds;    // the reward comes after 1 s of showing
  bool earned;
};

void PrintTo(const RewardCase& row, std::ostream* out) {
  *out << row.name;
}

class Rewards : public AdmobTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(Rewards, ArePaidOnlyThroughTheSdksRewardCallback) {
  const RewardCase& row = GetParam();
  Start();
  RunUntilFilled();
  int paid = 0;
  // Start empties the static Reward, so the handler must be added after it. Counting instead of
  // setting a flag makes a double payment visible as 2.
  AddsCalling::Reward.Add([&paid] { ++paid; });
  AdFormat format = row.interstitialKind ? AdFormat::RewardedInterstitial : AdFormat::Rewarded;
  // The fixture leaves ads open until a test closes them; the planned closeSeconds makes this one
  // close by itself. The fraction in 2.5 shows that the logged amount is not cut to a whole
  // number.
  Plans().PlanShow(format, {.reward = 2.5, .closeSeconds = row.closeSeconds});
  if (row.interstitialKind)
    admob->ShowRewardedInterstitial();
  else
    admob->ShowRewardedAd();
  RunReal(0.1);
  EXPECT_FALSE(row.interstitialKind ? admob->isRewardedInterstitialLoaded()
                                    : admob->isRewardedLoaded())
      << "the flag drops when the ad opens";
  RunReal(row.closeSeconds + 0.1);

  std::string rewardLine = row.interstitialKind ? "Rewarded Interstitial ad Rewarded : 2.5"
                                                : "Rewarded ad granted a reward: 2.5";
  EXPECT_EQ(Logged(rewardLine), row.earned);
  EXPECT_EQ(paid, row.earned ? 1 : 0);
  EXPECT_EQ(Count(CallsOut(), "AddsCalling.ClaimReward"), row.earned ? 1u : 0u);
  EXPECT_TRUE(
      Logged(row.interstitialKind ? "Rewarded intersitial ad closed." : "Rewarded ad closed."));
  // Long enough for the pass's wait of about a second and for the load to be answered.
  RunReal(1.5);
  EXPECT_TRUE(row.interstitialKind ? admob->isRewardedInterstitialLoaded()
                                   : admob->isRewardedLoaded())
      << "the loading pass refilled the slot";
}

// Each kind is closed once at 1.5 s, after the reward due at 1 s, and once at 0.5 s, before it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Rewards,
    ::testing::Values(RewardCase{"RewardedWatched", false, 1.5, true},
                      RewardCase{"RewardedClosedEarly", false, 0.5, false},
                      RewardCase{"RewardedInterstitialWatched", true, 1.5, true},
                      RewardCase{"RewardedInterstitialClosedEarly", true, 0.5, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AdmobTest, EveryEventOfAShownAdIsLoggedWithThePaidValueAsReported) {
  Start();
  RunUntilFilled();
  // The value is 2^53 + 1, the first whole number a double cannot hold. Passed through a double it
  // would be logged as 9007199254740992, so the exact digits show that it stays an integer all the
  // way.
  Plans().PlanShow(AdFormat::Interstitial,
                   {.click = true, .paid = AdPaid{"EUR", int64_t(9'007'199'254'740'993)}});
  admob->ShowInterstitial();
  RunReal(0.2);
  Screen().CloseByPlayer();
  RunReal(0.1);
  Strings logs = Logs();
  Strings expected = {"Interstitial ad opening.", "Interstitial ad recorded an impression.",
                      "Interstitial ad received a paid event. (currency: EUR, value: "
                      "9007199254740993",
                      "Interstitial ad recorded a click.", "Interstitial ad closed."};
  auto first = std::find(logs.begin(), logs.end(), expected[0]);
  // If the opening line is missing, `first` is the end and the distance is 0, so the test stops
  // here and does not read past the log. The comparison after it wants the five lines next to each
  // other and in this order.
  ASSERT_LE(expected.size(), size_t(logs.end() - first));
  EXPECT_EQ(Strings(first, first + ptrdiff_t(expected.size())), expected);
}

TEST_F(AdmobTest, TwoClosesWithinASecondMakeOneLoadingPass) {
  Start();
  RunUntilFilled();
  size_t passes = Count(CallsOut(), "AddsCalling.AppOpenState");
  admob->ShowInterstitial();
  RunReal(0.1);
  Screen().CloseByPlayer();
  RunReal(0.5);
  admob->ShowSecondInterstitial();
  RunReal(0.1);
  Screen().CloseByPlayer();
  size_t loads = Loads().size();
  // The first close is about 0.6 s old here, so its pass would have loaded some 0.4 s into this
  // run. The second close started the wait again, and its pass is due only in the 0.4 s run that
  // follows.
  RunReal(0.8);
  EXPECT_EQ(Loads().size(), loads) << "the first close's pass was cancelled";
  RunReal(0.4);
  EXPECT_EQ(Count(CallsOut(), "AddsCalling.AppOpenState"), passes + 1);
  EXPECT_EQ(Loads().size(), loads + 2) << "both interstitial slots, in one pass";
}

TEST_F(AdmobTest, ACloseSetsTheClockBackToNormalSpeedBeforeItsPassWaits) {
  Start();
  RunUntilFilled();
  admob->ShowInterstitial();
  RunReal(0.1);
  // The pass waits in game time, which stands still at scale 0. Unless the close sets the scale
  // back to 1, the wait never ends and nothing reloads.
  engine->SetTimeScale(0);  // a pause panel stopped the game clock
  engine->Frame();
  Screen().CloseByPlayer();
  RunReal(0.05);
  EXPECT_DOUBLE_EQ(engine->time().timeScale, 1);
  auto scaled = trace.OfKind("timescale");
  ASSERT_FALSE(scaled.empty());
  // The last recorded change of the scale must come from LoadAds, which shows that the adapter
  // made it and not the test's own call.
  EXPECT_EQ(scaled.back()["from"], "AdmobAdsManager.LoadAds");
  size_t loads = Loads().size();
  RunReal(1.1);
  EXPECT_EQ(Loads().size(), loads + 1) << "the pass ran on a game clock that runs again";
}

TEST_F(AdmobTest, EachLoadingPassReclaimsMemoryAndEndsWithTheGateOpenEvenWhenEveryLoadFails) {
  Start({.plan = [](AdNetworkSandbox& sdk, ConsentSandbox&) {
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded,
                            AdFormat::RewardedInterstitial, AdFormat::AppOpen})
      sdk.PlanFill(format, {.outcome = FillOutcome::Error, .message = "down", .always = true});
  }});
  RunReal(3);
  // Closes the gate by hand, so that finding it open at the end can only be the work of the pass
  // under test.
  facade->RestrictAppOpen();
  size_t loads = Loads().size();
  size_t reclaims = trace.OfKind("memory").size();
  admob->LoadAds();
  // No frame has run since LoadAds was called, so the memory is reclaimed inside the call itself,
  // ahead of the pass's wait.
  EXPECT_EQ(trace.OfKind("memory").size(), reclaims + 1) << "at the start of the pass";
  RunReal(1.5);
  // Five loads from four formats, because the interstitial format fills two slots.
  EXPECT_EQ(Loads().size(), loads + 5) << "every slot is tried again";
  EXPECT_TRUE(facade->CanShowAppOpen());
  EXPECT_EQ(trace.OfKind("memory").back()["from"], "AdmobAdsManager.ClearMemory");
}

// --- The app-open ad's expiry ----------------------------------------------------------------

struct ClockMove {
  const char* name;
  int64_t seconds;
  bool available;
};

void PrintTo(const ClockMove& move, std::ostream* out) {
  *out << move.name;
}

class AppOpenExpiry : public AdmobTest, public ::testing::WithParamInterface<ClockMove> {};

TEST_P(AppOpenExpiry, FollowsTheLocalClock) {
  Start();
  RunUntilFilled();
  // A copy of the adapter's handle, kept because the pass later puts another ad into the field;
  // its id then identifies the ad that was destroyed.
  AdMobAd loaded = admob->appOpenAd;
  engine->localClock().Move(GetParam().seconds);
  EXPECT_EQ(admob->IsAppOpenAdAvailable(), GetParam().available);

  admob->ShowAppOpenAd();
  RunReal(0.1);
  EXPECT_EQ(Sdk("call", "show").size(), GetParam().available ? 1u : 0u);
  // In the available rows the ad is now on screen and no pass has been asked for, so the checks of
  // the replacement do not apply.
  if (GetParam().available) return;
  RunReal(1.5);
  // The pass destroyed the stale ad and loaded a fresh one in its place.
  auto destroyed = Sdk("call", "destroy");
  ASSERT_FALSE(destroyed.empty());
  EXPECT_EQ(destroyed.back()["ad"], loaded.id);
  EXPECT_EQ(Loads().back(), "app-open:" + AddIds::AdmobAOId);
  EXPECT_NE(admob->appOpenAd, loaded);
  EXPECT_TRUE(admob->IsAppOpenAdAvailable());
}

// The first two rows lie a minute either side of four hours: 14,340 s keeps the ad and 14,460 s
// expires it. The third sets the clock ten hours back, before the moment of loading, and the ad
// must stay available.
INSTANTIATE_TEST_SUITE_P(
    Moves, AppOpenExpiry,
    ::testing::Values(ClockMove{"ThreeHoursFiftyNineMinutes", (3 * 60 + 59) * 60, true},
                      ClockMove{"FourHoursOneMinute", (4 * 60 + 1) * 60, false},
                      ClockMove{"TenHoursBack", -10 * 3600, true}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Ownership -------------------------------------------------------------------------------

TEST_F(AdmobTest, ReplacedAdsAreDestroyedAndTheOneOnScreenOnlyOnceItCloses) {
  Start();
  RunUntilFilled();
  AdMobAd shown = admob->interstitial;
  admob->ShowInterstitial();
  RunReal(0.1);
  // The new ad takes the field that held the shown one, so from here the shown ad has to be kept
  // alive by other means until its close event has arrived.
  admob->LoadInterstitial();  // a reload while the ad is on screen
  RunReal(0.5);
  EXPECT_NE(admob->interstitial, shown);
  EXPECT_TRUE(Sdk("call", "destroy").empty()) << "the ad on screen stays until it closes";
  Screen().CloseByPlayer();
  RunReal(0.1);
  auto destroyed = Sdk("call", "destroy");
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0]["ad"], shown.id);
  EXPECT_EQ(Sdk("event", "closed").size(), 1u) << "its close still reached the adapter";
}

TEST_F(AdmobTest, ACopiedAdapterTakesTheSettingsButNoneOfTheOriginalsAds) {
  Start();
  RunUntilFilled();
  SceneObject& copy = engine->CopyTree(admob->object());
  AdmobAdsManager* twin = copy.Get<AdmobAdsManager>();
  ASSERT_NE(twin, nullptr);
  EXPECT_TRUE(twin->ShowDebug);
  // The handles must start out empty in the copy. If it held the original's ads, destroying it
  // below would destroy ads that the original still offers.
  EXPECT_FALSE(twin->interstitial || twin->secondinterstitial || twin->appOpenAd);
  engine->Destroy(copy);
  RunReal(0.1);
  EXPECT_TRUE(Sdk("call", "destroy").empty()) << "the copy's end destroyed no ad";
  EXPECT_TRUE(admob->isInterstitialLoaded());
  EXPECT_TRUE(admob->IsAppOpenAdAvailable());
}

// --- The low-memory device -------------------------------------------------------------------

TEST_F(AdmobTest, ALowMemoryDeviceGetsTheStaticUnitsAndNoRewardedFormats) {
  // 1,024 MB lies below the settings' threshold of 2,500 MB.
  Start({.memoryMB = 1024});
  RunUntilStarted();
  // The app-open load comes 2 s after the start, so the list is complete only after this run.
  RunReal(2);
  EXPECT_EQ(Loads(), (Strings{"interstitial:" + AddIds::AdmobInterstitialIdStatic,
                              "interstitial:" + AddIds::AdmobInterstitialIdStatic,
                              "app-open:" + AddIds::AdmobAOIdStatic}));
  // Forcing the flags shows that the memory check alone stops the rewarded formats, for shows as
  // well as for loads.
  admob->RewardedAdLoaded = admob->RewardedInterstitialAdLoaded = true;  // whatever the flags say
  admob->ShowRewardedAd();
  admob->ShowRewardedInterstitial();
  admob->LoadRewardedAd();
  admob->LoadRewardedInterstitial();
  RunReal(0.5);
  EXPECT_TRUE(Sdk("call", "show").empty());
  EXPECT_EQ(Loads().size(), 3u);
}

}  // namespace
}  // namespace mt::testing
