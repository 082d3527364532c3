// The ad facade's decisions: the skip counters, the network order by region and setting, the
// fixed order of asking, the reload-everything and in-house fallback, the reward, the app-open
// gate, the normal-speed window, and every adapter absent.
#include "ads/facade/adds_calling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/facade/game_speed.h"
#include "ads/facade/native_ads_manager.h"
#include "ads/facade/pause_on_show.h"
#include "ads/facade/popup_view.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/networks/admob_ads_manager.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;

// Every call the fakes below receive, in order ("admob.ShowInterstitial", "inhouse.Big.hide").
Strings journal;

// Readiness is whatever a test sets in the flags. The show and load calls only append to the
// journal and change no flag, so a reload never makes an ad ready halfway through a request.
// Whether a rewarded ad is ready is read from two fields of the base class instead,
// RewardedInterstitialAdLoaded and RewardedAdLoaded, which the decision table sets directly.
struct FakeAdmob : AdmobAdsManager {
  bool interstitial = false, second = false, appOpen = false;
  void Initialize() override { journal.push_back("admob.Initialize"); }
  void LoadAds() override { journal.push_back("admob.LoadAds"); }
  bool isInterstitialLoaded() const override { return interstitial; }
  bool isSecondInterstitialLoaded() const override { return second; }
  bool IsAppOpenAdAvailable() const override { return appOpen; }
  void ShowInterstitial() override { journal.push_back("admob.ShowInterstitial"); }
  void ShowSecondInterstitial() override { journal.push_back("admob.ShowSecondInterstitial"); }
  void ShowRewardedInterstitial() override { journal.push_back("admob.ShowRewardedInterstitial"); }
  void ShowRewardedAd() override { journal.push_back("admob.ShowRewardedAd"); }
  void ShowAppOpenAd() override { journal.push_back("admob.ShowAppOpenAd"); }
  void RequestBanner() override { journal.push_back("admob.RequestBanner"); }
  void RequestNativeBanner() override { journal.push_back("admob.RequestNativeBanner"); }
};

// ShowRewarded only records the call and never reports a reward earned, so a test that wants the
// reward paid calls ClaimReward itself, at the moment it chooses.
struct FakeMax : AppLovinAdsManager {
  bool interstitial = false, rewarded = false, appOpen = false;
  bool IsInterstitialLoaded() override { return interstitial; }
  void ShowInterstitial() override { journal.push_back("max.ShowInterstitial"); }
  bool IsRewardedLoaded() override { return rewarded; }
  void ShowRewarded() override { journal.push_back("max.ShowRewarded"); }
  void LoadAds() override { journal.push_back("max.LoadAds"); }
  bool IsAppOpenAdAvailable() const override { return appOpen; }
  void ShowAppOpenAd() override { journal.push_back("max.ShowAppOpenAd"); }
};

struct FakeIronSource : IronSourceAdsManager {
  bool interstitial = false, rewarded = false;
  bool IsInterstitialLoaded() override { return interstitial; }
  void ShowInterstitial() override { journal.push_back("ironsource.ShowInterstitial"); }
  bool IsRewardedLoaded() override { return rewarded; }
  void ShowRewarded() override { journal.push_back("ironsource.ShowRewarded"); }
  void LoadAds() override { journal.push_back("ironsource.LoadAds"); }
  void ShowBanner() override { journal.push_back("ironsource.ShowBanner"); }
};

// One class stands in for all the in-house units. The name goes into each journal entry, so it has
// to be set after Add and before the first show, or the entries of different units can't be told
// apart.
struct FakeUnit : CrossPromoController {
  std::string name;
  void ShowAd() override { journal.push_back("inhouse." + name + ".show"); }
  void HideInhouseAd() override {}  // hidden everywhere; the journal keeps to what shows
};

// A facade with the ad settings on one object, fake networks and in-house units, on a device
// whose counters are done (every request makes an attempt) unless a test says otherwise.
EngineSettings WithMemory(int memoryMB) {
  // The memory size is part of the settings the engine is constructed with, which is why the
  // fixture passes it through its constructor rather than setting it in the body.
  EngineSettings settings;
  settings.device.systemMemoryMB = memoryMB;
  return settings;
}

