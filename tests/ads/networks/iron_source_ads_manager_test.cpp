// The ironSource adapter over the ironSource sandbox: its start-up (handlers, the wait for the
// ad-id file, the key read at the start), each format's fill and failure, shows with and without
// a reward, the reload after every close, the low-memory device, banners by device type, the
// pause forwarding, and a fake that derives from it without starting anything.
#include "ads/networks/iron_source_ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/facade/adds_calling.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/ads/ironsource_sdk.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;

// The sandbox behind a relay that keeps the listeners it was given, so that a test can also
// deliver what the sandbox never sends by itself (a reward reported after its ad closed).
class Relay : public IronSourceBackend {
 public:
  IronSourceSandbox sandbox;
  // Copies in the order they were added. RemoveListener passes the removal on to the sandbox but
  // leaves this list alone.
  std::vector<IronSourceListener> listeners;

  void Attach(Engine& engine) override { sandbox.Attach(engine); }
  void Detach(Engine& engine) override { sandbox.Detach(engine); }
  int AddListener(IronSourceListener listener) override {
    // The copy is stored first, because the next line moves the listener into the sandbox. The id
    // returned is the sandbox's own, so RemoveListener can pass it on unchanged.
    listeners.push_back(listener);
    return sandbox.AddListener(std::move(listener));
  }
  void RemoveListener(int id) override { sandbox.RemoveListener(id); }
  void SetPauseGameWhileShown(bool pause) override { sandbox.SetPauseGameWhileShown(pause); }
  void SetHasConsent(bool hasConsent) override { sandbox.SetHasConsent(hasConsent); }
  void SetDoNotSell(bool doNotSell) override { sandbox.SetDoNotSell(doNotSell); }
  void SetAgeRestricted(bool ageRestricted) override { sandbox.SetAgeRestricted(ageRestricted); }
  void Start(const std::string& appKey) override { sandbox.Start(appKey); }
  void CheckIntegration() override { sandbox.CheckIntegration(); }
  std::string PluginVersion() const override { return sandbox.PluginVersion(); }
  bool IsReady(AdFormat format) const override { return sandbox.IsReady(format); }
  void Load(AdFormat format) override { sandbox.Load(format); }
  void Show(AdFormat format) override { sandbox.Show(format); }
  void RequestBanner(IronSourceBannerSize size) override { sandbox.RequestBanner(size); }
  void RemoveBanner() override { sandbox.RemoveBanner(); }
  void SetAppPaused(bool paused) override { sandbox.SetAppPaused(paused); }
};

// In-house units that write what is asked of them into `calls`.
Strings calls;
struct Unit : CrossPromoController {
  // Set by the fixture to the name of the registry slot the unit fills, so an entry in `calls`
  // tells which slot was addressed.
  std::string name;
  void ShowAd() override { calls.push_back(name + ".show"); }
  void HideInhouseAd() override { calls.push_back(name + ".hide"); }
};

struct DeviceSetup {
  int memoryMB = 4096;
  int width = 1080, height = 1920;
  // The diagonal of 1080 x 1920 is about 2,203 pixels; divided by 420 dpi that gives 5.2 inches.
  float dpi = 420;  // a 5.2-inch phone
};

// Runs in the fixture's initialiser list, since the engine takes the device and the backends when
// it is constructed. The relay is shared, so the test keeps access to the very object the engine
// talks to.
EngineSettings SettingsWith(const std::shared_ptr<Relay>& relay, const DeviceSetup& device) {
  EngineSettings settings;
  settings.device.systemMemoryMB = device.memoryMB;
  settings.device.screenWidth = device.width;
  settings.device.screenHeight = device.height;
  settings.device.dpi = device.dpi;
  settings.backends.Set<IronSourceBackend>(relay);
  return settings;
}

// The ad settings, the facade, the in-house registry and the adapter on one object, as the
// first scene has them, with no remote ad-id file unless a test sets one.
class IronSource : public ::testing::Test {
 protected:
  // The device is a constructor argument because it cannot be set once the engine exists;
  // LowMemory and Banners pass their own through here.
  explicit IronSource(DeviceSetup device = {})
      : relay(std::make_shared<Relay>()), engine(SettingsWith(relay, device)) {
    // `calls` and the static settings below outlive a single test, so each fixture begins by
    // resetting them.
    calls.clear();
    Log::SetEnabled(true);
    AddIds::Reset();
    AddIds::JsonLink = "";
    AdsProvider::ResetForNewRun();
    AddsCalling::Reward.Clear();
    SceneObject& ads = engine.CreateObject("Adds");
    adsObject = &ads;
    ads.SetActive(false);  // configured before anything runs, as a scene sets it up
    adds = &ads.Add<Adds>();
    adds->Banner = Adds::BannerType::TopBanner;
    facade = &ads.Add<AddsCalling>();
    IH_AdsManager& registry = ads.Add<IH_AdsManager>();
    for (auto [name, slot] : {std::pair{"TopBanner", &IH_AdsManager::TopBanner},
                              {"SmartBanner", &IH_AdsManager::SmartBanner},
                              {"InHouseAd", &IH_AdsManager::InHouseAd},
                              {"Big", &IH_AdsManager::Big},
                              {"Native", &IH_AdsManager::Native}}) {
      // Each unit sits on an object of its own, and the pointer to member picks the registry field
      // it goes into, so one loop fills all five slots.
      Unit& unit = engine.CreateObject(name).Add<Unit>();
      unit.name = name;
      registry.*slot = &unit;
    }
    adapter = &ads.Add<IronSourceAdsManager>();
  }
  ~IronSource() override {
    // Shut down explicitly while the trace, the relay and the static settings are still there for
    // whatever the components do as they end. The settings are reset only afterwards.
    engine.Shutdown();
    Log::SetEnabled(true);  // the ad settings' start-up switched it off
    AddIds::Reset();
    AdsProvider::ResetForNewRun();
  }

