// The facade's decisions that involve ironSource, over the real adapter and its sandbox, read
// from the trace: which network is asked and shows, what reloads, who pays the reward.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/facade/adds_calling.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/ads/ironsource_sdk.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;

// AppLovin MAX as a switch: ready or not, and nothing else.
struct FakeMax : AppLovinAdsManager {
  bool ready = false;
  bool IsInterstitialLoaded() override { return ready; }
  void ShowInterstitial() override {}
  bool IsRewardedLoaded() override { return ready; }
  void ShowRewarded() override {}
  void LoadAds() override {}

 protected:
  void OnSceneStart() override {}
};

struct Row {
  const char* name;
  bool region;
  bool lowMemory;
  Adds::AdPrefKey prefKey;  // PrefKey outside the region, RussiaPrefKey inside
  bool ironSourceStarts;    // the SDK starts, and fills both formats
  bool maxReady;
  bool rewarded;
  Strings trace;  // what the facade asked and what the ironSource SDK did, in order
  int paid;       // how often the request's reward was paid
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

EngineSettings Settings(const std::shared_ptr<IronSourceSandbox>& sandbox, bool lowMemory) {
  EngineSettings settings;
  settings.device.systemMemoryMB = lowMemory ? 1024 : 4096;  // the threshold is 2,500 MB
  settings.backends.Set<IronSourceBackend>(sandbox);
  return settings;
}

class IronSourceDecisions : public ::testing::TestWithParam<Row> {
 protected:
  IronSourceDecisions()
      : sandbox(std::make_shared<IronSourceSandbox>()),
        engine(Settings(sandbox, GetParam().lowMemory)) {
    Log::SetEnabled(true);
    AddIds::Reset();
    AddIds::JsonLink = "";
    AdsProvider::ResetForNewRun();
    AddsCalling::Reward.Clear();
  }
  ~IronSourceDecisions() override {
    engine.Shutdown();
    Log::SetEnabled(true);
    AddIds::Reset();
  }

  void RunRealSeconds(double seconds) {
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until - 1e-9) engine.Frame();
  }

  // From event `from` on: the facade's calls into the networks and the in-house unit, the
  // reward's claim by an adapter and its payment, and the ironSource SDK's shows and their
  // outcomes.
  Strings Decisions(size_t from) const {
    Strings seen;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      std::string kind = event.value("kind", "");
      std::string call = event.value("call", "");
      if (kind == "ad" && call == "AddsCalling.ClaimReward") {
        // The adapter's call into the facade, then the facade's own record of the payment.
        if (event.value("from", "") != "AddsCalling")
          seen.push_back("claimed by " + event.value("from", ""));
        if (event.value("paid", false)) seen.push_back("paid");
      } else if (kind == "ad" && event.value("from", "") == "AddsCalling" &&
                 (call.ends_with(".ShowInterstitial") || call.ends_with(".ShowRewarded") ||
                  call.ends_with(".LoadAds") || call == "IH_AdsManager.InHouseAd.ShowAd")) {
        seen.push_back(call);
      } else if (kind == "sdk" && event.value("net", "") == "ironsource") {
        std::string op = event.value("dir", "") + " " + event.value("op", "");
        if (op == "call show" || op == "call load" || op == "event reward" || op == "event closed")
          seen.push_back("ironsource " + op + " " + event.value("format", ""));
      }
    }
    return seen;
  }

  testing::TraceCapture trace;
  std::shared_ptr<IronSourceSandbox> sandbox;
  Engine engine;
};

