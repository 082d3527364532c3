// The shared core of the ad SDK stand-ins (AdMob, AppLovin MAX, ironSource): planned outcomes,
// timing on the engine's clock, delivery on the main thread and the `sdk` trace.
//
// No ad SDK exists on a development machine, so each network has a sandbox here (admob_sdk.h,
// max_sdk.h, ironsource_sdk.h) behind a small interface of its own, a backend of the engine.
// Each sandbox keeps one AdNetworkSandbox, which tests and scripts plan:
//
//   AdNetworkSandbox& admob = sandboxes.Plans(AdNetwork::AdMob);
//   admob.PlanFill(AdFormat::Interstitial, {.outcome = FillOutcome::Error, .message = "Timeout"});
//   admob.SetLatency(1.5);
//   admob.PlanShow(AdFormat::Rewarded, {.closeSeconds = 0.5});  // closed before its reward
//
// Without a plan: every initialisation succeeds and every load fills after 0.2 real seconds
// (the latency); a shown full-screen ad opens, records its impression and waits to be closed,
// by the player (the overlay's close button, the script's ad-close) or by itself after the
// settings' closeSeconds (1 real second in headless runs, never in the window); a rewarded ad
// earns its reward when its countdown (rewardSeconds, 1 s) ends, before it closes (or after,
// below). An ad closed before its countdown ends earns nothing. A show while another
// full-screen ad is on screen, of any network, fails with kAnotherAdShown.
//
// Time is the engine's real clock (engine.time().realTime), read when a call is made: virtual
// in headless runs, so a run is repeatable; nothing sleeps. An outcome is due once the frame's
// real time has reached the call's time plus its delay. In the network phase of the first frame
// at or after that time the sandbox posts it to the engine's main-thread queue (Engine::Post),
// whose drain, later in the same frame, delivers it on the main thread: never inside the call
// that asked for it. Outcomes due in the same frame come in the order they were asked for.
//
// With answerThread set, the sandbox posts from a thread of its own, as an SDK with threads of
// its own does; the main thread hands it what is due and waits until it has posted, so the
// outcomes still come in the same frames and a run still repeats. Tests use it to show that
// such answers reach the game only on the main thread.
//
// As strict as the SDKs' contracts where an adapter could get them wrong:
// - the reward may come after the close: a show planned (or settings made) with
//   rewardAfterClose reports its reward that many real seconds after its close, and only if the
//   countdown had ended by then;
// - a loaded full-screen ad expires (SetExpiry; an hour by default, AdMob's app-open ad four
//   hours): it still reads ready, but its show fails with kAdExpired and uses it up, so that only
//   a new load brings one back;
// - a loaded banner refreshes itself every SetBannerRefresh seconds (60 by default), its outcome
//   taken from the format's fill plans like a load's: a success reports loaded again, a failure
//   reports load-failed and leaves the banner that was on screen where it is;
// - the networks' options change what their sandbox does (AdMob's main-thread delivery: without
//   it the events come straight from the network phase instead of the main-thread queue;
//   ironSource's pause-game: the time scale is 0 while its full-screen ad is up).
// Unlike a real SDK: no network, no ad content, no mediation.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/due_calls.h"

namespace mt {

class Engine;
class AdScreen;

enum class AdNetwork { AdMob, Max, IronSource };
// Full-screen formats, then the formats shown in a box on the game's screen.
enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen, Banner, Native };

// "admob", "max", "ironsource"; "interstitial", "rewarded", "rewarded-interstitial", "app-open",
// "banner", "native": the words of the script steps and the trace.
const char* NetworkName(AdNetwork network);
const char* FormatName(AdFormat format);
// The network's name as people write it ("AdMob", "AppLovin MAX", "ironSource").
const char* NetworkTitle(AdNetwork network);
std::optional<AdNetwork> ParseNetwork(std::string_view word);
std::optional<AdFormat> ParseFormat(std::string_view word);
bool IsFullScreen(AdFormat format);
bool IsRewarded(AdFormat format);  // rewarded and rewarded interstitial

// The failure message of a show while another full-screen ad is on screen.
inline constexpr const char* kAnotherAdShown = "Another full-screen ad is already showing.";

enum class InitOutcome { Ok, Fail, Hold };  // hold: the initialisation never completes
enum class FillOutcome { Fill, NoFill, Error };