  IronSourceSandbox& sdk() { return relay->sandbox; }
  AdNetworkSandbox& plans() { return relay->sandbox.plans(); }
  void Begin() { adsObject->SetActive(true); }
  // Counts on the real clock, so a changed time scale does not alter how long it runs. The small
  // tolerance in the loop keeps a rounding error from adding a frame.
  void RunRealSeconds(double seconds) {
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until - 1e-9) engine.Frame();
  }
  // The scene starts, the SDK starts 2 s later and its first loading pass is over.
  void Started() {
    Begin();
    // 2 s until the SDK starts, then a pass with two waits of half a second, leaves about half a
    // second to spare. A failed ASSERT in this helper returns from the helper only; the calling
    // test goes on.
    RunRealSeconds(3.5);
    ASSERT_TRUE(sdk().started());
  }

  // The sandbox's calls and events, "call load interstitial", "event loaded rewarded", without
  // the readiness queries; from event `from` on.
  Strings Sdk(size_t from = 0) const {
    Strings ops;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      // Readiness queries are left out because the tests compare these lists exactly, and how
      // often the adapter asks is not part of what they check.
      if (event.value("kind", "") != "sdk" || event.value("net", "") != "ironsource" ||
          event.value("op", "") == "ready")
        continue;
      std::string op = event.value("dir", "") + " " + event.value("op", "");
      // Start-up calls such as "call init" carry no format and stay two words long.
      if (event.contains("format")) op += " " + event.value("format", "");
      ops.push_back(op);
    }
    return ops;
  }
  // The first sandbox entry ("call init") at or after event `from`, or nullptr.
  const nlohmann::ordered_json* FirstSdk(const std::string& dirOp, size_t from = 0) const {
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      if (event.value("kind", "") == "sdk" && event.value("net", "") == "ironsource" &&
          event.value("dir", "") + " " + event.value("op", "") == dirOp)
        return &event;
    }
    return nullptr;
  }
  // The adapter's log lines after its prefix, suppressed or not, from event `from` on.
  Strings Lines(size_t from = 0) const {
    const std::string prefix = IronSourceAdsManager::kLogPrefix;
    Strings lines;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      std::string text = event.value("text", "");
      // rfind with position 0 matches only at the beginning of the text, so a line that merely
      // contains the prefix further on is not taken.
      if (event.value("kind", "") == "log" && text.rfind(prefix, 0) == 0)
        lines.push_back(text.substr(prefix.size()));
    }
    return lines;
  }
  // How often the adapter called into the facade with `call` ("AddsCalling.AppOpenState").
  size_t FacadeCalls(const std::string& call, size_t from = 0) const {
    size_t count = 0;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      // The comparison adds 0 or 1. Checking `from` keeps out calls to the facade that other
      // components made.
      count += event.value("kind", "") == "ad" && event.value("call", "") == call &&
               event.value("from", "") == "IronSourceAdsManager";
    }
    return count;
  }
  size_t Count(const Strings& ops, const std::string& op) const {
    return size_t(std::count(ops.begin(), ops.end(), op));
  }
  // The index the next event will get. Passed as `from` to the readers above, it limits them to
  // what happens after this moment.
  size_t Mark() const { return trace.events.size(); }

  // The order of these members matters: the relay must exist before the engine is built from it,
  // and the trace comes first so that it records the engine's construction and outlives it.
  testing::TraceCapture trace;
  std::shared_ptr<Relay> relay;
  Engine engine;
  SceneObject* adsObject = nullptr;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  IronSourceAdsManager* adapter = nullptr;
};

// --- Start-up ------------------------------------------------------------------------------

TEST_F(IronSource, StartsInOrderTwoRealSecondsAfterTheSceneAndLoadsWhenItHasStarted) {
  Begin();
  engine.Frame();
  engine.SetTimeScale(0.5);  // the wait is in real time
  // At half speed, 1.9 real seconds are 0.95 game seconds. With the 0.2 s that follow at full
  // speed, a wait in game time would have reached only about 1.15 s, and no init call would be
  // found.
  RunRealSeconds(1.9);
  // The consent signals come before the start (without a consent service: none given).
  const Strings beforeStart = {"call listen", "call pause-option", "call has-consent",
                               "call do-not-sell", "call age-restricted"};
  // An exact comparison: the listener, the pause option and the three consent signals are in, and
  // neither the integration check nor the init call has come yet.
  EXPECT_EQ(Sdk(), beforeStart);
  EXPECT_TRUE(sdk().pausesGameWhileShown());
  engine.SetTimeScale(1);
  RunRealSeconds(0.2);
  const auto* init = FirstSdk("call init");
  ASSERT_NE(init, nullptr);
  EXPECT_NEAR(init->value("rt", 0.0), 2.0, 0.05);
  Strings started = beforeStart;
  started.insert(started.end(), {"call check-integration", "call version", "call init"});
  EXPECT_EQ(Sdk(), started);
  EXPECT_EQ(Lines(), (Strings{"validating the integration", "plugin version sandbox-1.0",
                              "initialising the SDK"}));

  // The completion starts the first loading pass: memory back, half a game second, both loads,
  // half a game second, the app-open gate opened.
  size_t mark = Mark();
  // Covers the completion event and both half-second waits of the pass.
  RunRealSeconds(1.5);
  EXPECT_EQ(Sdk(mark), (Strings{"event init", "call load interstitial", "call load rewarded",
                                "event loaded interstitial", "event loaded rewarded"}));
  // The completion is logged ahead of anything the loading pass logs.
  EXPECT_EQ(Lines(mark)[0], "I got SdkInitializationCompletedEvent");
  EXPECT_EQ(FacadeCalls("AddsCalling.AppOpenState", mark), 1u);
  EXPECT_TRUE(adapter->IsInterstitialLoaded());
  EXPECT_TRUE(adapter->IsRewardedLoaded());
  bool reclaimed = false;
  for (const auto& event : trace.OfKind("memory"))
    reclaimed = reclaimed || event.value("from", "") == "IronSourceAdsManager.ClearMemory";
  EXPECT_TRUE(reclaimed);
  // The whole trace is searched, so the key must not turn up in a log line or in the sandbox's
  // record of the init call either. The trace holds its length instead, which the ad-id file test
  // uses.
  EXPECT_EQ(trace.AllText().find(AddIds::IronSourceAppKey), std::string::npos)
      << "the app key goes to the SDK only";
}

