// The AppLovin MAX adapter over the MAX sandbox: its start 3 real seconds in and what each
// outcome of it leads to, every format's fill and failure, shows with and without a reward,
// failed shows, the reload after every close, a reward reported late, low-memory devices, the
// SDK key kept out of the log and the trace, and the facade's choices that involve MAX, read
// from the trace of the real adapter and sandbox.
#include "ads/networks/app_lovin_ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/facade/adds_calling.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "frame/pref_keys.h"
#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using Strings = std::vector<std::string>;

// An SDK key of the MAX form: 86 letters, digits, '-' and '_'.
const std::string kKey =
    "Zq3-Secret_MaxKey_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_7788";
// sizeof counts the terminating zero, hence 87 for 86 characters. The literal is written out again
// because sizeof(kKey) would measure the std::string object, not its text.
static_assert(sizeof("Zq3-Secret_MaxKey_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU"
                     "VWXYZ-_7788") == 87);

// The sandboxes go into the settings' backends before the Engine is built from them, so the
// adapter that the engine later hosts talks to the sandboxes from its first frame.
EngineSettings WithMemory(int memoryMB, const AdSandboxes& ads) {
  EngineSettings settings;
  settings.device.systemMemoryMB = memoryMB;
  ads.Install(settings.backends);
  return settings;
}

// An ironSource adapter answering from flags, so that a decision row can make it ready; its
// own network stays unstarted.
struct ReadyIronSource : IronSourceAdsManager {
  // Read at each query, so a test may change it after the adapter was added. Interstitial and
  // rewarded share it, and neither a show nor a reload alters it: the row's value holds for the
  // whole test.
  bool ready = false;
  bool IsInterstitialLoaded() override { return ready; }
  void ShowInterstitial() override {}
  bool IsRewardedLoaded() override { return ready; }
  void ShowRewarded() override {}
  void LoadAds() override {}
  void ShowBanner() override {}
  void HideBanner() override {}

 protected:
  void OnSceneStart() override {}
};

// The ad settings (without their start-up task, which would ask for banners and app-open ads
// on its own clock), the facade, and the MAX adapter on an object of its own, over the three
// sandboxes, on a device with `memoryMB` (the settings' threshold is 2,500 MB). The SDK key
// comes from the setting that fills the tracked, empty "ApplovinSdkKey" asset.
class MaxAdapter : public ::testing::Test {
 protected:
  // The key's environment variable is set or removed before the adapter is created, so the adapter
  // finds the state the test asked for. Passing no key removes the variable, so that a value from
  // the surrounding environment cannot reach a test that needs the key to be absent.
  explicit MaxAdapter(int memoryMB = 4096, std::optional<std::string> key = kKey)
      : ads(AdSandboxes::Make()), engine(WithMemory(memoryMB, ads)) {
    ::setenv("MIROTALE_LOCAL_ENV", "/nonexistent/mirotale-local.env", 1);
    if (key)
      ::setenv("MIROTALE_APPLOVIN_SDK_KEY", key->c_str(), 1);
    else
      ::unsetenv("MIROTALE_APPLOVIN_SDK_KEY");
    Log::SetEnabled(true);
    // The ad ids and the pending reward are static and outlive a fixture, so both are cleared here
    // and again in the destructor; otherwise an id changed by one test would be seen by the next.
    AddIds::Reset();
    AddsCalling::Reward.Clear();
    SceneObject& settings = engine.CreateObject("Adds");
    adds = &settings.Add<Adds>();
    adds->SetEnabled(false);  // registered and its memory class set; no start-up task
    facade = &settings.Add<AddsCalling>();
    adapter = &engine.CreateObject("AppLovin").Add<AppLovinAdsManager>();
    engine.prefs().SetInt(pref::kShowAds, 1);
    engine.prefs().SetInt(pref::kMissSecondAd, 1);
  }
  ~MaxAdapter() override {
    ::unsetenv("MIROTALE_APPLOVIN_SDK_KEY");
    AddsCalling::Reward.Clear();
    AddIds::Reset();
  }

  AdNetworkSandbox& plans() { return ads.Plans(AdNetwork::Max); }
  // Runs whole frames until the engine's real clock, not the game clock, has moved by `seconds`,
  // so the last frame may overshoot. The 1e-9 margin keeps rounding in the summed frame times from
  // adding one more frame.
  void RunRealSeconds(double seconds) {
    double until = engine.time().realTime + seconds;
    while (engine.time().realTime < until - 1e-9) engine.Frame();
  }
  // Past the start (3 s), its answer and the first loads' (0.2 s each).
  void Started() { RunRealSeconds(3.5); }

  // The MAX sandbox's calls and events from event `from` on, "call load interstitial",
  // "event loaded rewarded", "call init"; only the ops named (all when none are).
  Strings Max(const Strings& ops = {}, size_t from = 0) const {
    // Events keep their order, and the format is appended only where the event has one, so "call
    // init" stays two words while a load has three. Passing the trace size noted earlier as `from`
    // limits the journal to what happened since.
    Strings journal;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      if (event.value("kind", "") != "sdk" || event.value("net", "") != "max") continue;
      std::string op = event.value("op", "");
      if (!ops.empty() && std::find(ops.begin(), ops.end(), op) == ops.end()) continue;
      std::string entry = event.value("dir", "") + " " + op;
      if (event.contains("format")) entry += " " + event.value("format", "");
      journal.push_back(entry);
    }
    return journal;
  }
  // The "ad" trace events of a call made by `from`.
  size_t Calls(const std::string& call, const std::string& from, size_t since = 0) const {
    // `from` is the caller recorded in the event, so the same call made by somebody else is not
    // counted.
    size_t count = 0;
    for (size_t i = since; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      count += event.value("kind", "") == "ad" && event.value("call", "") == call &&
               event.value("from", "") == from;
    }
    return count;
  }
  // The real time of the first "sdk" MAX event with this direction, op and format after
  // `from`; -1 when there is none.
  double TimeOf(const std::string& dir, const std::string& op, const std::string& format,
                size_t from = 0) const {
    // A missing "format" reads as an empty string, so an event without one, such as init, is found
    // by passing "". The -1 for no match lies before any real time, so a lower-bound check on the
    // result also fails when the event is absent.
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      if (event.value("kind", "") == "sdk" && event.value("net", "") == "max" &&
          event.value("dir", "") == dir && event.value("op", "") == op &&
          event.value("format", "") == format)
        return event.value("rt", -1.0);
    }
    return -1;
  }
  // Compares the whole text of each log event in the trace, not a part of it, so a line with
  // anything added does not count.
  bool Logged(const std::string& text) const {
    for (const auto& event : trace.OfKind("log"))
      if (event.value("text", "") == text) return true;
    return false;
  }

  // Members are built in this order and destroyed in reverse: both captures are in place before
  // the engine exists and until it is gone, and `ads` has to precede `engine`, whose constructor
  // argument uses it.
  testing::TraceCapture trace;
  testing::LogCapture log;
  AdSandboxes ads;
  Engine engine;
  Adds* adds = nullptr;
  AddsCalling* facade = nullptr;
  AppLovinAdsManager* adapter = nullptr;
};

// --- The start -----------------------------------------------------------------------------

TEST_F(MaxAdapter, StartsThreeRealSecondsInThenRegistersEachFormatAndLoadsIt) {
  // At this scale 2.9 real seconds are 0.00029 game seconds, so a wait on the game clock would not
  // end within the test and the init below would be missing.
  engine.SetTimeScale(0.0001);  // the start waits real seconds, not game seconds
  RunRealSeconds(2.9);
  EXPECT_EQ(Max(), Strings{}) << "nothing reaches the SDK before 3 s";
  RunRealSeconds(0.6);

  // The general listener is registered and the key set before init, and a format's own listener
  // goes in before its load, so no result can arrive unheard. The three loads are all issued
  // before the first fill comes back.
  EXPECT_EQ(
      Max({"listen", "set-key", "init", "load", "loaded"}),
      (Strings{"call listen", "call set-key", "call init", "event init", "call listen interstitial",
               "call load interstitial", "call listen rewarded", "call load rewarded",
               "call listen app-open", "call load app-open", "event loaded interstitial",
               "event loaded rewarded", "event loaded app-open"}));
  double initAt = TimeOf("call", "init", "");
  EXPECT_GE(initAt, 3.0);
  EXPECT_LT(initAt, 3.05);
  EXPECT_TRUE(ads.max->hasKey());
  EXPECT_TRUE(adapter->IsInterstitialLoaded());
  EXPECT_TRUE(adapter->IsRewardedLoaded());
  EXPECT_TRUE(adapter->IsAppOpenAdAvailable());
  EXPECT_TRUE(Logged("Loaded Inter"));
  EXPECT_TRUE(Logged("Loaded Rewarded"));
  EXPECT_FALSE(Logged("Loaded AppOpen")) << "app-open news goes through Logger, off by default";
  EXPECT_FALSE(Logged("Initializing"));
}

struct StartCase {
  const char* name;
  std::optional<InitOutcome> outcome;  // none: no SDK key at all
  bool listens;                        // the formats' events are registered and loaded
  const char* warning;                 // logged, or nullptr
};

void PrintTo(const StartCase& row, std::ostream* out) {
  *out << row.name;
}

class MaxStartOutcomes : public MaxAdapter, public ::testing::WithParamInterface<StartCase> {
 protected:
  // GetParam() is static in GoogleTest, so it can be used here although MaxAdapter, the first
  // base, is built before WithParamInterface. An absent outcome becomes an absent key.
  MaxStartOutcomes()
      : MaxAdapter(4096, GetParam().outcome ? std::optional<std::string>(kKey) : std::nullopt) {}
};