// The outcome of the next loads of one format.
struct FillPlan {
  FillOutcome outcome = FillOutcome::Fill;
  std::string message = {};  // Error: the error's message
  int times = 1;             // this many loads in a row (at least 1)
  bool always = false;       // every load from then on, until the next plan for the format
};

// What an ad earns its viewer.
struct AdReward {
  std::string label = "coins";
  double amount = 1;
};

// The value an impression paid, as a network reports it: a currency code and an amount in
// millionths of the currency's unit.
struct AdPaid {
  std::string currency = "USD";
  int64_t micros = 1200;
};

// The outcome of the next show of one format.
struct ShowPlan {
  bool fails = false;
  std::string message = {};                 // fails: the failure's message
  bool click = false;                       // the player taps the ad once it is open
  std::optional<double> reward = {};        // the amount earned; none: the settings' reward
  std::optional<double> closeSeconds = {};  // closes by itself this long after opening
  bool closeHold = false;                   // never closes by itself (ad-close, the close button)
  std::optional<AdPaid> paid = {};          // none: the settings' paid value
  // The earned reward comes this many real seconds after the close instead of before it; none:
  // the settings' order.
  std::optional<double> rewardAfterClose = {};
};

// A loaded full-screen ad's life unless the network or the format is given another.
inline constexpr double kDefaultExpirySeconds = 3600;
// What a show of an expired ad fails with.
inline constexpr const char* kAdExpired = "The ad has expired.";
// The period of a loaded banner's refresh unless the network is given another.
inline constexpr double kDefaultBannerRefreshSeconds = 60;

struct AdSandboxSettings {
  double latency = 0.2;                    // real seconds from a call to its outcome
  std::optional<double> closeSeconds = 1;  // none: a full-screen ad waits for the player
  double rewardSeconds = 1;                // a rewarded ad's countdown to its reward
  AdReward reward = {};
  AdPaid paid = {};
  bool answerThread = false;  // post the outcomes from a thread of the sandbox's own
  // Every earned reward comes this many real seconds after its close; none: before the close.
  std::optional<double> rewardAfterClose = {};
};

class AdNetworkSandbox {
 public:
  explicit AdNetworkSandbox(AdNetwork network, AdSandboxSettings settings = {});
  ~AdNetworkSandbox();
  AdNetworkSandbox(const AdNetworkSandbox&) = delete;
  AdNetworkSandbox& operator=(const AdNetworkSandbox&) = delete;

  // --- Plans: tests and script steps --------------------------------------------------------
  // The outcomes of the next initialisations, in order; each is used once.
  void PlanInit(InitOutcome outcome);
  // Appended to the format's outcomes; a plan after an `always` plan replaces it.
  void PlanFill(AdFormat format, FillPlan plan);
  // From now on (loads and initialisations already asked for keep their time). Negative: 0.
  void SetLatency(double seconds);
  // The outcomes of the format's next shows, in order; each is used once.
  void PlanShow(AdFormat format, ShowPlan plan);
  // Loaded ads of a full-screen format expire this many real seconds after their load (for the
  // ads loaded from now on and those already loaded). Negative: 0.
  void SetExpiry(AdFormat format, double seconds);
  double expiry(AdFormat format) const;
  bool Expired(AdFormat format, double loadedAt) const;
  // Loaded banners refresh this often, from their next refresh on; 0: never.
  void SetBannerRefresh(double seconds);
  double bannerRefresh() const { return bannerRefresh_; }
  // Delivery straight from the network phase (true) or through the main-thread queue.
  void SetDeliverInNetworkPhase(bool direct) { direct_ = direct; }
  bool deliversInNetworkPhase() const { return direct_; }
  // What each impression pays that no show plan names: `values` is asked at every impression
  // (a full-screen ad opened, a banner or native ad loaded, each refresh too) with its format and
  // whether the network's signals allowed a personalised ad; without it, the settings' paid value.
  using ImpressionValues = std::function<AdPaid(AdFormat format, bool personalised)>;
  void SetImpressionValues(ImpressionValues values);

  AdNetwork network() const { return network_; }
  const AdSandboxSettings& settings() const { return settings_; }
  double latency() const { return settings_.latency; }

  // --- For the network's sandbox ------------------------------------------------------------
  // Between the backend's Attach and Detach the sandbox serves that engine; outside it calls
  // are traced and answered with nothing (a warning in the log).
  void Attach(Engine& engine);
  void Detach(Engine& engine);
  Engine* engine() const { return engine_; }
  // The shared screen; nullptr when detached, and at shutdown once the services have ended.
  AdScreen* screen() const;
  // The engine's real time of the current frame; 0 when detached.
  double now() const;
  // The thread the outcomes are posted from with answerThread; none otherwise.
  std::thread::id answerThreadId() const;