TEST_F(IronSource, EveryEventHasAHandler) {
  Started();
  ASSERT_EQ(relay->listeners.size(), 1u) << "one listener, its fields in the SDK's event order";
  const IronSourceListener& l = relay->listeners[0];
  // Each field is paired with its name so that a failure says which handler is missing; a handler
  // that was never set converts to false.
  const std::vector<std::pair<const char*, bool>> handlers = {
      {"initialised", bool(l.initialised)},
      {"impression", bool(l.impression)},
      {"rewardedOpened", bool(l.rewardedOpened)},
      {"rewardedClosed", bool(l.rewardedClosed)},
      {"rewardedAvailable", bool(l.rewardedAvailable)},
      {"rewardedUnavailable", bool(l.rewardedUnavailable)},
      {"rewardedShowFailed", bool(l.rewardedShowFailed)},
      {"rewarded", bool(l.rewarded)},
      {"rewardedClicked", bool(l.rewardedClicked)},
      {"interstitialReady", bool(l.interstitialReady)},
      {"interstitialLoadFailed", bool(l.interstitialLoadFailed)},
      {"interstitialOpened", bool(l.interstitialOpened)},
      {"interstitialClicked", bool(l.interstitialClicked)},
      {"interstitialShowSucceeded", bool(l.interstitialShowSucceeded)},
      {"interstitialShowFailed", bool(l.interstitialShowFailed)},
      {"interstitialClosed", bool(l.interstitialClosed)},
      {"bannerLoaded", bool(l.bannerLoaded)},
      {"bannerLoadFailed", bool(l.bannerLoadFailed)},
      {"bannerClicked", bool(l.bannerClicked)},
      {"bannerScreenPresented", bool(l.bannerScreenPresented)},
      {"bannerScreenDismissed", bool(l.bannerScreenDismissed)},
      {"bannerLeftApplication", bool(l.bannerLeftApplication)},
  };
  for (auto [name, set] : handlers) EXPECT_TRUE(set) << name;

  size_t mark = Mark();
  // These two are called directly on the listener the relay kept. Fields not given here take the
  // defaults of IronSourceAdInfo, which is where "sandbox" and 0.0 in the expected lines come
  // from.
  l.bannerLeftApplication(IronSourceAdInfo{.adUnit = "banner"});
  l.rewardedClicked(IronSourcePlacement{.name = ""}, IronSourceAdInfo{.adUnit = "rewarded_video"});
  EXPECT_EQ(Lines(mark),
            (Strings{"I got BannerOnAdLeftApplicationEvent With AdInfo adUnit: banner, network: "
                     "sandbox, revenue: 0.0",
                     "I got RewardedVideoOnAdClickedEvent With PlacementAnd AdInfo adUnit: "
                     "rewarded_video, network: sandbox, revenue: 0.0"}))
      << "an argument the SDK leaves empty adds nothing";
}

// How long the start waits for the remote ad-id file.
struct AdIdFileWait {
  const char* name;
  bool link;                     // a remote file is configured
  std::optional<double> loaded;  // real seconds after the scene start the attempt is over
  double initAt;                 // real seconds after the scene start the SDK is started
  bool warned;                   // the wait ran out
};

void PrintTo(const AdIdFileWait& wait, std::ostream* out) {
  *out << wait.name;
}

class AdIdFile : public IronSource, public ::testing::WithParamInterface<AdIdFileWait> {};

TEST_P(AdIdFile, TheStartWaitsForItWithinBoundsAndUsesTheKeyItBrought) {
  const AdIdFileWait& row = GetParam();
  // Set after the fixture's constructor cleared the link and before Begin, so the adapter finds it
  // when the scene starts.
  AddIds::JsonLink = row.link ? "http://127.0.0.1:9/ad_ids.json" : "";
  const std::string remoteKey = "a7c31f0e9b42d";  // 13 characters, the built-in key has 9
  // The test tells the two keys apart by length alone, because the trace shows no key. With equal
  // lengths the check of `length` below would prove nothing.
  ASSERT_NE(remoteKey.size(), AddIds::IronSourceAppKey.size());
  Begin();
  engine.Frame();
  double started = engine.time().realTime;
  // One second beyond the adapter's own limit, so a start that never comes ends the loop and fails
  // the test instead of hanging it.
  double limit = IronSourceAdsManager::kAdIdFileWaitLimit + 1;
  while (!FirstSdk("call init") && engine.time().realTime - started < limit) {
    if (row.loaded && !AdsProvider::Is_JsonLoaded &&
        engine.time().realTime - started >= *row.loaded) {
      // The key is set before the flag, and both between two frames, so the adapter cannot see the
      // file reported as loaded while the old key is still in place.
      AddIds::IronSourceAppKey = remoteKey;  // what the file brought, applied as it loads
      AdsProvider::Is_JsonLoaded = true;
    }
    engine.Frame();
  }
  const auto* init = FirstSdk("call init");
  ASSERT_NE(init, nullptr) << "the SDK never started";
  EXPECT_NEAR(init->value("rt", 0.0) - started, row.initAt, 0.05);
  // 13 when the file brought its key, 9 for the built-in one. The adapter must therefore read the
  // key when it starts the SDK, not when the scene begins.
  EXPECT_EQ(init->value("length", 0), row.loaded ? remoteKey.size() : 9u);
  bool warned = false;
  for (const auto& event : trace.OfKind("log"))
    warned = warned || event.value("text", "").find("has not loaded after") != std::string::npos;
  EXPECT_EQ(warned, row.warned);
  EXPECT_EQ(trace.AllText().find(remoteKey), std::string::npos);
}

// The fixed 2 s apply only without a file. With one, the start follows the file, as early as 0.5 s
// or as late as 12 s, and if the file never loads the adapter starts at its limit with a warning
// and the built-in key.
INSTANTIATE_TEST_SUITE_P(
    Waits, AdIdFile,
    ::testing::Values(AdIdFileWait{"NoFileTwoSeconds", false, std::nullopt, 2, false},
                      AdIdFileWait{"LoadedEarly", true, 0.5, 0.5, false},
                      AdIdFileWait{"LoadedLate", true, 12, 12, false},
                      AdIdFileWait{"NeverEndingDownload", true, std::nullopt,
                                   IronSourceAdsManager::kAdIdFileWaitLimit, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IronSource, AnInitialisationThatNeverCompletesLoadsNothingAndStillReopensTheGate) {
  // Hold leaves the init call unanswered: neither the completion nor the failure event arrives.
  plans().PlanInit(InitOutcome::Hold);
  Begin();
  RunRealSeconds(4);
  EXPECT_FALSE(sdk().started());
  size_t mark = Mark();
  adapter->LoadAds();  // as the facade's fallback asks
  RunRealSeconds(1.5);
  EXPECT_EQ(Count(Sdk(mark), "call load interstitial") + Count(Sdk(mark), "call load rewarded"),
            0u);
  EXPECT_EQ(Lines(mark), Strings{"the SDK has not started; nothing is loaded yet"});
  // The pass skips its loads but still runs to its end. Otherwise a start that hangs would leave
  // the app-open gate closed after every restriction.
  EXPECT_EQ(FacadeCalls("AddsCalling.AppOpenState", mark), 1u);
  EXPECT_FALSE(adapter->IsInterstitialLoaded());
  EXPECT_FALSE(adapter->IsRewardedLoaded());
}

TEST_F(IronSource, AFailedInitialisationIsLoggedAndLoadsNothing) {
  plans().PlanInit(InitOutcome::Fail);
  Begin();
  RunRealSeconds(4);
  Strings lines = Lines();
  // It has to be the last line: after the failure no pass logs anything more.
  EXPECT_EQ(lines.back(),
            "I got SdkInitializationFailedEvent With Error code: 508, description: The start "
            "failed");
  EXPECT_EQ(Count(Sdk(), "call load interstitial"), 0u);
}

// --- Fills and failures --------------------------------------------------------------------

struct FillCase {
  const char* name;
  AdFormat format;
  FillOutcome outcome;
  std::string line;  // what the adapter logs of the outcome
  bool ready;
  bool reloads;  // the outcome starts another loading pass
};

void PrintTo(const FillCase& fill, std::ostream* out) {
  *out << fill.name;
}

class Fills : public IronSource, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Fills, EachOutcomeIsLoggedAndOnlyRewardedFailuresReload) {
  const FillCase& row = GetParam();
  // The message shows up only in the Error row's line; a missing fill is logged with the sandbox's
  // own text or, for rewarded, with none.
  plans().PlanFill(row.format, {.outcome = row.outcome, .message = "Timeout"});
  Begin();
  // The init call comes at 2 s and the first loads half a second after the completion, so 3.1 s
  // sees them answered but stops before a reload could change the slot's state.
  RunRealSeconds(3.1);  // started, the first pass's loads asked for and answered
  Strings lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end()) << row.line;
  EXPECT_EQ(row.format == AdFormat::Interstitial ? adapter->IsInterstitialLoaded()
                                                 : adapter->IsRewardedLoaded(),
            row.ready);
  RunRealSeconds(2);
  std::string load = std::string("call load ") + FormatName(row.format);
  // Two rewarded loads mean the failed one was repeated by a second pass. An interstitial that
  // failed stays at one: nothing retries it in this time.
  EXPECT_EQ(Count(Sdk(), load), row.reloads ? 2u : 1u);
  // The planned outcome applies to a single load, so the repeated one fills.
  EXPECT_EQ(row.format == AdFormat::Interstitial ? adapter->IsInterstitialLoaded()
                                                 : adapter->IsRewardedLoaded(),
            row.ready || row.reloads)
      << "a reloaded rewarded video fills the second time";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Fills,
    ::testing::Values(
        FillCase{"InterstitialFills", AdFormat::Interstitial, FillOutcome::Fill,
                 "I got InterstitialOnAdReadyEvent With AdInfo adUnit: interstitial, network: "
                 "sandbox, revenue: 0.0",
                 true, false},
        FillCase{"InterstitialNoFill", AdFormat::Interstitial, FillOutcome::NoFill,
                 "I got InterstitialOnAdLoadFailed With Error code: 509, description: No ads to "
                 "show",
                 false, false},
        FillCase{"InterstitialError", AdFormat::Interstitial, FillOutcome::Error,
                 "I got InterstitialOnAdLoadFailed With Error code: 510, description: Timeout",
                 false, false},
        FillCase{"RewardedFills", AdFormat::Rewarded, FillOutcome::Fill,
                 "I got RewardedVideoOnAdAvailable With AdInfo adUnit: rewarded_video, network: "
                 "sandbox, revenue: 0.0",
                 true, false},
        FillCase{"RewardedNoFill", AdFormat::Rewarded, FillOutcome::NoFill,
                 "I got RewardedVideoOnAdUnavailable", false, true}),
    [](const auto& test) { return std::string(test.param.name); });

// --- Shows ---------------------------------------------------------------------------------

TEST_F(IronSource, AShownInterstitialIsLoggedAndItsCloseReloadsAndReopensTheGate) {
  Started();
  size_t mark = Mark();
  adapter->ShowInterstitial();
  RunRealSeconds(0.1);
  EXPECT_EQ(Lines(mark),
            (Strings{"I got InterstitialOnAdOpenedEvent With AdInfo adUnit: interstitial, "
                     "network: sandbox, revenue: 0.0",
                     "I got InterstitialOnAdShowSucceededEvent With AdInfo adUnit: "
                     "interstitial, network: sandbox, revenue: 0.0",
                     "I got ImpressionDataReadyEvent ToString(): ImpressionData(adUnit: "
                     "interstitial, network: sandbox, revenue: 0.0012 USD)",
                     "I got ImpressionDataReadyEvent allData: "
                     "{\"adNetwork\":\"sandbox\",\"adUnit\":\"interstitial\",\"currency\":"
                     "\"USD\",\"revenue\":0.0012}"}));
  EXPECT_FALSE(adapter->IsInterstitialLoaded()) << "a shown ad is gone";
  // Closes the gate while the ad is on screen, so that its opening below can be put down to the
  // pass after the close.
  facade->RestrictAppOpen();
  mark = Mark();
  RunRealSeconds(1);  // it closes by itself after a real second
  EXPECT_EQ(Lines(mark)[0],
            "I got InterstitialOnAdClosedEvent With AdInfo adUnit: interstitial, network: "
            "sandbox, revenue: 0.0");
  // The ad has closed, but its pass is still in its first wait; the gate must not open before that
  // pass is over.
  EXPECT_FALSE(facade->CanShowAppOpen());
  RunRealSeconds(1.2);
  // The rewarded video was never shown and is still ready, so the pass leaves it alone.
  EXPECT_EQ(Sdk(mark), (Strings{"event closed interstitial", "call load interstitial",
                                "event loaded interstitial"}))
      << "only what is missing is loaded";
  EXPECT_TRUE(facade->CanShowAppOpen());
  EXPECT_TRUE(adapter->IsInterstitialLoaded());
}

TEST_F(IronSource, ARewardedVideoShownToItsEndPaysOnceThenReloads) {
  Started();
  int paid = 0;
  AddsCalling::Reward.Add([&] { ++paid; });
  // The reward comes after a countdown of 1 s and the close at 1.5 s, so the two events can be
  // looked at separately.
  plans().PlanShow(AdFormat::Rewarded, {.reward = 5, .closeSeconds = 1.5});
  size_t mark = Mark();
  adapter->ShowRewarded();
  // 1.2 s falls between the reward and the close: the payment is made on the reward event, without
  // waiting for the ad to close.
  RunRealSeconds(1.2);
  EXPECT_EQ(paid, 1);
  Strings lines = Lines(mark);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "I got RewardedVideoOnAdRewardedEvent With Placementplacement: Default, "
                      "reward: 5 coinsAnd AdInfo adUnit: rewarded_video, network: sandbox, "
                      "revenue: 0.0"),
            lines.end());
  EXPECT_EQ(FacadeCalls("AddsCalling.ClaimReward", mark), 1u);
  // Now 2.7 s after the show: closed at 1.5 s, reloaded after the half-second wait, and filled.
  RunRealSeconds(1.5);
  EXPECT_EQ(Count(Sdk(mark), "event closed rewarded"), 1u);
  EXPECT_EQ(Count(Sdk(mark), "call load rewarded"), 1u);
  EXPECT_TRUE(adapter->IsRewardedLoaded());
  // Checked again because neither the close nor the reload may pay a second time.
  EXPECT_EQ(paid, 1);
}

TEST_F(IronSource, ARewardedVideoClosedEarlyPaysNothingUntilALateReportPaysOnce) {
  Started();
  int paid = 0;
  AddsCalling::Reward.Add([&] { ++paid; });
  plans().PlanShow(AdFormat::Rewarded, {.closeSeconds = 0.5});  // before its 1 s countdown
  size_t mark = Mark();
  adapter->ShowRewarded();
  RunRealSeconds(0.7);
  EXPECT_EQ(Count(Sdk(mark), "event closed rewarded"), 1u);
  EXPECT_EQ(Count(Sdk(mark), "event reward rewarded"), 0u);
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(AddsCalling::Reward.empty()) << "the reward stays pending";

  // The network reports the reward after the close, while the reload is under way.
  const IronSourceListener& listener = relay->listeners.at(0);
  // The first report uses up the pending reward, so the second finds nothing to pay. The sandbox
  // would not send either by itself after the close, hence the direct calls on the relay's
  // listener.
  listener.rewarded(IronSourcePlacement{.rewardName = "coins", .rewardAmount = 1},
                    IronSourceAdInfo{.adUnit = "rewarded_video"});
  listener.rewarded(IronSourcePlacement{.rewardName = "coins", .rewardAmount = 1},
                    IronSourceAdInfo{.adUnit = "rewarded_video"});
  EXPECT_EQ(paid, 1) << "paid once, however often it is reported";
  RunRealSeconds(1.5);
  EXPECT_EQ(Count(Sdk(mark), "call load rewarded"), 1u) << "the close's reload went on";
}

struct ShowFailure {
  const char* name;
  AdFormat format;
  std::string line;
};

void PrintTo(const ShowFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class ShowFailures : public IronSource, public ::testing::WithParamInterface<ShowFailure> {};

TEST_P(ShowFailures, AreLoggedAndReload) {
  const ShowFailure& row = GetParam();
  Started();
  // Planned after Started, so the ad is loaded and ready and the failure comes from the show
  // itself.
  plans().PlanShow(row.format, {.fails = true, .message = "Expired"});
  size_t mark = Mark();
  if (row.format == AdFormat::Interstitial)
    adapter->ShowInterstitial();
  else
    adapter->ShowRewarded();
  RunRealSeconds(0.1);
  // Exactly one line: a show that fails logs no opening, impression or close.
  EXPECT_EQ(Lines(mark), Strings{row.line});
  RunRealSeconds(1.2);
  std::string load = std::string("call load ") + FormatName(row.format);
  // The failed ad is gone, so its format is loaded again, as after a close.
  EXPECT_EQ(Count(Sdk(mark), load), 1u);
  EXPECT_EQ(FacadeCalls("AddsCalling.AppOpenState", mark), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ShowFailures,
    ::testing::Values(ShowFailure{"Interstitial", AdFormat::Interstitial,
                                  "I got InterstitialOnAdShowFailedEvent With Error code: 520, "
                                  "description: Expired And AdInfo adUnit: interstitial, "
                                  "network: sandbox, revenue: 0.0"},
                      ShowFailure{"Rewarded", AdFormat::Rewarded,
                                  "I got RewardedVideoOnAdShowFailedEvent With Errorcode: 520, "
                                  "description: ExpiredAnd AdInfo adUnit: rewarded_video, "
                                  "network: sandbox, revenue: 0.0"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IronSource, AShowWithNothingReadyAsksTheSdkForNothing) {
  // With the start held back no ad is ever loaded, so both formats are not ready when they are
  // asked to show.
  plans().PlanInit(InitOutcome::Hold);
  Begin();
  RunRealSeconds(3);
  size_t mark = Mark();
  adapter->ShowInterstitial();
  adapter->ShowRewarded();
  RunRealSeconds(0.5);
  // Sdk leaves out readiness queries, so the adapter may have asked whether an ad is ready; what
  // must be missing is a show or a load.
  EXPECT_TRUE(Sdk(mark).empty());
}

TEST_F(IronSource, AReloadDuringTheWaitReplacesThePendingPass) {
  Started();
  size_t mark = Mark();
  adapter->ShowInterstitial();
  // The ad closes after 1 s, so its pass is 0.1 s into a wait of half a second when LoadAds is
  // called.
  RunRealSeconds(1.1);  // closed: its pass is waiting
  adapter->LoadAds();
  // Shorter than the half-second wait, so the second call again meets a pass that has not loaded
  // yet.
  RunRealSeconds(0.3);
  adapter->LoadAds();
  RunRealSeconds(1.5);
  EXPECT_EQ(Count(Sdk(mark), "call load interstitial"), 1u);
  // This count is what proves the replacement. The load count could stay at 1 even with three
  // passes, as later ones would find the slot full, but each finished pass would reopen the gate
  // once more.
  EXPECT_EQ(FacadeCalls("AddsCalling.AppOpenState", mark), 1u);
}

// A rewarded video that is never available: each pass's load reports unavailable during the
// pass's second wait. The pass still ends and reopens the gate, and the next one waits twice as
// long as the one before, never more than a minute; a fill starts the doubling again.
TEST_F(IronSource, AnUnavailableRewardedVideoBacksOffAndEveryPassReopensTheGate) {
  constexpr double kWait = 0.5;    // a pass's wait before its loads, and before the gate
  constexpr double kLongest = 60;  // the longest wait before a pass's loads
  // Planned before the start, so the very first rewarded load already fails and the waits begin to
  // grow from there.
  plans().PlanFill(AdFormat::Rewarded, {.outcome = FillOutcome::NoFill, .always = true});
  Started();
  size_t mark = Mark();
  RunRealSeconds(10);
  // Game seconds of each rewarded load, and how often the gate was reopened before each.
  auto loads = [&](size_t from) {
    // Pairs of the load's game time and the number of gate openings seen up to then.
    std::vector<std::pair<double, size_t>> at;
    size_t reopened = 0;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      if (event.value("kind", "") == "ad" && event.value("call", "") == "AddsCalling.AppOpenState")
        ++reopened;
      if (event.value("kind", "") == "sdk" && event.value("net", "") == "ironsource" &&
          event.value("op", "") == "load" && event.value("format", "") == "rewarded")
        at.emplace_back(event.value("t", 0.0), reopened);
    }
    return at;
  };
  auto first = loads(mark);
  ASSERT_GE(first.size(), 3u);
  EXPECT_LE(first.size(), 6u) << "no reload storm";
  for (size_t i = 1; i < first.size(); ++i) {
    // The opening count must rise between two loads, or a pass was cut short by the reload that
    // its own failed load asked for.
    EXPECT_GT(first[i].second, first[i - 1].second) << "the gate reopens after every pass";
    // From one load to the next: the pass's second wait, then the next pass's first wait.
    if (i >= 2) {
      // Two gaps are needed for a comparison, hence the third load. Taking kWait off leaves the
      // wait before the loads: gaps of 1.5 s and 2.5 s hold waits of 1 s and 2 s, which is the
      // doubling.
      double gap = first[i].first - first[i - 1].first;
      double before = first[i - 1].first - first[i - 2].first;
      EXPECT_NEAR(gap - kWait, 2 * (before - kWait), 0.1)
          << "each pass waits twice as long as the one before";
    }
  }

  mark = Mark();
  // Doubling from half a second passes 60 s after seven steps, so ten minutes are enough to reach
  // the longest wait and repeat it.
  RunRealSeconds(600);
  auto later = loads(mark);
  ASSERT_GE(later.size(), 2u);
  for (size_t i = 1; i < later.size(); ++i)
    EXPECT_LE(later[i].first - later[i - 1].first, kLongest + kWait + 0.1);
  // The last gap must be at least the full minute. The check above sets only an upper bound, which
  // a wait that had stopped growing early would also meet.
  EXPECT_GE(later.back().first - later[later.size() - 2].first, kLongest);

  // A fill: the next unavailable video is asked for again after the shortest wait.
  plans().PlanFill(AdFormat::Rewarded, {.outcome = FillOutcome::Fill});
  // Whatever is left of the current wait, at most a minute, is over within this run, and so is the
  // load that fills.
  RunRealSeconds(kLongest + 2);
  ASSERT_TRUE(adapter->IsRewardedLoaded());
  // Replanned once the video has filled, so the fill stands and the load after the coming show is
  // the first to fail again.
  plans().PlanFill(AdFormat::Rewarded, {.outcome = FillOutcome::NoFill, .always = true});
  mark = Mark();
  adapter->ShowRewarded();
  RunRealSeconds(10);  // shown, closed, reloaded: unavailable again
  auto afterFill = loads(mark);
  ASSERT_GE(afterFill.size(), 3u);
  // The pass's second wait and the shortest first wait make 0.5 + 0.5 = 1 s. The next gap is 0.5 +
  // 1 = 1.5 s, so the doubling has started over from the bottom.
  EXPECT_NEAR(afterFill[1].first - afterFill[0].first, 2 * kWait, 0.1) << "a fill resets it";
  EXPECT_NEAR(afterFill[2].first - afterFill[1].first, 3 * kWait, 0.1);
}

// --- Low memory ----------------------------------------------------------------------------

class LowMemory : public IronSource {
 protected:
  LowMemory() : IronSource(DeviceSetup{.memoryMB = 1024}) {}
};

TEST_F(LowMemory, NothingIsStartedOrLoadedButTheGateStillOpens) {
  Begin();
  RunRealSeconds(4);
  // The premise of the test: if the settings saw enough memory, the empty lists below would fail
  // for a different reason.
  ASSERT_FALSE(adds->HaveMemory());
  EXPECT_TRUE(Sdk().empty()) << "no handlers, no option, no initialisation";
  size_t mark = Mark();
  facade->RestrictAppOpen();
  adapter->LoadAds();
  RunRealSeconds(1.2);
  EXPECT_TRUE(Sdk(mark).empty());
  EXPECT_TRUE(facade->CanShowAppOpen());
  // Counted over the whole run, not from the mark, so the start-up reclaimed nothing and the one
  // event belongs to the LoadAds above.
  EXPECT_EQ(trace.OfKind("memory").size(), 1u) << "the pass still gives memory back";
}

// --- Banners -------------------------------------------------------------------------------

struct BannerCase {
  const char* name;
  Adds::BannerType banner;
  // Handed to the engine by the fixture's constructor, before the adapter exists.
  DeviceSetup device;
  const char* size;  // nullptr: no banner is requested
};

void PrintTo(const BannerCase& banner, std::ostream* out) {
  *out << banner.name;
}

class Banners : public IronSource, public ::testing::WithParamInterface<BannerCase> {
 protected:
  // GetParam is static and GoogleTest sets the parameter before it constructs the fixture, so it
  // can be read here although the WithParamInterface base is constructed after IronSource.
  Banners() : IronSource(GetParam().device) {}
};

TEST_P(Banners, TheSizeFollowsTheBannerTypeAndTheDevice) {
  Started();
  // Set after the start, replacing the fixture's TopBanner: the adapter must read the type when
  // the banner is shown.
  adds->Banner = GetParam().banner;
  size_t mark = Mark();
  adapter->ShowBanner();
  // Every banner goes first, through the facade (this network's included).
  EXPECT_EQ(FacadeCalls("AddsCalling.HideBanner", mark), 1u);
  // Guards the index below; an empty list would otherwise be read out of bounds.
  ASSERT_FALSE(Sdk(mark).empty());
  EXPECT_EQ(Sdk(mark)[0], "call banner-remove banner");
  const auto* request = FirstSdk("call banner-request", mark);
  // With type None the old banner is still removed, as checked above, but no new one is asked for.
  if (GetParam().size == nullptr) {
    EXPECT_EQ(request, nullptr);
    return;
  }
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->value("size", ""), GetParam().size);
  EXPECT_EQ(request->value("position", ""), "top");
}

constexpr DeviceSetup kPhone{};
constexpr DeviceSetup kTablet{.width = 1600, .height = 2560, .dpi = 320};  // 9.4 inches
// Large, but more than twice as long as wide: a phone.
constexpr DeviceSetup kLongScreen{.width = 1200, .height = 2880, .dpi = 240};

// The device matters for TopBanner only: LARGE on a tablet and BANNER otherwise. SmartBanner asks
// for SMART on both devices tried.
INSTANTIATE_TEST_SUITE_P(
    Types, Banners,
    ::testing::Values(
        BannerCase{"TopBannerOnAPhone", Adds::BannerType::TopBanner, kPhone, "BANNER"},
        BannerCase{"TopBannerOnATablet", Adds::BannerType::TopBanner, kTablet, "LARGE"},
        BannerCase{"TopBannerOnALongScreen", Adds::BannerType::TopBanner, kLongScreen, "BANNER"},
        BannerCase{"SmartBannerOnAPhone", Adds::BannerType::SmartBanner, kPhone, "SMART"},
        BannerCase{"SmartBannerOnATablet", Adds::BannerType::SmartBanner, kTablet, "SMART"},
        BannerCase{"NoBanner", Adds::BannerType::None, kPhone, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IronSource, ALoadedBannerHidesTheInHouseBannersAndAFailedOneFallsOverWhenAllowed) {
  Started();
  adapter->ShowBanner();
  // ShowBanner may itself address the in-house units. Clearing after it leaves in `calls` only
  // what the banner's load event sets off.
  calls.clear();
  RunRealSeconds(0.3);
  EXPECT_TRUE(sdk().bannerShown());
  EXPECT_EQ(calls, (Strings{"TopBanner.hide", "SmartBanner.hide"}));

  for (bool failOver : {true, false}) {
    facade->ShowFailOverBanner = failOver;
    // Planned in both rounds because the plan covers one load.
    plans().PlanFill(AdFormat::Banner, {.outcome = FillOutcome::NoFill});
    adapter->ShowBanner();
    calls.clear();
    size_t mark = Mark();
    // Time for the failed load to be answered and for the facade's tenth of a second after it.
    RunRealSeconds(0.4);
    EXPECT_EQ(Lines(mark),
              Strings{"I got BannerOnAdLoadFailedEvent With Error code: 509, description: No "
                      "ads to show"});
    // The in-house banner of the settings' type, after the facade's tenth of a second.
    if (failOver)
      EXPECT_EQ(calls, (Strings{"TopBanner.hide", "SmartBanner.hide", "TopBanner.show"}));
    else
      EXPECT_TRUE(calls.empty());
  }
}

// --- Pause forwarding ----------------------------------------------------------------------

TEST_F(IronSource, PausesReachTheSdkOnlyWhileTheAdapterIsEnabled) {
  Started();
  size_t mark = Mark();
  engine.SetAppPaused(true);
  engine.SetAppPaused(false);
  // Resuming is forwarded as well as pausing, so the SDK does not stay paused once the game is
  // back.
  EXPECT_EQ(Sdk(mark), (Strings{"call app-pause", "call app-pause"}));
  EXPECT_EQ(Lines(mark), (Strings{"OnAplicationPaused: True", "OnAplicationPaused: False"}));
  EXPECT_FALSE(sdk().appPaused());

  adapter->SetEnabled(false);
  // Marked before the pause that must go unheard. The count of 2 further down starts here too, so
  // it would also catch a disabled adapter that passed this pause on late.
  mark = Mark();
  engine.SetAppPaused(true);
  EXPECT_TRUE(Sdk(mark).empty());
  EXPECT_FALSE(sdk().appPaused());

  adapter->SetEnabled(true);
  engine.SetAppPaused(false);
  // The resume before it and this pause are both forwarded again, and the sandbox ends up paused.
  engine.SetAppPaused(true);
  EXPECT_TRUE(sdk().appPaused());
  EXPECT_EQ(Count(Sdk(mark), "call app-pause"), 2u);

  // A destroyed adapter hears nothing more, from the facade or the SDK.
  engine.Destroy(*adapter);
  engine.Frame();
  EXPECT_EQ(IronSourceAdsManager::Instance(), nullptr);
  mark = Mark();
  // Three ways a destroyed adapter could still be reached: the engine's pause, the facade's banner
  // call and an SDK event. None may lead to a forwarded call or a log line.
  engine.SetAppPaused(false);
  facade->HideBanner();
  sdk().RequestBanner(IronSourceBannerSize::Banner);  // someone else's banner loads
  RunRealSeconds(0.5);
  // Only this op is counted, since the banner request made by the test itself is in the trace as
  // well.
  EXPECT_EQ(Count(Sdk(mark), "call app-pause"), 0u);
  EXPECT_TRUE(Lines(mark).empty());
}

// --- Deriving and duplicates ---------------------------------------------------------------

struct QuietFake : IronSourceAdsManager {
  // Claims an interstitial although no SDK was started, so the facade takes the fake for an
  // adapter that can show one.
  bool IsInterstitialLoaded() override { return true; }
  void ShowInterstitial() override { calls.push_back("fake.ShowInterstitial"); }

 protected:
  void OnSceneStart() override {}  // a fake never starts the SDK
};

TEST_F(IronSource, AFakeDerivedFromTheAdapterStartsNothingAndASecondAdapterStaysIdle) {
  // The fixture's adapter holds the registration that Instance returns. It is destroyed, and a
  // frame run, before the fake is added so that the fake can take its place.
  engine.Destroy(*adapter);
  engine.Frame();
  QuietFake& fake = adsObject->Add<QuietFake>();
  Begin();
  // Created after the fake has registered, so this one is the duplicate: it must leave Instance as
  // it is and not start the SDK.
  engine.CreateObject("Second").Add<IronSourceAdsManager>();
  RunRealSeconds(4);
  EXPECT_EQ(IronSourceAdsManager::Instance(), &fake);
  EXPECT_TRUE(Sdk().empty()) << "neither the fake nor the duplicate started the SDK";
  engine.prefs().SetInt(pref::kShowAds, 1);
  engine.prefs().SetInt(pref::kMissSecondAd, 1);
  // The facade knows nothing of the fake's type; the entry in `calls` shows that it reaches the
  // registered adapter through virtual calls.
  facade->ShowAds();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fake.ShowInterstitial"), calls.end());
}

// A fake that only claims readiness, where the engine has no ironSource SDK at all.
struct ReadyFake : IronSourceAdsManager {
  // Claiming readiness takes the shows past the check that would otherwise stop them, to the point
  // where the SDK is needed. OnSceneStart is not overridden, so the adapter's own start runs too.
  bool IsInterstitialLoaded() override { return true; }
  bool IsRewardedLoaded() override { return true; }
};

TEST(IronSourceWithoutSdk, EveryCallIsQuietAndTheStartSaysWhy) {
  testing::TraceCapture trace;
  Log::SetEnabled(true);
  AddIds::Reset();
  // Default settings with no ironSource backend installed. The engine is declared after the trace
  // and so is destroyed before it.
  Engine engine;
  ReadyFake& fake = engine.CreateObject("Adapter").Add<ReadyFake>();
  engine.Frame();
  // The public calls one after another: with no backend behind them each must simply return.
  fake.ShowInterstitial();
  fake.ShowRewarded();
  fake.ShowBanner();
  fake.HideBanner();
  fake.LoadAds();
  fake.Validate_IronSource();
  engine.SetAppPaused(true);
  // Lets whatever the start and LoadAds left waiting run on, so a late use of the missing SDK
  // would show up here too.
  for (int frame = 0; frame < 120; ++frame) engine.Frame();
  EXPECT_NE(trace.AllText().find("no ironSource SDK in this build"), std::string::npos);
  engine.Shutdown();
}

TEST_F(IronSource, OnlyTheRegisteredAdapterStartsTheSdk) {
  Begin();
  engine.CreateObject("Second").Add<IronSourceAdsManager>();
  RunRealSeconds(3.5);
  // One listener as well as one init: a second listener would have every SDK event handled twice,
  // rewards included.
  EXPECT_EQ(Count(Sdk(), "call listen"), 1u);
  EXPECT_EQ(Count(Sdk(), "call init"), 1u);
  EXPECT_EQ(IronSourceAdsManager::Instance(), adapter);
}

}  // namespace
}  // namespace mt