// The constructor makes only the settings and the facade. Networks and in-house units come from
// AddNetworks, which a test calls itself, so leaving that call out is how a test gets a facade
// with nothing attached.
class Facade : public ::testing::Test {
 protected:
  // The device's memory; the settings' threshold is 2,500 MB.
  explicit Facade(int memoryMB = 4096) : engine(WithMemory(memoryMB)) {
    // The journal, the ad identifiers and the pending reward are not members of the fixture, so
    // they would carry over from the test before. They are cleared before the facade exists.
    journal.clear();
    AddIds::Reset();
    AddsCalling::Reward.Clear();
    SceneObject& ads = engine.CreateObject("Adds");
    adds = &ads.Add<Adds>();
    facade = &ads.Add<AddsCalling>();
    SetCountersDone();
  }

  // With both counters at 1 the skipped first requests are already behind, the same state the
  // skip-counter cases end in. Without this, the first ShowAds of a test would only give
  // "admob.Initialize" and no ad.
  void SetCountersDone() {
    engine.prefs().SetInt(pref::kShowAds, 1);
    engine.prefs().SetInt(pref::kMissSecondAd, 1);
  }
  // Puts the three fake networks and the registry on one object and gives each in-house unit an
  // object of its own. All readiness flags start false, so without further setup every request
  // falls through to the fallback.
  void AddNetworks() {
    SceneObject& networks = engine.CreateObject("Networks");
    admob = &networks.Add<FakeAdmob>();
    max = &networks.Add<FakeMax>();
    ironSource = &networks.Add<FakeIronSource>();
    IH_AdsManager& registry = networks.Add<IH_AdsManager>();
    // Each pair joins a name with a pointer to the registry member that holds that unit. The first
    // element is spelled out as std::pair so that the type of the list can be deduced; the others
    // are then built from plain braces.
    for (auto [name, slot] : {std::pair{"Big", &IH_AdsManager::Big},
                              {"Native", &IH_AdsManager::Native},
                              {"TopBanner", &IH_AdsManager::TopBanner},
                              {"SmartBanner", &IH_AdsManager::SmartBanner},
                              {"InHouseAd", &IH_AdsManager::InHouseAd}}) {
      FakeUnit& unit = engine.CreateObject(name).Add<FakeUnit>();
      unit.name = name;
      registry.*slot = &unit;
    }
  }
  // Steps whole frames until real time has passed the mark, so it can overshoot by part of a
  // frame. The time scale has no part in it. Callers keep their checks clear of the exact moment,
  // for example at 0.4 and 0.6 seconds for a window of 0.5.
  void RunRealSeconds(double seconds) {
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until) engine.Frame();
  }

  // Declared before the engine, so the capture is in place when the engine is constructed and is
  // destroyed after it.
  testing::TraceCapture trace;
  Engine engine;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  // These stay null until AddNetworks has run.
  FakeAdmob* admob = nullptr;
  FakeMax* max = nullptr;
  FakeIronSource* ironSource = nullptr;
};

// --- The decision table ------------------------------------------------------------------

enum class Ready {
  // What is ready when the request comes. The values for the mediated networks cover their
  // interstitial and their rewarded ad alike, so one value serves both kinds of request; the AdMob
  // values each switch on a single slot.
  None,
  Max,
  IronSource,
  Both,
  Admob,
  AdmobSecond,
  AdmobRewardedInt,
  AdmobRewarded
};