TEST_P(MaxStartOutcomes, LeadToTheFirstLoadsOrToNothingReady) {
  const StartCase& row = GetParam();
  if (row.outcome) plans().PlanInit(*row.outcome);
  RunRealSeconds(5);

  Strings listens = Max({"listen"});
  // Four listeners are the general one and one for each format. With a start that never answers
  // just the general one is there, and without a key not even that, because the adapter gives up
  // before registering anything.
  EXPECT_EQ(listens.size(), row.listens ? 4u : (row.outcome ? 1u : 0u))
      << ::testing::PrintToString(listens);
  EXPECT_EQ(Max({"load"}).size(), row.listens ? 3u : 0u);
  // An empty optional compares unequal to Ok, so the row without a key counts as not ok.
  bool ok = row.outcome == InitOutcome::Ok;
  EXPECT_EQ(adapter->IsInterstitialLoaded(), ok);
  EXPECT_EQ(adapter->IsRewardedLoaded(), ok);
  EXPECT_EQ(adapter->IsAppOpenAdAvailable(), ok);
  if (row.warning) {
    EXPECT_TRUE(Logged(row.warning)) << row.warning;
  }
  if (row.outcome == InitOutcome::Fail) {
    EXPECT_TRUE(Logged("MaxError(code: -5601, message: The SDK has not been started)"))
        << "the refused loads are heard and logged";
  }

  // Whatever the start did, an interstitial request still ends somewhere: MAX's ad or the
  // in-house fallback after a reload.
  size_t before = trace.events.size();
  facade->ShowAds();
  // `before` leaves out the calls made during the start. Exactly one of the two must follow the
  // request: the counts are 1 and 0 when MAX is ready, otherwise 0 and 1.
  EXPECT_EQ(Calls("AppLovinAdsManager.ShowInterstitial", "AddsCalling", before), ok ? 1u : 0u);
  EXPECT_EQ(Calls("IH_AdsManager.InHouseAd.ShowAd", "AddsCalling", before), ok ? 0u : 1u);
}

// Fails differs from NeverCompletes: a start that answers with a failure still registers the
// formats and issues three loads, which the SDK refuses, while one without an answer gets no
// further than the init call.
INSTANTIATE_TEST_SUITE_P(
    Rows, MaxStartOutcomes,
    ::testing::Values(StartCase{"Ok", InitOutcome::Ok, true, nullptr},
                      StartCase{"Fails", InitOutcome::Fail, true,
                                "AppLovin MAX: the SDK did not start; its loads will fail"},
                      StartCase{"NeverCompletes", InitOutcome::Hold, false, nullptr},
                      StartCase{"NoKey", std::nullopt, false,
                                "AppLovin MAX: no SDK key (the \"ApplovinSdkKey\" asset is missing "
                                "or empty and MIROTALE_APPLOVIN_SDK_KEY is not set); the SDK is "
                                "not started"}),
    [](const auto& test) { return std::string(test.param.name); });

class MaxDebugSwitch : public MaxAdapter, public ::testing::WithParamInterface<bool> {};

TEST_P(MaxDebugSwitch, GatesTheAdaptersOwnNewsAndNeverLetsTheKeyOut) {
  adapter->ShowDebug = GetParam();
  // The app-open format is chosen because its news is gated by ShowDebug; a failed interstitial
  // would be logged in either case.
  plans().PlanFill(AdFormat::AppOpen, {.outcome = FillOutcome::Error, .message = "Timeout"});
  Started();
  adapter->OpenDebugger();
  RunRealSeconds(0.5);

  EXPECT_EQ(Logged("Initializing"), GetParam());
  EXPECT_EQ(Logged("MaxError(code: -1, message: Timeout)"), GetParam());
  EXPECT_EQ(Max({"debugger"}), Strings{"call debugger"});
  EXPECT_TRUE(ads.max->hasKey()) << "the SDK was handed the key";
  EXPECT_EQ(trace.AllText().find(kKey), std::string::npos) << "the key is in the trace";
  for (const std::string& line : log.lines)
    EXPECT_EQ(line.find(kKey), std::string::npos) << "the key is in the log: " << line;
}

INSTANTIATE_TEST_SUITE_P(ShowDebug, MaxDebugSwitch, ::testing::Bool());

TEST_F(MaxAdapter, ASecondAdapterIsNotRegisteredAndStartsNothing) {
  AppLovinAdsManager& second = engine.CreateObject("AppLovin (2)").Add<AppLovinAdsManager>();
  Started();
  EXPECT_EQ(AppLovinAdsManager::Instance(), adapter);
  EXPECT_EQ(Max({"listen", "init"}),
            (Strings{"call listen", "call init", "event init", "call listen interstitial",
                     "call listen rewarded", "call listen app-open"}));
  EXPECT_TRUE(second.IsInterstitialLoaded()) << "it still answers from the SDK";
}

TEST_F(MaxAdapter, LoadsAskedForBeforeTheStartAreStillMadeAndRefused) {
  // The loading pass runs one game second later, about two seconds ahead of the start, so all
  // three loads reach an SDK that is not running and fail. After 1.5 s plus 2 s the clock stands
  // at 3.5 s, by when the start's own loads have filled.
  adapter->LoadAds();
  RunRealSeconds(1.5);
  EXPECT_EQ(Max({"load", "load-failed"}),
            (Strings{"call load interstitial", "call load rewarded", "call load app-open",
                     "event load-failed interstitial", "event load-failed rewarded",
                     "event load-failed app-open"}));
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager"), 1u);
  RunRealSeconds(2);  // the start's own loads fill
  EXPECT_TRUE(adapter->IsInterstitialLoaded());
}

// --- Each format's fill and failure --------------------------------------------------------