TEST_P(IronSourceDecisions, FollowTheTableOverTheRealAdapter) {
  const Row& row = GetParam();
  if (!row.ironSourceStarts) sandbox->plans().PlanInit(InitOutcome::Hold);
  engine.prefs().SetInt(pref::kShowAds, 1);
  engine.prefs().SetInt(pref::kMissSecondAd, 1);
  engine.prefs().SetInt(pref::kIsRussia, row.region ? 1 : 0);

  SceneObject& ads = engine.CreateObject("Adds");
  ads.SetActive(false);
  Adds& settings = ads.Add<Adds>();
  settings.PrefKey = settings.RussiaPrefKey = row.prefKey;
  AddsCalling& facade = ads.Add<AddsCalling>();
  ads.Add<IronSourceAdsManager>();
  ads.Add<FakeMax>().ready = row.maxReady;
  ads.SetActive(true);
  RunRealSeconds(3.5);  // ironSource started and loaded, where it can
  ASSERT_EQ(settings.HaveMemory(), !row.lowMemory);
  ASSERT_EQ(sandbox->started(), row.ironSourceStarts && !row.lowMemory);

  size_t mark = trace.events.size();
  int paid = 0;
  if (row.rewarded)
    facade.ShowRewardedAds([&paid] { ++paid; });
  else
    facade.ShowAds();
  RunRealSeconds(1.2);  // a shown ad earns its reward and closes after a real second
  EXPECT_EQ(Decisions(mark), row.trace);
  EXPECT_EQ(paid, row.paid);
}

using P = Adds::AdPrefKey;
const Strings kShownInterstitial = {"IronSourceAdsManager.ShowInterstitial",
                                    "ironsource call show interstitial",
                                    "ironsource event closed interstitial"};
const Strings kShownRewarded = {"IronSourceAdsManager.ShowRewarded",
                                "ironsource call show rewarded",
                                "ironsource event reward rewarded",
                                "claimed by IronSourceAdsManager",
                                "paid",
                                "ironsource event closed rewarded"};
const Strings kReloadMediatedThenInHouse = {
    "IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds", "IH_AdsManager.InHouseAd.ShowAd"};

INSTANTIATE_TEST_SUITE_P(
    Rows, IronSourceDecisions,
    ::testing::Values(
        Row{"IronSourceFirstWhenBothReady", false, false, P::IronSource, true, true, false,
            kShownInterstitial, 0},
        Row{"MaxFirstWhenBothReady",
            false,
            false,
            P::Max,
            true,
            true,
            false,
            {"AppLovinAdsManager.ShowInterstitial"},
            0},
        Row{"IronSourceSecondWhenMaxHasNothing", false, false, P::Max, true, false, false,
            kShownInterstitial, 0},
        Row{"NothingReadyReloadsEveryNetwork",
            false,
            false,
            P::IronSource,
            false,
            false,
            false,
            {"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds",
             "AdmobAdsManager.LoadAds", "IH_AdsManager.InHouseAd.ShowAd"},
            0},
        Row{"LowMemoryNeverAsksIronSource",
            false,
            true,
            P::IronSource,
            true,
            true,
            false,
            {"AdmobAdsManager.LoadAds", "IH_AdsManager.InHouseAd.ShowAd"},
            0},
        Row{"RegionIronSourceFirst", true, false, P::IronSource, true, true, false,
            kShownInterstitial, 0},
        Row{"RegionMaxFirst",
            true,
            false,
            P::Max,
            true,
            true,
            false,
            {"AppLovinAdsManager.ShowInterstitial"},
            0},
        // Inside the region the memory does not matter to the facade, but the adapter never
        // started on such a device: it has nothing, and its reload loads nothing.
        Row{"RegionLowMemoryIronSourceHasNothing", true, true, P::IronSource, true, false, false,
            kReloadMediatedThenInHouse, 0},
        Row{"RewardedFromIronSourcePaidByItsReward", false, false, P::IronSource, true, true, true,
            kShownRewarded, 1},
        Row{"RewardedIronSourceSecondWhenMaxHasNothing", false, false, P::Max, true, false, true,
            kShownRewarded, 1},
        Row{"RewardedNothingReadyPaidAtOnce",
            false,
            false,
            P::IronSource,
            false,
            false,
            true,
            {"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds",
             "AdmobAdsManager.LoadAds", "paid", "IH_AdsManager.InHouseAd.ShowAd"},
            1},
        Row{"RewardedRegionNothingReadyPaidAtOnce",
            true,
            false,
            P::IronSource,
            false,
            false,
            true,
            {"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds", "paid",
             "IH_AdsManager.InHouseAd.ShowAd"},
            1}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt
