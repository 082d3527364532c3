// The three adapters and the facade against sandboxes as strict as the SDKs: a reward that comes
// after the close (and after the next request has started) pays its own request once; an
// expired ad's failed show starts a reload, so the next request shows; a banner whose refresh
// fails stays on screen and starts no fail-over. Each runs with the events through the
// main-thread queue and straight from the network phase (AdMob without its main-thread option).
//
// Beside each case, a fake adapter that ignores the contract (it pays on the close, never
// reloads after a failed show, falls over at every banner failure) fails the same check against
// the same sandbox: the sandbox is what catches the fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/facade/adds_calling.h"
#include "ads/networks/admob_ads_manager.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/ads/ads.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "tests/support/capture.h"

namespace mt::testing {
namespace {

using Strings = std::vector<std::string>;

constexpr AdNetwork kNetworks[] = {AdNetwork::AdMob, AdNetwork::Max, AdNetwork::IronSource};

// The whole ad kit of the first scene over the three sandboxes: the ad settings (without their
// start-up task), the facade and the three adapters, past the early skips.
class StrictSdks : public ::testing::Test {
 public:
  explicit StrictSdks(bool inNetworkPhase = false) : inNetworkPhase_(inNetworkPhase) {
    ::setenv("MIROTALE_LOCAL_ENV", "/nonexistent/mirotale-local.env", 1);
    ::setenv("MIROTALE_APPLOVIN_SDK_KEY", "strict-sdk-test-key", 1);
    Log::SetEnabled(true);
    AddIds::Reset();
    AddIds::JsonLink = "";
    AdsProvider::ResetForNewRun();
    AddsCalling::Reward.Clear();
    EngineSettings settings;
    settings.device.systemMemoryMB = 4096;
    sandboxes = AdSandboxes::Make();
    sandboxes.Install(settings.backends);
    settings.backends.Set<ConsentBackend>(std::make_shared<ConsentSandbox>());
    settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
    engine = std::make_unique<Engine>(std::move(settings));
    engine->prefs().SetInt(pref::kShowAds, 1);
    engine->prefs().SetInt(pref::kMissSecondAd, 1);
  }
  ~StrictSdks() override {
    engine->Shutdown();
    ::unsetenv("MIROTALE_APPLOVIN_SDK_KEY");
    AddsCalling::Reward.Clear();
    AddIds::Reset();
  }

  // The kit, or (kit false) only what a fake adapter needs: the sandboxes.
  void Start(bool kit = true) {
    if (kit) {
      SceneObject& object = engine->CreateObject("Adds");
      adds = &object.Add<Adds>();
      adds->SetEnabled(false);
      adds->Banner = Adds::BannerType::SmartBanner;
      facade = &object.Add<AddsCalling>();
      admob = &object.Add<AdmobAdsManager>();
      max = &engine->CreateObject("AppLovin").Add<AppLovinAdsManager>();
      ironSource = &engine->CreateObject("IronSource").Add<IronSourceAdsManager>();
    }
    engine->Frame();  // the scene starts: AdMob sets its options here
    if (inNetworkPhase_)
      for (AdNetwork network : kNetworks) Plans(network).SetDeliverInNetworkPhase(true);
    RunReal(4);  // every SDK has started and loaded
  }

  AdNetworkSandbox& Plans(AdNetwork network) { return sandboxes.Plans(network); }
  void RunReal(double seconds) {
    double until = engine->time().realTime + seconds;
    while (engine->time().realTime < until - 1e-9) engine->Frame();
  }
  // Leaves `network`'s formats as the only ones of their kind that fill: the others never do.
  void OnlyFrom(AdNetwork network, AdFormat format) {
    for (AdNetwork other : kNetworks)
      for (AdFormat kind :
           {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        if ((other != network || kind != format) && (IsRewarded(kind) == IsRewarded(format)))
          Plans(other).PlanFill(kind, {.outcome = FillOutcome::NoFill, .always = true});
  }
  // The SDK's shows of one network and whether they opened or failed: "show", "opened",
  // "show-failed".
  Strings Shows(AdNetwork network) const {
    Strings seen;
    for (const auto& event : trace.OfKind("sdk")) {
      std::string op = event.value("op", "");
      if (event.value("net", "") == NetworkName(network) &&
          (op == "show" || op == "opened" || op == "show-failed") &&
          event.value("format", "") != "banner" && event.value("format", "") != "native")
        seen.push_back(op);
    }
    return seen;
  }
  size_t Calls(const std::string& call) const {
    size_t count = 0;
    for (const auto& event : trace.OfKind("ad")) count += event.value("call", "") == call;
    return count;
  }

  TraceCapture trace;
  AdSandboxes sandboxes;
  std::unique_ptr<Engine> engine;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  AdmobAdsManager* admob = nullptr;
  AppLovinAdsManager* max = nullptr;
  IronSourceAdsManager* ironSource = nullptr;

 private:
  bool inNetworkPhase_;
};

// --- The reward and the close in either order -----------------------------------------------

struct RewardCase {
  const char* name;
  AdNetwork network;
  AdFormat format;
};

const RewardCase kRewardCases[] = {
    {"IronSource", AdNetwork::IronSource, AdFormat::Rewarded},
    {"Max", AdNetwork::Max, AdFormat::Rewarded},
    {"AdmobRewarded", AdNetwork::AdMob, AdFormat::Rewarded},
    {"AdmobRewardedInterstitial", AdNetwork::AdMob, AdFormat::RewardedInterstitial},
};

class Rewards : public StrictSdks,
                public ::testing::WithParamInterface<std::tuple<RewardCase, bool>> {
 protected:
  Rewards() : StrictSdks(std::get<1>(GetParam())) {}
  const RewardCase& row() const { return std::get<0>(GetParam()); }
};

// Two requests, the first one's reward three seconds after its close: by then the second
// request has started and shown its ad. Each request is paid once, by its own ad, in both
// orders of the reward and the close.
TEST_P(Rewards, EachRequestIsPaidOnceByItsOwnAdWhateverTheOrder) {
  for (std::optional<double> late : {std::optional<double>(), std::optional<double>(3.0)}) {
    SCOPED_TRACE(late ? "reward after the close" : "reward before the close");
    trace.events.clear();
    OnlyFrom(row().network, row().format);
    Start(facade == nullptr);
    Plans(row().network).PlanShow(row().format, {.rewardAfterClose = late});
    int first = 0, second = 0;
    facade->ShowRewardedAds([&] { ++first; });
    RunReal(2.6);  // open, close at 1 s, the reload
    EXPECT_EQ(first, late ? 0 : 1);
    facade->ShowRewardedAds([&] { ++second; });
    RunReal(5);
    EXPECT_EQ(Shows(row().network), (Strings{"show", "opened", "show", "opened"}));
    EXPECT_EQ(first, 1) << "the first request is paid by its ad's reward";
    EXPECT_EQ(second, 1) << "the second request by its own";
  }
}

INSTANTIATE_TEST_SUITE_P(Adapters, Rewards,
                         ::testing::Combine(::testing::ValuesIn(kRewardCases), ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) ? "_FromTheNetworkPhase" : "");
                         });

// A fake adapter that keeps the SDK's reward until the close and pays then: right while the
// reward comes first, it pays nothing once the reward comes after the close.
TEST_F(StrictSdks, AnAdapterThatPaysOnTheCloseFailsWhenTheRewardComesAfterIt) {
  Start(false);
  IronSourceBackend& sdk = *engine->backends().Get<IronSourceBackend>();
  int paid = 0;
  bool earned = false;
  sdk.AddListener(
      {.initialised = {},
       .rewardedClosed =
           [&](const IronSourceAdInfo&) {
             if (std::exchange(earned, false)) ++paid;
           },
       .rewarded = [&](const IronSourcePlacement&, const IronSourceAdInfo&) { earned = true; }});
  sdk.Start("fake-key");
  RunReal(0.5);
  for (std::optional<double> late : {std::optional<double>(), std::optional<double>(0.5)}) {
    sdk.Load(AdFormat::Rewarded);
    RunReal(0.5);
    Plans(AdNetwork::IronSource).PlanShow(AdFormat::Rewarded, {.rewardAfterClose = late});
    sdk.Show(AdFormat::Rewarded);
    RunReal(3);
  }
  EXPECT_EQ(paid, 1) << "paid for the reward before the close only";
}

// ironSource's pause-game option beside the kit's own time scale: the pause panel's 0.0001 is
// what the game gets back when the rewarded video closes, not normal speed.
TEST_F(StrictSdks, ThePausePanelsTimeScaleComesBackAfterIronSourcesPause) {
  OnlyFrom(AdNetwork::IronSource, AdFormat::Rewarded);
  Start();
  engine->SetTimeScale(0.0001);
  int paid = 0;
  facade->ShowRewardedAds([&] { ++paid; });
  RunReal(0.1);
  EXPECT_EQ(engine->time().timeScale, 0) << "paused while the video is up";
  RunReal(1.5);
  EXPECT_EQ(engine->time().timeScale, 0.0001);
  EXPECT_EQ(paid, 1);
}

// --- Expired ads --------------------------------------------------------------------------

class Expiries : public StrictSdks,
                 public ::testing::WithParamInterface<std::tuple<AdNetwork, bool>> {
 protected:
  Expiries() : StrictSdks(std::get<1>(GetParam())) {}
};

// The interstitial loaded at the start expires before the first request: its show fails, the
// adapter reloads as after any failed show, and the next request shows.
TEST_P(Expiries, AnExpiredAdsFailedShowStartsAReloadSoTheNextRequestShows) {
  AdNetwork network = std::get<0>(GetParam());
  OnlyFrom(network, AdFormat::Interstitial);
  Plans(network).SetExpiry(AdFormat::Interstitial, 3);
  Start();
  RunReal(3);  // the ads loaded in the first seconds have expired
  facade->ShowInAppsAdds();
  RunReal(2.5);
  facade->ShowInAppsAdds();
  RunReal(0.5);
  EXPECT_EQ(Shows(network), (Strings{"show", "show-failed", "show", "opened"}));
}

INSTANTIATE_TEST_SUITE_P(Adapters, Expiries,
                         ::testing::Combine(::testing::ValuesIn(kNetworks), ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(NetworkName(std::get<0>(test.param))) +
                                  (std::get<1>(test.param) ? "_FromTheNetworkPhase" : "");
                         });

// A fake adapter that reloads only when an ad closes: after an expired ad's failed show it has
// nothing to show ever again.
TEST_F(StrictSdks, AnAdapterThatNeverReloadsAfterAFailedShowHasNothingAfterAnExpiry) {
  Start(false);
  MaxBackend& sdk = *engine->backends().Get<MaxBackend>();
  const std::string unit = "fake-unit";
  sdk.AddListener(AdFormat::Interstitial, {.hidden = [&](const std::string&, const MaxAdInfo&) {
                    sdk.Load(AdFormat::Interstitial, unit);
                  }});
  sdk.SetKey("fake-key");
  sdk.Start();
  RunReal(0.5);
  Plans(AdNetwork::Max).SetExpiry(AdFormat::Interstitial, 1);
  sdk.Load(AdFormat::Interstitial, unit);
  RunReal(2);
  for (int request = 0; request < 2; ++request) {
    sdk.Show(AdFormat::Interstitial, unit);
    RunReal(2.5);
  }
  EXPECT_EQ(Shows(AdNetwork::Max), (Strings{"show", "show-failed", "show", "show-failed"}))
      << "the second request finds nothing: the adapter's fault shows";
}

// --- Banners that refresh --------------------------------------------------------------------

struct BannerCase {
  const char* name;
  AdNetwork network;
  AdFormat format;
  std::function<void(StrictSdks&)> request;
  const char* failOver;  // the fail-over call a first load's failure makes
};

class Refreshes : public StrictSdks,
                  public ::testing::WithParamInterface<std::tuple<BannerCase, bool>> {
 protected:
  Refreshes() : StrictSdks(std::get<1>(GetParam())) {}
  const BannerCase& row() const { return std::get<0>(GetParam()); }
  size_t Banners() { return AdScreen::Of(*engine).bannerCount(); }
};

// The banner loads, then its refresh fails: it stays on screen and nothing falls over; a first
// load that fails still falls over as before.
TEST_P(Refreshes, AFailedRefreshKeepsTheBannerAndStartsNoFailOver) {
  Start();
  Plans(row().network).SetBannerRefresh(2);
  Plans(row().network).PlanFill(row().format, {.outcome = FillOutcome::Fill});
  Plans(row().network)
      .PlanFill(row().format, {.outcome = FillOutcome::Error, .message = "Refresh failed"});
  row().request(*this);
  RunReal(1);
  ASSERT_EQ(Banners(), 1u);
  RunReal(2);  // the refresh has failed
  EXPECT_EQ(Banners(), 1u) << "the banner stays";
  EXPECT_EQ(Calls(row().failOver), 0u);
  if (row().network == AdNetwork::AdMob && row().format == AdFormat::Banner) {
    EXPECT_TRUE(admob->BannerShowing);
  }
  Plans(row().network)
      .PlanFill(row().format, {.outcome = FillOutcome::Error, .message = "First load failed"});
  row().request(*this);
  RunReal(1);
  EXPECT_EQ(Calls(row().failOver), 1u) << "a first load's failure falls over";
}

const BannerCase kBannerCases[] = {
    {"AdmobTopBanner", AdNetwork::AdMob, AdFormat::Banner,
     [](StrictSdks& kit) { kit.admob->RequestBanner(); }, "IronSourceAdsManager.ShowBanner"},
    {"AdmobAdaptiveBanner", AdNetwork::AdMob, AdFormat::Banner,
     [](StrictSdks& kit) {
       kit.adds->Banner = Adds::BannerType::None;
       kit.admob->RequestAdaptiveBanner();
     },
     "IH_AdsManager.SmartBanner.ShowAd"},
    {"AdmobRectangle", AdNetwork::AdMob, AdFormat::Native,
     [](StrictSdks& kit) { kit.admob->RequestNativeBanner(); }, "AddsCalling.ShowNativeInhouseAd"},
    {"IronSourceBanner", AdNetwork::IronSource, AdFormat::Banner,
     [](StrictSdks& kit) { kit.ironSource->ShowBanner(); }, "AddsCalling.ShowInHouseBanner"},
};

INSTANTIATE_TEST_SUITE_P(Adapters, Refreshes,
                         ::testing::Combine(::testing::ValuesIn(kBannerCases), ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) ? "_FromTheNetworkPhase" : "");
                         });