struct FillCase {
  const char* name;
  AdFormat format;
  FillPlan plan;
  bool showDebug;
  const char* logged;  // the line the outcome logs, or nullptr for none
};

void PrintTo(const FillCase& row, std::ostream* out) {
  *out << row.name;
}

class MaxFills : public MaxAdapter, public ::testing::WithParamInterface<FillCase> {
 protected:
  bool Ready(AdFormat format) {
    switch (format) {
      case AdFormat::Interstitial:
        return adapter->IsInterstitialLoaded();
      case AdFormat::Rewarded:
        return adapter->IsRewardedLoaded();
      default:
        return adapter->IsAppOpenAdAvailable();
    }
  }
};

TEST_P(MaxFills, MakeTheFormatReadyOrAreLoggedAndNotRetriedByThemselves) {
  const FillCase& row = GetParam();
  adapter->ShowDebug = row.showDebug;
  plans().PlanFill(row.format, row.plan);
  Started();
  bool fills = row.plan.outcome == FillOutcome::Fill;
  EXPECT_EQ(Ready(row.format), fills);
  if (row.logged) {
    EXPECT_TRUE(Logged(row.logged)) << row.logged;
  } else {
    // A null `logged` means silence, so both the fill line and the failure line are ruled out
    // here, whichever outcome the row had.
    for (const char* line : {"Loaded AppOpen", "MaxError(code: 204, message: No fill)"})
      EXPECT_FALSE(Logged(line)) << line;
  }

  RunRealSeconds(5);  // no retry of its own: one load of the format in all
  std::string load = std::string("call load ") + FormatName(row.format);
  Strings loads = Max({"load"});
  // The count runs over the whole trace, so the one load found is the start's own; a retry in the
  // five extra seconds would make it two.
  EXPECT_EQ(std::count(loads.begin(), loads.end(), load), 1) << load;
}

// Interstitial and rewarded rows have debug off and still expect their line, while app-open
// appears in pairs, with debug and without, because its lines depend on the switch.
INSTANTIATE_TEST_SUITE_P(
    Rows, MaxFills,
    ::testing::Values(
        FillCase{"InterstitialFills", AdFormat::Interstitial, {}, false, "Loaded Inter"},
        FillCase{"InterstitialNoFill",
                 AdFormat::Interstitial,
                 {.outcome = FillOutcome::NoFill},
                 false,
                 "MaxError(code: 204, message: No fill)"},
        FillCase{"InterstitialError",
                 AdFormat::Interstitial,
                 {.outcome = FillOutcome::Error, .message = "Timeout"},
                 false,
                 "MaxError(code: -1, message: Timeout)"},
        FillCase{"RewardedFills", AdFormat::Rewarded, {}, false, "Loaded Rewarded"},
        FillCase{"RewardedNoFill",
                 AdFormat::Rewarded,
                 {.outcome = FillOutcome::NoFill},
                 false,
                 "MaxError(code: 204, message: No fill)"},
        FillCase{"AppOpenFillsWithDebug", AdFormat::AppOpen, {}, true, "Loaded AppOpen"},
        FillCase{"AppOpenFillsQuietly", AdFormat::AppOpen, {}, false, nullptr},
        FillCase{"AppOpenNoFillWithDebug",
                 AdFormat::AppOpen,
                 {.outcome = FillOutcome::NoFill},
                 true,
                 "MaxError(code: 204, message: No fill)"},
        FillCase{"AppOpenNoFillQuietly",
                 AdFormat::AppOpen,
                 {.outcome = FillOutcome::NoFill},
                 false,
                 nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MaxAdapter, ReadsTheAdUnitIdsAtEveryCall) {
  Started();
  ASSERT_TRUE(adapter->IsInterstitialLoaded());
  // Readiness is asked for the unit id of the moment, so replacing the id makes a loaded ad count
  // as absent until a load for the new id has filled. LoadAds() gets there in about 1.2 s: one
  // game second of waiting and 0.2 s for the fill.
  AddIds::AppLovinInterstitialId = "0123456789abcdef";  // as the remote ad-id file does
  EXPECT_FALSE(adapter->IsInterstitialLoaded()) << "nothing is loaded for the new unit";
  adapter->LoadAds();
  RunRealSeconds(1.5);
  EXPECT_TRUE(adapter->IsInterstitialLoaded());
  bool newUnit = false;
  for (const auto& event : trace.OfKind("sdk"))
    newUnit = newUnit ||
              (event.value("op", "") == "load" && event.value("unit", "") == "0123456789abcdef");
  EXPECT_TRUE(newUnit);
}

// --- Shows, closes and the reload ----------------------------------------------------------

enum class Shown { Interstitial, Rewarded, AppOpen };

struct CloseCase {
  const char* name;
  Shown shown;
  // An empty plan lets the sandbox's ad run its normal course: a rewarded ad pays and then closes
  // by itself.
  ShowPlan plan;
  bool earns;           // the reward is paid
  const char* outcome;  // the event the game hears: "event closed ..." or "event show-failed ..."
};

void PrintTo(const CloseCase& row, std::ostream* out) {
  *out << row.name;
}

AdFormat FormatOf(Shown shown) {
  switch (shown) {
    case Shown::Rewarded:
      return AdFormat::Rewarded;
    case Shown::AppOpen:
      return AdFormat::AppOpen;
    default:
      return AdFormat::Interstitial;
  }
}

class MaxCloses : public MaxAdapter, public ::testing::WithParamInterface<CloseCase> {
 protected:
  void Show(Shown shown) {
    switch (shown) {
      case Shown::Interstitial:
        return adapter->ShowInterstitial();
      case Shown::Rewarded:
        return adapter->ShowRewarded();
      case Shown::AppOpen:
        return adapter->ShowAppOpenAd();
    }
  }
};

TEST_P(MaxCloses, PayOnlyAnEarnedRewardAndReloadOneGameSecondLater) {
  const CloseCase& row = GetParam();
  AdFormat format = FormatOf(row.shown);
  std::string name = FormatName(format);
  Started();
  int paid = 0;
  // This handler plays the game's part and is what a claimed reward calls. A claim empties the
  // list, so an empty list afterwards means paid and a filled one means still pending.
  AddsCalling::Reward.Add([&paid] { ++paid; });
  // Closed by hand first; otherwise the check that the gate is open at the end would pass without
  // the adapter having done anything.
  facade->AppOpenState(false);
  plans().PlanShow(format, row.plan);
  size_t before = trace.events.size();
  Show(row.shown);
  RunRealSeconds(3);

  EXPECT_EQ(paid, row.earns ? 1 : 0);
  EXPECT_EQ(AddsCalling::Reward.empty(), row.earns) << "an unearned reward stays pending";
  double ended = TimeOf("event", row.outcome, name, before);
  ASSERT_GE(ended, 0) << row.outcome;
  // The close or failure restarts the loading task: memory back at once, the format's load a
  // game second later, then the facade's app-open gate reopened.
  double reloaded = TimeOf("call", "load", name, before);
  // At a time scale of 1 a game second equals a real one, so real times can be compared. With the
  // close at 5.0 s the load must fall between 6.0 s and 6.05 s; the small allowances are for
  // rounding and for the frame on which the wait ends.
  EXPECT_GE(reloaded, ended + 1.0 - 1e-6);
  EXPECT_LT(reloaded, ended + 1.05);
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager", before), 1u);
  EXPECT_TRUE(facade->CanShowAppOpen());
  // Counted over the whole trace and not from `before`, so it also shows that the start itself
  // makes no ClearMemory call.
  size_t reclaimed = 0;
  for (const auto& event : trace.OfKind("memory"))
    reclaimed += event.value("from", "") == "AppLovinAdsManager.ClearMemory";
  EXPECT_EQ(reclaimed, 1u);
  EXPECT_EQ(Max({"load"}, before), Strings{"call load " + name})
      << "only the format that was used up is loaded again";
  EXPECT_GT(TimeOf("event", "loaded", name, before), 0) << "and it is ready again";
}

// closeSeconds 0.5 shuts the rewarded ad before its countdown is over, so the close arrives with
// no reward ahead of it. A failed show is followed by the same steps as a close: memory, load,
// gate.
INSTANTIATE_TEST_SUITE_P(
    Rows, MaxCloses,
    ::testing::Values(CloseCase{"InterstitialClosed", Shown::Interstitial, {}, false, "closed"},
                      CloseCase{"InterstitialFailsToShow",
                                Shown::Interstitial,
                                {.fails = true, .message = "Renderer gone"},
                                false,
                                "show-failed"},
                      CloseCase{"RewardedWatchedToItsReward", Shown::Rewarded, {}, true, "closed"},
                      CloseCase{"RewardedClosedBeforeItsReward",
                                Shown::Rewarded,
                                {.closeSeconds = 0.5},
                                false,
                                "closed"},
                      CloseCase{"RewardedFailsToShow",
                                Shown::Rewarded,
                                {.fails = true, .message = "Renderer gone"},
                                false,
                                "show-failed"},
                      CloseCase{"AppOpenClosed", Shown::AppOpen, {}, false, "closed"},
                      CloseCase{"AppOpenFailsToShow",
                                Shown::AppOpen,
                                {.fails = true, .message = "Renderer gone"},
                                false,
                                "show-failed"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MaxAdapter, TwoClosesWithinASecondMakeOneLoadingPassASecondAfterTheSecond) {
  Started();
  // The ads close 0.2 s after their shows, at about 0.2 s and 0.5 s. Had the second close not
  // restarted the wait, the pass would come at 1.2 s; it is expected at 1.5 s or later, and loads
  // both used formats in one go.
  plans().PlanShow(AdFormat::Interstitial, {.closeSeconds = 0.2});
  plans().PlanShow(AdFormat::AppOpen, {.closeSeconds = 0.2});
  size_t before = trace.events.size();
  adapter->ShowInterstitial();
  RunRealSeconds(0.3);
  double first = TimeOf("event", "closed", "interstitial", before);
  ASSERT_GE(first, 0);
  adapter->ShowAppOpenAd();
  RunRealSeconds(3);
  double second = TimeOf("event", "closed", "app-open", before);
  ASSERT_GE(second, 0);
  // Guards the set-up: with a second or more between the closes, two separate passes would be
  // right.
  ASSERT_LT(second - first, 1.0);

  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager", before), 1u);
  EXPECT_EQ(Max({"load"}, before), (Strings{"call load interstitial", "call load app-open"}));
  EXPECT_GE(TimeOf("call", "load", "interstitial", before), second + 1.0 - 1e-6);
}

TEST_F(MaxAdapter, TheLoadingPassWaitsAGameSecondAndLeavesTheTimeScaleAlone) {
  Started();
  // Half speed makes one game second last two real ones. After 1.9 real seconds 0.95 game seconds
  // have passed and the pass is still waiting; after 2.1 it is 1.05 and the pass has run.
  engine.SetTimeScale(0.5);  // as the pause panel's slower clock would be
  adapter->LoadAds();
  RunRealSeconds(1.9);
  // Counted from the beginning of the trace: the loads made when the SDK starts do not reopen the
  // gate, so no such call has been recorded yet.
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager"), 0u);
  RunRealSeconds(0.2);
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager"), 1u);
  EXPECT_EQ(engine.time().timeScale, 0.5);
}

TEST_F(MaxAdapter, ARewardReportedAfterThePendingOneWasPaidPaysNothing) {
  Started();
  int paid = 0;
  facade->ShowRewardedAds([&paid] { ++paid; });
  ASSERT_EQ(Max({"show"}), Strings{"call show rewarded"});
  RunRealSeconds(0.5);
  // Claiming takes the handler out, so MAX's own report later still reaches ClaimReward() but
  // finds nothing to pay.
  facade->ClaimReward();  // another notification paid the pending reward first
  ASSERT_EQ(paid, 1);
  size_t before = trace.events.size();
  RunRealSeconds(2);  // MAX's reward comes at the end of its countdown

  EXPECT_EQ(Max({"reward"}, before), Strings{"event reward rewarded"});
  EXPECT_EQ(Calls("AddsCalling.ClaimReward", "AppLovinAdsManager", before), 1u);
  EXPECT_EQ(paid, 1);
  // The late claim has to be recorded with paid false. The default of true in the lookup keeps
  // events that lack the field from passing as unpaid.
  bool unpaid = false;
  for (size_t i = before; i < trace.events.size(); ++i)
    unpaid = unpaid || (trace.events[i].value("call", "") == "AddsCalling.ClaimReward" &&
                        trace.events[i].value("paid", true) == false);
  EXPECT_TRUE(unpaid);
}

TEST_F(MaxAdapter, ShowsWithNothingReadyShowNothingAndAnAppOpenAdReloadsInstead) {
  // `always` keeps the plan in force beyond the first load, so that the reload after the app-open
  // attempt finds nothing either.
  plans().PlanFill(AdFormat::Interstitial, {.outcome = FillOutcome::NoFill, .always = true});
  plans().PlanFill(AdFormat::Rewarded, {.outcome = FillOutcome::NoFill, .always = true});
  plans().PlanFill(AdFormat::AppOpen, {.outcome = FillOutcome::NoFill, .always = true});
  Started();
  size_t before = trace.events.size();
  adapter->ShowInterstitial();
  adapter->ShowRewarded();
  EXPECT_EQ(Max({"show"}, before), Strings{});
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager", before), 0u);
  // An interstitial or rewarded request with nothing loaded ends there, with no reload. The
  // app-open one starts the loading pass, which loads all three formats since none is ready.
  adapter->ShowAppOpenAd();
  RunRealSeconds(1.5);
  EXPECT_EQ(Max({"show"}, before), Strings{});
  EXPECT_EQ(Max({"load"}, before),
            (Strings{"call load interstitial", "call load rewarded", "call load app-open"}));
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager", before), 1u);
}

TEST_F(MaxAdapter, AGoneAdapterHearsNothingMore) {
  Started();
  int paid = 0;
  facade->ShowRewardedAds([&paid] { ++paid; });
  RunRealSeconds(0.5);  // the rewarded ad is on screen, its reward and close still to come
  // The SDK goes on with the ad and reports its reward and close, but the adapter no longer acts
  // on them. From here on the test asks Instance() and leaves `adapter` alone, since its object
  // has been destroyed.
  engine.Destroy(adapter->object());
  size_t before = trace.events.size();
  RunRealSeconds(3);

  EXPECT_EQ(AppLovinAdsManager::Instance(), nullptr);
  EXPECT_EQ(Max({"reward", "closed"}, before),
            (Strings{"event reward rewarded", "event closed rewarded"}));
  EXPECT_EQ(paid, 0) << "the reward reached no one";
  EXPECT_EQ(Calls("AddsCalling.ClaimReward", "AppLovinAdsManager", before), 0u);
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager", before), 0u);
  EXPECT_EQ(Max({"load"}, before), Strings{}) << "no reload after the close";
}

// --- Low-memory devices --------------------------------------------------------------------

class MaxLowMemory : public MaxAdapter {
 protected:
  MaxLowMemory() : MaxAdapter(1024) {}
};

TEST_F(MaxLowMemory, NeverStartsTheSdkLoadsNothingAndShowsNoRewardedAd) {
  ASSERT_FALSE(adds->HaveMemory());
  // Four seconds go past the 3 s at which the start would come; after that each way of asking for
  // a load is tried by hand.
  RunRealSeconds(4);
  adapter->LoadAds();
  adapter->LoadInterstitial();
  adapter->LoadRewardedAd();
  RunRealSeconds(1.5);
  EXPECT_EQ(Max(), Strings{}) << "no start, no key, no load";
  EXPECT_FALSE(ads.max->hasKey());
  EXPECT_EQ(Calls("AddsCalling.AppOpenState", "AppLovinAdsManager"), 1u)
      << "the loading pass still reopens the gate";

  adapter->ShowRewarded();
  EXPECT_EQ(Max(), Strings{}) << "a rewarded show does not even ask the SDK";
  adapter->ShowInterstitial();
  adapter->ShowAppOpenAd();
  // Max() is called with no ops and no start index, so these two readiness questions are all that
  // reached the SDK in the whole test.
  EXPECT_EQ(Max(), (Strings{"call ready interstitial", "call ready app-open"}))
      << "interstitial and app-open shows still ask the SDK, which has nothing";
}

// --- The facade's choices that involve MAX -------------------------------------------------

enum class Request { Interstitial, Rewarded, AppOpen };

struct FacadeCase {
  const char* name;
  bool region;
  bool lowMemory;
  // Decides which network is asked first outside the region, as russiaPrefKey does inside it. The
  // rows named for a pref key give the two different values, so reading the wrong one shows up.
  Adds::AdPrefKey prefKey;
  Adds::AdPrefKey russiaPrefKey;
  bool maxFills;   // MAX has its ads; otherwise every MAX load finds no fill
  bool ironReady;  // the ironSource adapter has an ad ready
  Request request;
  Strings calls;   // the facade's calls into the networks and the in-house unit, and MAX's shows
  int paidAtOnce;  // rewards paid by the request itself
  int paidInTheEnd;
};

void PrintTo(const FacadeCase& row, std::ostream* out) {
  *out << row.name;
}

class MaxInTheFacade : public MaxAdapter, public ::testing::WithParamInterface<FacadeCase> {
 protected:
  // GetParam() is needed before the second base exists, which works because it is static; 1024 and
  // 4096 MB lie on either side of the threshold.
  MaxInTheFacade() : MaxAdapter(GetParam().lowMemory ? 1024 : 4096) {}

  // From the trace after event `from`: the facade's calls into the adapters and the in-house
  // unit it falls back to (hiding left out), and the MAX SDK's shows ("max show interstitial").
  Strings Decisions(size_t from) const {
    Strings calls;
    for (size_t i = from; i < trace.events.size(); ++i) {
      const auto& event = trace.events[i];
      std::string kind = event.value("kind", "");
      std::string call = event.value("call", "");
      if (kind == "ad" && event.value("from", "") == "AddsCalling") {
        // rfind(prefix, 0) can match at position 0 only, which makes it a starts-with test.
        bool network = call.rfind("AppLovinAdsManager.", 0) == 0 ||
                       call.rfind("IronSourceAdsManager.", 0) == 0 ||
                       call.rfind("AdmobAdsManager.", 0) == 0;
        bool fallback =
            call.rfind("IH_AdsManager.", 0) == 0 && call.find(".ShowAd") != std::string::npos;
        if ((network && call.find("Hide") == std::string::npos) || fallback) calls.push_back(call);
      } else if (kind == "sdk" && event.value("net", "") == "max" &&
                 event.value("dir", "") == "call" && event.value("op", "") == "show") {
        // The adapter's call and the SDK's show are both listed, so a row tells a request that
        // only reached the adapter from one that put an ad on screen.
        calls.push_back("max show " + event.value("format", ""));
      }
    }
    return calls;
  }
};

TEST_P(MaxInTheFacade, AsksMaxInItsPlaceAndShowsThroughTheSdk) {
  const FacadeCase& row = GetParam();
  ASSERT_EQ(adds->HaveMemory(), !row.lowMemory);
  ReadyIronSource& ironSource = engine.CreateObject("IronSource").Add<ReadyIronSource>();
  ironSource.ready = row.ironReady;
  adds->PrefKey = row.prefKey;
  adds->RussiaPrefKey = row.russiaPrefKey;
  engine.prefs().SetInt(pref::kIsRussia, row.region ? 1 : 0);
  if (!row.maxFills)
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
      plans().PlanFill(format, {.outcome = FillOutcome::NoFill, .always = true});
  Started();

  int paid = 0;
  size_t before = trace.events.size();
  switch (row.request) {
    case Request::Interstitial:
      facade->ShowAds();
      break;
    case Request::Rewarded:
      facade->ShowRewardedAds([&paid] { ++paid; });
      break;
    case Request::AppOpen:
      facade->ShowAppOpenAd();
      break;
  }
  // Checked before another frame runs: the choice of network, the SDK show and any immediate
  // payment all happen inside the request.
  EXPECT_EQ(Decisions(before), row.calls);
  EXPECT_EQ(paid, row.paidAtOnce);
  // Gives a rewarded ad time to finish its countdown; a row that pays at once must still show one
  // payment afterwards, not two.
  RunRealSeconds(3);
  EXPECT_EQ(paid, row.paidInTheEnd);
}

using P = Adds::AdPrefKey;
const Strings kMaxInterstitial = {"AppLovinAdsManager.ShowInterstitial", "max show interstitial"};
const Strings kMaxRewarded = {"AppLovinAdsManager.ShowRewarded", "max show rewarded"};
// Both reloads come before the in-house ad, in this order, and AdMob's reload is absent where the
// outside rows have it.
const Strings kRegionalFallback = {"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds",
                                   "IH_AdsManager.InHouseAd.ShowAd"};

// In RegionRewardedWithNothingReadyPaysAtOnce neither network has an ad, so the facade reloads
// both, shows the in-house ad and pays within the call, giving 1 and 1.
// RegionRewardedFromMaxPaysWhenEarned shows through MAX and gives 0, then 1. On low memory only
// AdMob is told to reload outside the region, while inside it MAX is still told to load although
// its SDK has not been started.
INSTANTIATE_TEST_SUITE_P(
    Rows, MaxInTheFacade,
    ::testing::Values(
        FacadeCase{"OutsideMaxFirstByPrefKey", false, false, P::Max, P::IronSource, true, true,
                   Request::Interstitial, kMaxInterstitial, 0, 0},
        FacadeCase{"OutsideIronSourceFirstByPrefKey",
                   false,
                   false,
                   P::IronSource,
                   P::Max,
                   true,
                   true,
                   Request::Interstitial,
                   {"IronSourceAdsManager.ShowInterstitial"},
                   0,
                   0},
        FacadeCase{"OutsideMaxSecondWhenIronSourceHasNothing", false, false, P::IronSource,
                   P::IronSource, true, false, Request::Interstitial, kMaxInterstitial, 0, 0},
        FacadeCase{"OutsideNothingReadyReloadsEveryNetwork",
                   false,
                   false,
                   P::Max,
                   P::Max,
                   false,
                   false,
                   Request::Interstitial,
                   {"IronSourceAdsManager.LoadAds", "AppLovinAdsManager.LoadAds",
                    "AdmobAdsManager.LoadAds", "IH_AdsManager.InHouseAd.ShowAd"},
                   0,
                   0},
        FacadeCase{"RegionMaxFirstByRussiaPrefKey", true, false, P::IronSource, P::Max, true, true,
                   Request::Interstitial, kMaxInterstitial, 0, 0},
        FacadeCase{"RegionIronSourceFirstByRussiaPrefKey",
                   true,
                   false,
                   P::Max,
                   P::IronSource,
                   true,
                   true,
                   Request::Interstitial,
                   {"IronSourceAdsManager.ShowInterstitial"},
                   0,
                   0},
        FacadeCase{"RegionMaxSecondWhenIronSourceHasNothing", true, false, P::Max, P::IronSource,
                   true, false, Request::Interstitial, kMaxInterstitial, 0, 0},
        FacadeCase{"RegionNothingReadyLeavesAdmobOut", true, false, P::Max, P::Max, false, false,
                   Request::Interstitial, kRegionalFallback, 0, 0},
        FacadeCase{"RegionLowMemoryStillAsksMaxWhichNeverStarted", true, true, P::Max, P::Max, true,
                   false, Request::Interstitial, kRegionalFallback, 0, 0},
        FacadeCase{"OutsideLowMemoryNeverAsksMax",
                   false,
                   true,
                   P::Max,
                   P::Max,
                   true,
                   false,
                   Request::Interstitial,
                   {"AdmobAdsManager.LoadAds", "IH_AdsManager.InHouseAd.ShowAd"},
                   0,
                   0},
        FacadeCase{"RegionRewardedFromMaxPaysWhenEarned", true, false, P::IronSource, P::Max, true,
                   true, Request::Rewarded, kMaxRewarded, 0, 1},
        FacadeCase{"OutsideRewardedFromMaxSecond", false, false, P::IronSource, P::IronSource, true,
                   false, Request::Rewarded, kMaxRewarded, 0, 1},
        FacadeCase{"RegionRewardedWithNothingReadyPaysAtOnce", true, false, P::Max, P::Max, false,
                   false, Request::Rewarded, kRegionalFallback, 1, 1},
        FacadeCase{"RegionLowMemoryRewardedPaysAtOnce", true, true, P::Max, P::Max, true, false,
                   Request::Rewarded, kRegionalFallback, 1, 1},
        FacadeCase{"RegionAppOpenFromMax",
                   true,
                   false,
                   P::IronSource,
                   P::IronSource,
                   true,
                   false,
                   Request::AppOpen,
                   {"AppLovinAdsManager.ShowAppOpenAd", "max show app-open"},
                   0,
                   0},
        FacadeCase{"OutsideAppOpenFromMaxWhenAdmobHasNone",
                   false,
                   false,
                   P::IronSource,
                   P::IronSource,
                   true,
                   false,
                   Request::AppOpen,
                   {"AppLovinAdsManager.ShowAppOpenAd", "max show app-open"},
                   0,
                   0},
        FacadeCase{"RegionAppOpenWithNothingReadyReloadsMax",
                   true,
                   false,
                   P::Max,
                   P::Max,
                   false,
                   false,
                   Request::AppOpen,
                   {"AppLovinAdsManager.LoadAds", "IH_AdsManager.Big.ShowAd"},
                   0,
                   0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace mt