  InitOutcome TakeInit();
  struct Fill {
    FillOutcome outcome = FillOutcome::Fill;
    std::string message = {};
  };
  Fill TakeFill(AdFormat format);
  ShowPlan TakeShow(AdFormat format);
  // The value of one impression of the format: `planned` when a plan named it, else as
  // SetImpressionValues says.
  AdPaid ImpressionValue(AdFormat format, const std::optional<AdPaid>& planned = std::nullopt);

  // Runs `event` on the main thread, through the main-thread queue of the first frame at least
  // `seconds` of real time after now (straight from that frame's network phase with
  // SetDeliverInNetworkPhase). False (and nothing runs) when the sandbox is detached;
  // once it is detached, nothing it asked for runs.
  bool After(double seconds, std::function<void()> event);

  // The `sdk` trace: {"net", "dir", "op", "format", "unit", ...fields}. An empty unit, or a
  // format of none, is left out.
  void TraceCall(std::string_view op, std::optional<AdFormat> format, std::string_view unit,
                 nlohmann::json fields = nlohmann::json::object()) const;
  void TraceEvent(std::string_view op, std::optional<AdFormat> format, std::string_view unit,
                  nlohmann::json fields = nlohmann::json::object()) const;

  // --- Consent and age signals, for the networks whose SDK takes them -----------------------
  // The player's consent to personalised ads, their wish that their data is not sold, and that
  // they are to be treated as a child. Each call is traced (op "has-consent", "do-not-sell",
  // "age-restricted" with its `value`) and holds for every later load, whose call is traced
  // with `personalised`. A load is personalised only when consent was given and neither of the
  // others was said; as the SDKs do for a player in the European Economic Area, consent never
  // given counts as refused. The signals last until the sandbox is detached.
  void SetHasConsent(bool value);
  void SetDoNotSell(bool value);
  void SetAgeRestricted(bool value);
  bool Personalised() const;

  // --- Full-screen ads, the same for every network ------------------------------------------
  // What the network's sandbox reports for one show, each on the main thread; any may be empty.
  struct ShowEvents {
    std::function<void(const AdPaid& paid)> opened = {};  // on screen, impression recorded
    std::function<void()> clicked = {};
    std::function<void(const AdReward& reward)> rewarded = {};
    std::function<void()> closed = {};
    std::function<void(const std::string& message)> failed = {};
  };
  // Shows an ad of the format loaded at `loadedAt`: fails with kAnotherAdShown while a
  // full-screen ad is on screen, with kAdExpired when it has expired, with the plan's message
  // when the plan says so; otherwise opens it on the shared screen.
  void ShowFullScreen(AdFormat format, std::string unit, double loadedAt, ShowEvents events);

 private:
  struct Due {
    double at;
    uint64_t sequence;
    std::function<void()> event = {};
  };
  struct Showing;
  class AnswerThread;
  void Deliver();
  void Trace(std::string_view dir, std::string_view op, std::optional<AdFormat> format,
             std::string_view unit, nlohmann::json fields) const;
  void Close(uint64_t show);

  AdNetwork network_;
  AdSandboxSettings settings_;
  std::optional<bool> hasConsent_, doNotSell_, ageRestricted_;
  std::deque<InitOutcome> inits_;
  std::map<AdFormat, std::deque<FillPlan>> fills_;
  std::map<AdFormat, std::deque<ShowPlan>> shows_;
  std::map<AdFormat, double> expiry_;
  double bannerRefresh_ = kDefaultBannerRefreshSeconds;
  bool direct_ = false;
  ImpressionValues values_;
  Engine* engine_ = nullptr;
  int hook_ = 0;
  DueCalls due_;  // what is asked for runs at the next delivery at the earliest
  std::vector<std::function<void()>> ready_;  // due this frame, to be posted
  uint64_t attachment_ = 0;  // counts attachments; a post of an earlier one is dropped
  std::unique_ptr<AnswerThread> answers_;
  std::map<uint64_t, std::shared_ptr<Showing>> showing_;  // by the screen's id of the show
};

// Density-independent points (the unit ad sizes come in) and screen pixels: 160 points an inch.
float PixelsFromDp(float dp, float dpi);
float DpFromPixels(float pixels, float dpi);

}  // namespace mt