// A fake adapter that falls over at every failure of its banner view: a refresh's failure makes
// it replace a banner that is still on screen.
TEST_F(StrictSdks, AnAdapterThatFallsOverAtEveryBannerFailureDoesSoAtARefresh) {
  Start(false);
  AdMobBackend& sdk = *engine->backends().Get<AdMobBackend>();
  Plans(AdNetwork::AdMob).SetBannerRefresh(2);
  Plans(AdNetwork::AdMob).PlanFill(AdFormat::Banner, {.outcome = FillOutcome::Fill});
  Plans(AdNetwork::AdMob).PlanFill(AdFormat::Banner, {.outcome = FillOutcome::NoFill});
  int failOvers = 0;
  AdMobBanner view =
      sdk.CreateBanner("fake-unit", AdMobBannerSize::Standard(), BannerPlace::TopCentre);
  sdk.SetBannerEvents(view, {.loaded = {},
                             .failed = [&](const std::string&) { ++failOvers; },
                             .opened = {},
                             .closed = {}});
  sdk.LoadBanner(view);
  RunReal(3);
  EXPECT_EQ(AdScreen::Of(*engine).bannerCount(), 1u) << "its banner is still on screen";
  EXPECT_EQ(failOvers, 1) << "and it has fallen over all the same: the adapter's fault shows";
}

}  // namespace
}  // namespace mt::testing