// One row of the table. The calls are compared with the whole journal, so a missing call, an extra
// one or a different order fails the row.
struct Decision {
  const char* name;
  bool region;
  bool lowMemory;
  Adds::AdPrefKey prefKey;  // PrefKey outside the region, RussiaPrefKey inside
  Ready ready;
  bool rewarded;  // a rewarded request, else an interstitial one
  Strings calls;  // what the networks and units were asked to do
  bool paid;      // the reward was paid at once
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages, in
// place of a dump of the struct's bytes.
void PrintTo(const Decision& decision, std::ostream* out) {
  *out << decision.name;
}

class DecisionTable : public Facade, public ::testing::WithParamInterface<Decision> {
 protected:
  // GetParam is a static function and the parameter is set before the fixture is constructed, so
  // it can be used here to choose the base's argument. 1024 MB lies below the threshold of 2,500
  // and 4096 MB above it.
  DecisionTable() : Facade(GetParam().lowMemory ? 1024 : 4096) {}
};

TEST_P(DecisionTable, AsksTheNetworksInOrderAndFallsBack) {
  const Decision& row = GetParam();
  AddNetworks();
  engine.prefs().SetInt(pref::kIsRussia, row.region ? 1 : 0);
  // Both settings get the row's key, so the row decides the order inside the region and outside
  // it.
  adds->PrefKey = adds->RussiaPrefKey = row.prefKey;
  // Checks that the memory size given to the engine has reached the settings; the low-memory rows
  // would mean nothing otherwise, so the test stops here if it has not.
  ASSERT_EQ(adds->HaveMemory(), !row.lowMemory);

  max->interstitial = max->rewarded = row.ready == Ready::Max || row.ready == Ready::Both;
  ironSource->interstitial = ironSource->rewarded =
      row.ready == Ready::IronSource || row.ready == Ready::Both;
  admob->interstitial = row.ready == Ready::Admob;
  admob->second = row.ready == Ready::AdmobSecond;
  admob->RewardedInterstitialAdLoaded = row.ready == Ready::AdmobRewardedInt;
  admob->RewardedAdLoaded = row.ready == Ready::AdmobRewarded;

  // The count is read straight after the request, with no frame run and no ClaimReward from the
  // test. A 1 therefore means that the facade itself paid within the call.
  int paid = 0;
  if (row.rewarded)
    facade->ShowRewardedAds([&paid] { ++paid; });
  else
    facade->ShowAds();
  EXPECT_EQ(journal, row.calls);
  EXPECT_EQ(paid, row.paid ? 1 : 0);
  // rfind with position 0 is a prefix test: the gate has to be open exactly when the last call
  // went to an in-house unit. It reads the last journal entry, so every row needs at least one
  // expected call.
  EXPECT_EQ(facade->CanShowAppOpen(), journal.back().rfind("inhouse.", 0) == 0)
      << "the gate opens only through the in-house fallback";
}

using P = Adds::AdPrefKey;
// The reload order is fixed and doesn't follow the preferred network: the rows that use this list
// prefer Max, yet ironSource is reloaded first.
const Strings kReloadAllThenInHouse = {"ironsource.LoadAds", "max.LoadAds", "admob.LoadAds",
                                       "inhouse.InHouseAd.show"};
// Inside the region AdMob is left out of the reload as well as of the asking, even when it has an
// ad ready.
const Strings kReloadMediatedThenInHouse = {"ironsource.LoadAds", "max.LoadAds",
                                            "inhouse.InHouseAd.show"};

// The values follow the order of Decision's fields: region, low memory, preferred network, what is
// ready, rewarded, calls, paid. LowMemoryAsksOnlyAdmob, for example, has 1024 MB and both mediated
// networks ready, yet expects only an AdMob reload and the in-house unit. The paid column differs
// by memory too: with nothing ready a rewarded request is paid at once on 4096 MB, but not on 1024
// MB outside the region. The lambda turns the names into test names, so they must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecisionTable,
    ::testing::Values(Decision{"IronSourceFirstWhenBothReady",
                               false,
                               false,
                               P::IronSource,
                               Ready::Both,
                               false,
                               {"ironsource.ShowInterstitial"},
                               false},
                      Decision{"MaxFirstWhenBothReady",
                               false,
                               false,
                               P::Max,
                               Ready::Both,
                               false,
                               {"max.ShowInterstitial"},
                               false},
                      Decision{"SecondNetworkWhenFirstEmpty",
                               false,
                               false,
                               P::Max,
                               Ready::IronSource,
                               false,
                               {"ironsource.ShowInterstitial"},
                               false},
                      Decision{"AdmobAfterBothMediated",
                               false,
                               false,
                               P::Max,
                               Ready::Admob,
                               false,
                               {"admob.ShowInterstitial"},
                               false},
                      Decision{"NothingReadyReloadsAllAndShowsInHouse", false, false, P::Max,
                               Ready::None, false, kReloadAllThenInHouse, false},
                      Decision{"LowMemoryAsksOnlyAdmob",
                               false,
                               true,
                               P::Max,
                               Ready::Both,
                               false,
                               {"admob.LoadAds", "inhouse.InHouseAd.show"},
                               false},
                      Decision{"LowMemorySecondSlot",
                               false,
                               true,
                               P::Max,
                               Ready::AdmobSecond,
                               false,
                               {"admob.ShowSecondInterstitial"},
                               false},
                      Decision{"LowMemoryRewardedInterstitialForAnInterstitial",
                               false,
                               true,
                               P::Max,
                               Ready::AdmobRewardedInt,
                               false,
                               {"admob.ShowRewardedInterstitial"},
                               false},
                      Decision{"RegionMaxFirst",
                               true,
                               false,
                               P::Max,
                               Ready::Both,
                               false,
                               {"max.ShowInterstitial"},
                               false},
                      Decision{"RegionNeverAsksAdmob", true, false, P::Max, Ready::Admob, false,
                               kReloadMediatedThenInHouse, false},
                      Decision{"RegionWhateverTheMemory",
                               true,
                               true,
                               P::IronSource,
                               Ready::Both,
                               false,
                               {"ironsource.ShowInterstitial"},
                               false},
                      Decision{"RewardedFromTheFirstNetwork",
                               false,
                               false,
                               P::IronSource,
                               Ready::Both,
                               true,
                               {"ironsource.ShowRewarded"},
                               false},
                      Decision{"RewardedAdmobRewardedInterstitialBeforeRewarded",
                               false,
                               false,
                               P::Max,
                               Ready::AdmobRewardedInt,
                               true,
                               {"admob.ShowRewardedInterstitial"},
                               false},
                      Decision{"RewardedNothingReadyPaysAtOnce", false, false, P::Max, Ready::None,
                               true, kReloadAllThenInHouse, true},
                      Decision{"RewardedLowMemoryPaysNothing",
                               false,
                               true,
                               P::Max,
                               Ready::None,
                               true,
                               {"admob.LoadAds", "inhouse.InHouseAd.show"},
                               false},
                      Decision{"RewardedRegionNothingReadyPaysAtOnce", true, false, P::Max,
                               Ready::Admob, true, kReloadMediatedThenInHouse, true}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Skip counters -------------------------------------------------------------------------

struct CounterCase {
  // In the cases below a miss count of 1 lets one request pass without an attempt and a miss count
  // of 0 lets two pass. After that P100 makes an attempt on every request and P50 on every other
  // one, starting with an attempt.
  const char* name;
  int missCount;
  Adds::AdsPercentage percentage;
  std::vector<bool> attempts;  // whether request i (from a fresh device) makes an ad attempt
};

void PrintTo(const CounterCase& counters, std::ostream* out) {
  *out << counters.name;
}

class SkipCounters : public Facade, public ::testing::WithParamInterface<CounterCase> {};

// No network has an ad ready here, so a request that makes an attempt runs through to the in-house
// fallback. The last journal entry therefore tells attempts from skipped requests.
TEST_P(SkipCounters, DecideWhichRequestsMakeAnAttempt) {
  // Undoes the fixture's SetCountersDone, so that the counting starts from zero.
  engine.prefs().SetInt(pref::kShowAds, 0);
  engine.prefs().SetInt(pref::kMissSecondAd, 0);
  AddIds::AdsMissCount = GetParam().missCount;
  adds->Ads = GetParam().percentage;
  AddNetworks();
  std::vector<bool> attempts;
  for (size_t i = 0; i < GetParam().attempts.size(); ++i) {
    // Cleared for each request, or a skipped one would still see the in-house entry of the request
    // before it.
    journal.clear();
    facade->ShowAds();
    attempts.push_back(!journal.empty() && journal.back() == "inhouse.InHouseAd.show");
    // The first request of a fresh device initializes AdMob and does nothing else, whatever the
    // miss count and percentage.
    if (i == 0) {
      EXPECT_EQ(journal, Strings{"admob.Initialize"}) << "the first request";
    }
  }
  EXPECT_EQ(attempts, GetParam().attempts);
  // Read after the last request of the case, which for MissOneHalfAds is a skipped one.
  EXPECT_EQ(engine.prefs().GetInt(pref::kShowAds), 1);
  EXPECT_EQ(engine.prefs().GetInt(pref::kMissSecondAd), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipCounters,
    ::testing::Values(
        CounterCase{"MissOneFullAds", 1, Adds::AdsPercentage::P100, {false, true, true, true}},
        CounterCase{"MissTwoFullAds", 0, Adds::AdsPercentage::P100, {false, false, true, true}},
        CounterCase{
            "MissOneHalfAds", 1, Adds::AdsPercentage::P50, {false, true, false, true, false}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Facade, AdsSwitchedOffChangeNoCounterButRewardedAdsStillRun) {
  AddNetworks();
  engine.prefs().SetInt(pref::kShowAds, 0);
  // The purchase stops ShowAds before it touches the counters or any network. A rewarded ad is
  // asked for by the player, and the second half shows that it still reaches the network.
  engine.prefs().SetInt(pref::kAdsPurchased, 1);
  facade->ShowAds();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(engine.prefs().GetInt(pref::kShowAds), 0);
  max->rewarded = true;
  adds->PrefKey = Adds::AdPrefKey::Max;
  facade->ShowRewardedAds([] {});
  EXPECT_EQ(journal, Strings{"max.ShowRewarded"});
}

// --- Rewards -------------------------------------------------------------------------------

TEST_F(Facade, OnlyTheLatestRewardIsPaidAndOnlyOnce) {
  // No ticket is taken between the two requests, so as far as the facade knows no ad was shown for
  // the first. The second request replaces it, and its reward is dropped.
  AddNetworks();
  max->rewarded = true;
  adds->PrefKey = Adds::AdPrefKey::Max;
  Strings paid;
  facade->ShowRewardedAds([&] { paid.push_back("first"); });
  facade->ShowRewardedAds([&] { paid.push_back("second"); });
  facade->ClaimReward();  // the network reports the reward earned
  facade->ClaimReward();  // a second report for the same request
  EXPECT_EQ(paid, Strings{"second"});
}

TEST_F(Facade, ARewardThatAsksForAnotherAdIsNotPaidTwice) {
  AddNetworks();
  int paid = 0;
  // With nothing ready the facade runs the reward inside ShowRewardedAds. The pending reward has
  // to be taken out before it is run; if it were still pending, the nested ClaimReward would run
  // it again, and so on without end.
  facade->ShowRewardedAds([&] {
    ++paid;
    facade->ClaimReward();  // reentrant: nothing is pending any more
  });
  EXPECT_EQ(paid, 1);  // nothing was ready: paid at once
}

// A reward reported late, after the next request has started, pays the request whose ad was
// shown, once; a replaced request no ad was shown for is still dropped unpaid, and only the last
// few shown requests are kept waiting.
TEST_F(Facade, ALateRewardPaysTheRequestItsAdWasShownFor) {
  AddNetworks();
  max->rewarded = true;
  adds->PrefKey = Adds::AdPrefKey::Max;
  Strings paid;
  facade->ShowRewardedAds([&] { paid.push_back("never shown"); });
  facade->ShowRewardedAds([&] { paid.push_back("first"); });
  // Taking the ticket is what marks the request as shown. The "never shown" request before it was
  // replaced without one, so nothing can pay it any more.
  uint64_t first = facade->RewardTicket();  // the adapter shows its ad
  facade->ShowRewardedAds([&] { paid.push_back("second"); });
  uint64_t second = facade->RewardTicket();
  EXPECT_NE(first, second);
  // Each ticket is claimed twice, and the second claim must find nothing left to pay.
  facade->ClaimReward(first);  // the first ad's reward, after the second request started
  facade->ClaimReward(first);
  facade->ClaimReward(second);
  facade->ClaimReward(second);
  EXPECT_EQ(paid, (Strings{"first", "second"}));
  std::vector<uint64_t> tickets;
  // Six shown requests, none claimed until all have started. Request 0 is the one dropped when the
  // sixth arrives, so claiming all six tickets pays 1 to 5: five requests can be open at once, the
  // latest included.
  for (int request = 0; request < 6; ++request) {
    facade->ShowRewardedAds([&paid, request] { paid.push_back(std::to_string(request)); });
    tickets.push_back(facade->RewardTicket());
  }
  for (uint64_t ticket : tickets) facade->ClaimReward(ticket);
  EXPECT_EQ(paid, (Strings{"first", "second", "1", "2", "3", "4", "5"}))
      << "the oldest one waiting is let go";
}

// --- Every component absent ----------------------------------------------------------------

TEST_F(Facade, WithNoAdapterOrUnitEveryPathEndsQuietlyAndTheTraceSaysSo) {
  // AddNetworks is left out on purpose, so every call the facade makes finds no receiver.
  int paid = 0;
  facade->ShowAds();
  facade->ShowRewardedAds([&] { ++paid; });
  facade->ShowBanner();
  facade->ShowNativeAd();
  facade->ShowAppOpenAd();
  facade->HideAllAds();
  facade->ShowNativeRating();
  // Gives the delayed steps time to run, such as the fallback's rating prompt, which is looked for
  // in the trace below.
  RunRealSeconds(1);
  // Paid once, because with no network at all the rewarded request counts as nothing ready.
  EXPECT_EQ(paid, 1);
  size_t undelivered = 0;
  // Adds 1 for each event marked as not delivered. An event without the field counts as delivered,
  // so it can't raise the number.
  for (const auto& event : trace.OfKind("ad")) undelivered += !event.value("delivered", true);
  EXPECT_GT(undelivered, 10u);
  for (const char* call : {"AdmobAdsManager.LoadAds", "IH_AdsManager.InHouseAd.ShowAd",
                           "PopupView.ShowNativeRating"}) {
    bool seen = false;
    for (const auto& event : trace.OfKind("ad"))
      seen = seen || (event.value("call", "") == call && !event.value("delivered", true));
    EXPECT_TRUE(seen) << call;
  }
}

// --- Banners -------------------------------------------------------------------------------

TEST_F(Facade, BannersBySourceRegionAndScreens) {
  // One facade goes through the cases in turn and keeps its state between them: the SmartBanner
  // kind, the region and the banner-hiding screen set along the way still hold at the end.
  AddNetworks();
  adds->Banner = Adds::BannerType::None;
  facade->ShowBanner();
  EXPECT_TRUE(journal.empty()) << "no banner kind: nothing requested";

  adds->Banner = Adds::BannerType::SmartBanner;
  // The first request is made outside the region and goes to AdMob, the second inside it and goes
  // to ironSource.
  facade->ShowBanner();
  engine.prefs().SetInt(pref::kIsRussia, 1);
  facade->ShowBanner();
  EXPECT_EQ(journal, (Strings{"admob.RequestBanner", "ironsource.ShowBanner"}));

  journal.clear();
  NativeAdsManager& screens = engine.CreateObject("Screens").Add<NativeAdsManager>();
  screens.CanShowBanner = false;
  facade->ShowBanner();
  EXPECT_TRUE(journal.empty()) << "a banner-hiding screen is open";

  // CanShowBanner is still false here, so this also shows that the in-house banner is not held
  // back by it.
  facade->ShowInHouseBanner();
  RunRealSeconds(0.2);
  EXPECT_EQ(journal, Strings{"inhouse.SmartBanner.show"});
}

TEST_F(Facade, HideAllAdsDestroysTheLevelListSlots) {
  AddNetworks();
  // Both objects carry a unit, and only this one has a LevelsAdsHandler. That component, not the
  // unit, marks an object for destruction.
  SceneObject& slot = engine.CreateObject("Slot");
  slot.Add<FakeUnit>().name = "Slot";
  slot.Add<LevelsAdsHandler>();
  // A handle rather than a reference, so that the check below can ask whether the object still
  // exists without touching a destroyed one. The slot is looked up by name for the same reason.
  Handle<SceneObject> kept = engine.CreateObject("Plain").handle();
  kept->Add<FakeUnit>();
  facade->RemoveAdds();
  engine.Frame();
  EXPECT_EQ(engine.FindByName("Slot"), nullptr);
  EXPECT_NE(kept.get(), nullptr);
  EXPECT_TRUE(facade->NoAdsPurchased());
}

// --- App-open ads and timing ---------------------------------------------------------------

TEST_F(Facade, TheGateKeepsAppOpenAwayFromTheFacadesOwnAds) {
  AddNetworks();
  admob->appOpen = true;
  admob->interstitial = true;
  facade->ShowAds();  // an interstitial shows: the gate closes
  journal.clear();
  facade->ShowAppOpenAd();
  EXPECT_TRUE(journal.empty());
  // Without this the gate would stay closed after the interstitial, and the second attempt would
  // be dropped like the first.
  facade->AppOpenState(true);  // an adapter's reload cycle completed
  facade->ShowAppOpenAd();
  EXPECT_EQ(journal, Strings{"admob.ShowAppOpenAd"});
}

TEST_F(Facade, AppOpenFallsFromAdmobToMaxToTheBigUnit) {
  AddNetworks();
  max->appOpen = true;
  facade->ShowAppOpenAd();
  // The first app-open ad closes the gate, so it is opened again for the second attempt. That one
  // finds nothing ready, reloads AdMob and Max but not ironSource, and shows the Big unit.
  facade->AppOpenState(true);
  max->appOpen = false;
  facade->ShowAppOpenAd();
  EXPECT_EQ(journal,
            (Strings{"max.ShowAppOpenAd", "admob.LoadAds", "max.LoadAds", "inhouse.Big.show"}));
}

TEST_F(Facade, TwoResumesCloseTogetherMakeOneAttempt) {
  AddNetworks();
  admob->appOpen = true;
  engine.Frame();
  engine.SetAppPaused(true);
  engine.SetAppPaused(false);
  RunRealSeconds(0.1);
  // A second resume 0.1 seconds after the first, with no pause between them. The run that follows
  // is long enough for a second attempt to reach the journal if one were made.
  engine.SetAppPaused(false);
  RunRealSeconds(0.5);
  EXPECT_EQ(journal, Strings{"admob.ShowAppOpenAd"});
}

TEST_F(Facade, AnAppOpenAttemptRunsTheClockAtNormalSpeedForHalfASecond) {
  AddNetworks();
  engine.Frame();
  // The clock crawls before the attempt, so the end of the window can be told apart: the speed
  // must go back to this value and not simply stay at 1. No ad is ready, so the window opens for
  // the attempt itself, whether or not a network has something to show.
  engine.SetTimeScale(0.0001);
  facade->ShowAppOpenAd();
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 1);
  RunRealSeconds(0.4);
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 1);
  RunRealSeconds(0.2);
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 0.0001);
}

// The pause panel against the app-open attempt's normal-speed window (0 to 0.5 real seconds):
// the panel opens and closes before, during or after the window, and the AdMob adapter's reload
// path asks for normal speed (an ad opened and closed) or not. Whatever the order, the clock
// crawls exactly while the panel is open and runs at 1 once everything is over.
struct SpeedOrder {
  const char* name;
  // A time of 99 lies beyond the end of the run, so that panel never opens.
  double panelOpens, panelCloses;  // real seconds from the attempt; panelOpens < 0: before it
  double adReload;                 // when the adapter's reload sets normal speed; < 0: never
};

class SpeedOrdering : public Facade, public ::testing::WithParamInterface<SpeedOrder> {};

// A plain save and restore of the speed would fail OpenBeforeClosedDuring: the attempt at 0 would
// save the crawl of the panel opened at -0.1, the panel would close at 0.2, and the end of the
// window at 0.5 would bring the crawl back with no panel open.
TEST_P(SpeedOrdering, ThePanelsPauseWinsAndTheClockNeverStaysFrozen) {
  const SpeedOrder& order = GetParam();
  AddNetworks();
  SceneObject& panel = engine.CreateObject("PausePanel");
  // Switched off before the component is added, so that the panel doesn't pause the game until the
  // loop opens it.
  panel.SetActive(false);
  panel.Add<PauseOnShow>();
  engine.Frame();
  constexpr double kLead = 0.2;  // the run starts before the attempt, for panels opened before it
  double start = engine.time().realTime;
  bool attempted = false, reloaded = false;
  // Runs to 1.5 seconds after the attempt, past the end of the window at 0.5 and the latest close
  // at 1.0, so the check after the loop sees the settled speed.
  while (engine.time().realTime - start < kLead + 1.5) {
    // Time relative to the attempt. It starts at -0.2, which leaves room for a panel that opens at
    // -0.1.
    double t = engine.time().realTime - start - kLead;
    if (!attempted && t >= 0) {
      facade->ShowAppOpenAd();
      attempted = true;
    }
    if (!reloaded && order.adReload >= 0 && t >= order.adReload) {
      // The fake's LoadAds only writes to the journal, so the adapter's request for normal speed
      // is made here by hand.
      SetGameSpeed(engine, 1, "AdmobAdsManager.LoadAds");
      reloaded = true;
    }
    panel.SetActive(t >= order.panelOpens && t < order.panelCloses);
    engine.Frame();
    // Checked after the frame, so a window that ends or a speed request made while the panel is
    // open must already have given way to it.
    if (panel.activeSelf()) {
      ASSERT_DOUBLE_EQ(engine.time().timeScale, PauseOnShow::kPausedTimeScale)
          << "the game ran under the open panel at " << t;
    }
  }
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_DOUBLE_EQ(engine.time().timeScale, 1) << "the clock stayed frozen";
}

INSTANTIATE_TEST_SUITE_P(
    PanelAndWindow, SpeedOrdering,
    ::testing::Values(SpeedOrder{"OpenBeforeClosedDuring", -0.1, 0.2, -1},
                      SpeedOrder{"OpenDuringClosedAfter", 0.2, 0.8, -1},
                      SpeedOrder{"OpenAndClosedDuring", 0.1, 0.3, -1},
                      SpeedOrder{"OpenAcrossTheWindow", -0.1, 0.8, -1},
                      SpeedOrder{"OpenAndClosedAfter", 0.7, 0.9, -1},
                      SpeedOrder{"OpenBeforeClosedAfter", -0.1, 1.0, -1},
                      SpeedOrder{"NoPanel", 99, 99, -1},
                      SpeedOrder{"OpenBeforeClosedDuringAnAdReloads", -0.1, 0.3, 0.2},
                      SpeedOrder{"OpenDuringAnAdReloadsUnderIt", 0.1, 0.8, 0.6},
                      SpeedOrder{"AnAdReloadsBeforeThePanelOpens", 0.4, 1.0, 0.3},
                      SpeedOrder{"NoPanelAnAdReloads", 99, 99, 0.2}),
    [](const ::testing::TestParamInfo<SpeedOrder>& row) { return row.param.name; });

TEST_F(Facade, NoAppOpenAdGoesOverAnInHouseFullScreenUnit) {
  AddNetworks();
  admob->appOpen = true;
  IH_AdsManager& registry = *IH_AdsManager::Instance();
  for (CrossPromoController* unit : {registry.InHouseAd, registry.Big}) {
    SceneObject& window = engine.CreateObject("Window");
    unit->PromoWindow = window.handle();
    // Needed in each turn, because the AdMob ad shown at the end of the turn before closed the
    // gate. The blocked attempt leaves it open: the second ShowAppOpenAd below succeeds without
    // another call to this.
    facade->AppOpenState(true);
    journal.clear();
    facade->ShowAppOpenAd();
    EXPECT_TRUE(journal.empty()) << "over the unit's window, nothing else shows";
    window.SetActive(false);
    facade->ShowAppOpenAd();
    EXPECT_EQ(journal, Strings{"admob.ShowAppOpenAd"});
    // Lets go of the window, so that the next turn tests the other unit alone.
    unit->PromoWindow = {};
  }
}

struct FakePopups : PopupView {
  void ShowNativeRating() override { journal.push_back("popups.ShowNativeRating"); }
};

TEST_F(Facade, TheFallbacksRatingPromptComesAfterAThirdOfAGameSecond) {
  AddNetworks();
  engine.CreateObject("Popups").Add<FakePopups>();
  engine.Frame();
  engine.SetTimeScale(0.5);  // game seconds, not real ones: 0.3 of them take 0.6 real seconds
  facade->InHouseAds();
  // Drops what the fallback shows at once, leaving only the delayed prompt to look for.
  journal.clear();
  // At half speed this is 0.25 game seconds, too early for the prompt. The 0.2 real seconds that
  // follow bring it to 0.35, past the 0.3 it waits for.
  RunRealSeconds(0.5);
  EXPECT_TRUE(journal.empty());
  RunRealSeconds(0.2);
  EXPECT_EQ(journal, Strings{"popups.ShowNativeRating"});
}

TEST_F(Facade, RunFunctionForDurationRepeatsOnRealTime) {
  engine.Frame();
  int calls = 0;
  facade->StartTask(AddsCalling::RunFunctionForDuration([&] { ++calls; }, 5, 0.5f));
  EXPECT_EQ(calls, 1);  // at once
  // Runs a second beyond the duration, so that calls made after the fifth second would be counted
  // too.
  RunRealSeconds(6);
  // Every half second from 0 up to 5 s: ten calls, or eleven when the tenth wait ends a frame
  // before the fifth second.
  EXPECT_GE(calls, 10);
  EXPECT_LE(calls, 11);
  // A duration of zero must not give even the immediate first call.
  int never = 0;
  facade->StartTask(AddsCalling::RunFunctionForDuration([&] { ++never; }, 0, 0.5f));
  EXPECT_EQ(never, 0);
}

}  // namespace
}  // namespace mt
