/*
 * Answers the game's ironSource calls with outcomes taken from core_, which also supplies tracing,
 * delays, the ad screen and full-screen display. Start, Load and RequestBanner each take an
 * outcome, wait for the latency through core_.After and then report to the listeners through Tell.
 * Interstitial and rewarded ads move in states_ from Empty to Loading to Ready, and Show puts them
 * back to Empty. Banners have no such state: a request number, bannerLoad_, tells late answers and
 * refreshes whether they still matter. A load or banner request made before the start has
 * succeeded ends in an error.
 */
#include "platform/ads/ironsource_sdk.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

constexpr const char* kNoFillMessage = "No ads to show";
constexpr const char* kNotStartedMessage = "The SDK has not been started";
constexpr const char* kNothingLoaded = "No ad is loaded";

// Goes through JSON to get the short decimal form: 0.02 becomes 0.02, where std::to_string would
// give 0.020000.
std::string Number(double value) {
  return nlohmann::json(value).dump();
}

}  // namespace

const char* IronSourceBannerSizeName(IronSourceBannerSize size) {
  switch (size) {
    case IronSourceBannerSize::Banner:
      return "BANNER";
    case IronSourceBannerSize::Large:
      return "LARGE";
    case IronSourceBannerSize::Smart:
      return "SMART";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string IronSourceError::ToString() const {
  return "code: " + std::to_string(code) + ", description: " + message;
}

std::string IronSourceAdInfo::ToString() const {
  return "adUnit: " + adUnit + ", network: " + network + ", revenue: " + Number(revenue);
}

std::string IronSourcePlacement::ToString() const {
  return "placement: " + name + ", reward: " + std::to_string(rewardAmount) + " " + rewardName;
}

IronSourceSandbox::IronSourceSandbox(AdSandboxSettings settings)
    : core_(AdNetwork::IronSource, std::move(settings)) {}

void IronSourceSandbox::Attach(Engine& engine) {
  core_.Attach(engine);
}

// The banner is removed first, while core_ is still attached. Clearing states_ makes a load answer
// that arrives later find no entry and stop. Listeners, the app key and the pause option survive
// for a later Attach.
void IronSourceSandbox::Detach(Engine& engine) {
  if (AdScreen* screen = core_.screen()) screen->RemoveBanner(bannerOnScreen_);
  bannerOnScreen_ = bannerLoad_ = 0;
  states_.clear();
  loadedAt_.clear();
  scaleBeforeAd_.reset();
  started_ = false;
  core_.Detach(engine);
}

// The event's argument is itself a function that takes a listener. Each stored handler wraps one
// listener and applies that function to it, so a single event serves every kind of callback.
int IronSourceSandbox::AddListener(IronSourceListener listener) {
  core_.TraceCall("listen", std::nullopt, {});
  return int(listeners_.Add(
      [listener = std::move(listener)](
          const std::function<void(const IronSourceListener&)>& event) { event(listener); }));
}

void IronSourceSandbox::RemoveListener(int id) {
  // Zero and negative ids are dropped before the cast to a token.
  if (id > 0) listeners_.Remove(EventToken(id));
}

// Callers pass lambdas that capture their locals by reference, so the listeners must be called
// before this returns; queueing the event would leave those references dangling. A listener may
// fill in only some callbacks, so each lambda tests the one it needs.
void IronSourceSandbox::Tell(const std::function<void(const IronSourceListener&)>& event) {
  listeners_.Raise(event);
}

// Fills in only the ad unit; the other fields keep the defaults of the struct. Formats other than
// rewarded and banner are reported as interstitial.
IronSourceAdInfo IronSourceSandbox::Info(AdFormat format) {
  IronSourceAdInfo info;
  info.adUnit = format == AdFormat::Rewarded ? "rewarded_video"
                : format == AdFormat::Banner ? "banner"
                                             : "interstitial";
  return info;
}

// Consulted when an ad opens. Switching it off while an ad is up does not stop the time scale from
// being restored on closing, since ResumeGame goes by the saved scale alone.
void IronSourceSandbox::SetPauseGameWhileShown(bool pause) {
  pauseGame_ = pause;
  core_.TraceCall("pause-option", std::nullopt, {}, {{"pause", pause}});
}

// Success is recorded only after the latency, in the delayed answer, so started_ is still false
// right after this returns on a first start.
void IronSourceSandbox::Start(const std::string& appKey) {
  appKey_ = appKey;
  // The key itself stays here: only whether there is one, and its length.
  core_.TraceCall("init", std::nullopt, {},
                  {{"key", appKey.empty() ? "empty" : "set"}, {"length", appKey.size()}});
  InitOutcome outcome = core_.TakeInit();
  std::string why = "The start failed";
  // An empty key overrides the outcome taken above, even Hold, because the test for Hold comes
  // later. Such a start therefore does report a failure.
  if (appKey.empty()) {
    Log::Warning("ironSource sandbox: started without an app key; the start fails");
    outcome = InitOutcome::Fail;
    why = "No app key";
  }
  // A held start gives no answer: neither callback is called and started_ stays as it was.
  if (outcome == InitOutcome::Hold) return;
  core_.After(core_.latency(), [this, outcome, why] {
    if (outcome == InitOutcome::Ok) {
      started_ = true;
      core_.TraceEvent("init", std::nullopt, {}, {{"status", "ok"}});
      Tell([](const IronSourceListener& l) {
        if (l.initialised) l.initialised();
      });
      return;
    }
    IronSourceError error{kIronSourceNotStarted, why};
    core_.TraceEvent("init", std::nullopt, {}, {{"status", "fail"}, {"message", why}});
    Tell([&](const IronSourceListener& l) {
      if (l.initFailed) l.initFailed(error);
    });
  });
}

// The result goes to the log alone, with no listener told, and the key appears only as set or
// missing.
void IronSourceSandbox::CheckIntegration() {
  core_.TraceCall("check-integration", std::nullopt, {});
  Log::Info(std::string("ironSource sandbox: integration check: SDK ") +
            (started_ ? "started" : "not started") + ", app key " +
            (appKey_.empty() ? "missing" : "set") + ", no mediated networks to check");
}

std::string IronSourceSandbox::PluginVersion() const {
  core_.TraceCall("version", std::nullopt, {});
  return "sandbox-1.0";
}

// Looks the format up without creating an entry. The age of the ad is not considered: Show hands
// the load time to core_.ShowFullScreen, so a true answer here does not rule out a failed show.
bool IronSourceSandbox::IsReady(AdFormat format) const {
  auto found = states_.find(format);
  bool ready = found != states_.end() && found->second == State::Ready;
  core_.TraceCall("ready", format, {}, {{"ready", ready}});
  return ready;
}

void IronSourceSandbox::Load(AdFormat format) {
  core_.TraceCall("load", format, {}, {{"personalised", core_.Personalised()}});
  if (!core_.engine()) return;
  if (format != AdFormat::Interstitial && format != AdFormat::Rewarded) {
    Log::Warning(std::string("ironSource sandbox: the ") + FormatName(format) +
                 " format has no load; nothing happens");
    return;
  }
  // The first load of a format creates its entry, and a new entry is zero-initialised. Empty must
  // therefore remain the zero value of State, or that first load would be ignored.
  State& state = states_[format];
  // A repeated load is traced but listeners hear nothing of it. It returns before TakeFill, so it
  // uses up no outcome meant for a real load.
  if (state != State::Empty) {
    core_.TraceEvent("ignored", format, {},
                     {{"why", state == State::Loading ? "loading" : "loaded"}});
    return;
  }
  state = State::Loading;
  AdNetworkSandbox::Fill fill = core_.TakeFill(format);
  int code = fill.outcome == FillOutcome::NoFill ? kIronSourceNoFill : kIronSourceLoadError;
  // Judged at the time of the call, not of the answer. With a latency of 0.5 s, a start at 0 s and
  // a load at 0.3 s, the load fails at 0.8 s although the start succeeded at 0.5 s. The outcome
  // taken above is spent all the same.
  if (!started_) {
    fill = {FillOutcome::Error, kNotStartedMessage};
    code = kIronSourceNotStarted;
  }
  core_.After(core_.latency(), [this, format, fill, code] {
    // Looked up again rather than through the reference above, which would dangle once Detach has
    // cleared the map.
    auto found = states_.find(format);
    if (found == states_.end() || found->second != State::Loading) return;
    IronSourceAdInfo info = Info(format);
    if (fill.outcome == FillOutcome::Fill) {
      // Set before the listeners are told, so one that calls IsReady or Show from its callback
      // finds the ad ready.
      found->second = State::Ready;
      loadedAt_[format] = core_.now();
      core_.TraceEvent("loaded", format, {});
      Tell([&](const IronSourceListener& l) {
        if (format == AdFormat::Rewarded && l.rewardedAvailable) l.rewardedAvailable(info);
        if (format == AdFormat::Interstitial && l.interstitialReady) l.interstitialReady(info);
      });
      return;
    }
    // Also set before telling, so a listener may call Load again straight from the failure
    // callback without being ignored.
    found->second = State::Empty;
    IronSourceError error{code,
                          fill.outcome == FillOutcome::NoFill ? kNoFillMessage : fill.message};
    core_.TraceEvent("load-failed", format, {}, {{"code", error.code}, {"message", error.message}});
    // The rewarded callback carries no error; for that format the code and message appear only in
    // the trace.
    Tell([&](const IronSourceListener& l) {
      if (format == AdFormat::Rewarded && l.rewardedUnavailable) l.rewardedUnavailable();
      if (format == AdFormat::Interstitial && l.interstitialLoadFailed)
        l.interstitialLoadFailed(error);
    });
  });
}

void IronSourceSandbox::Show(AdFormat format) {
  core_.TraceCall("show", format, {});
  if (!core_.engine()) return;
  bool rewardedVideo = format == AdFormat::Rewarded;
  IronSourceAdInfo info = Info(format);
  // Counted for failed shows too. The lambdas below copy info, so all callbacks of one show carry
  // the same number.
  info.show = ++shows_;
  // Serves both the case of no loaded ad and a failure reported by core_. It captures by value
  // because it runs after Show has returned.
  auto failed = [this, format, rewardedVideo, info](const std::string& message) {
    IronSourceError error{kIronSourceShowFailed, message};
    core_.TraceEvent("show-failed", format, {}, {{"code", error.code}, {"message", error.message}});
    Tell([&](const IronSourceListener& l) {
      if (rewardedVideo && l.rewardedShowFailed) l.rewardedShowFailed(error, info);
      if (!rewardedVideo && l.interstitialShowFailed) l.interstitialShowFailed(error, info);
    });
  };
  auto found = states_.find(format);
  if (found == states_.end() || found->second != State::Ready) {
    // Takes the same delayed route as the other answers, with zero delay, instead of telling the
    // listeners directly from inside Show.
    core_.After(0, [failed] { failed(kNothingLoaded); });
    return;
  }
  found->second = State::Empty;  // a loaded ad is shown once
  // Read before the entry is erased. As the state is already Empty, the next ad can be loaded
  // while this one is on screen, and a show that fails has used up its ad as well.
  double loadedAt = loadedAt_[format];
  loadedAt_.erase(format);
  AdNetworkSandbox::ShowEvents events;
  events.failed = failed;
  events.opened = [this, format, rewardedVideo, info](const AdPaid& paid) {
    // The game is paused before any listener runs, so with the pause option on they already see a
    // time scale of 0.
    PauseGame();
    core_.TraceEvent("opened", format, {});
    Tell([&](const IronSourceListener& l) {
      if (rewardedVideo && l.rewardedOpened) l.rewardedOpened(info);
      if (!rewardedVideo && l.interstitialOpened) l.interstitialOpened(info);
    });
    // An interstitial reports twice, opened and then show succeeded; a rewarded ad reports only
    // opened. The impression comes last for both.
    if (!rewardedVideo) {
      core_.TraceEvent("shown", format, {});
      Tell([&](const IronSourceListener& l) {
        if (l.interstitialShowSucceeded) l.interstitialShowSucceeded(info);
      });
    }
    Impression(format, info, paid);
  };
  events.clicked = [this, format, rewardedVideo, info] {
    core_.TraceEvent("click", format, {});
    IronSourcePlacement placement;
    Tell([&](const IronSourceListener& l) {
      if (rewardedVideo && l.rewardedClicked) l.rewardedClicked(placement, info);
      if (!rewardedVideo && l.interstitialClicked) l.interstitialClicked(info);
    });
  };
  events.rewarded = [this, format, info](const AdReward& reward) {
    // The reward is rounded to a whole number, halves away from zero: 2.4 gives 2 and 2.5 gives 3.
    IronSourcePlacement placement{"Default", reward.label, int(std::lround(reward.amount))};
    core_.TraceEvent("reward", format, {},
                     {{"amount", placement.rewardAmount},
                      {"label", placement.rewardName},
                      {"placement", placement.name}});
    Tell([&](const IronSourceListener& l) {
      if (l.rewarded) l.rewarded(placement, info);
    });
  };
  events.closed = [this, format, rewardedVideo, info] {
    // Resumes before telling the listeners, so one that sets the scale to 0 to hold the game keeps
    // it. In the other order ResumeGame would take that 0 for its own and undo it.
    ResumeGame();
    core_.TraceEvent("closed", format, {});
    Tell([&](const IronSourceListener& l) {
      if (rewardedVideo && l.rewardedClosed) l.rewardedClosed(info);
      if (!rewardedVideo && l.interstitialClosed) l.interstitialClosed(info);
    });
  };
  core_.ShowFullScreen(format, {}, loadedAt, std::move(events));
}

void IronSourceSandbox::PauseGame() {
  Engine* engine = core_.engine();
  // A scale already saved means the game is already paused by an ad. Saving again would store 0
  // over, say, 1.5, and the game would then stay frozen after closing.
  if (!pauseGame_ || !engine || scaleBeforeAd_) return;
  scaleBeforeAd_ = engine->time().timeScale;
  engine->SetTimeScale(0);
  Trace::Emit("timescale", {{"value", 0.0}, {"from", "ironSource sandbox"}});
}

void IronSourceSandbox::ResumeGame() {
  Engine* engine = core_.engine();
  // Emptied even when the next line returns early, otherwise the following ad could not pause.
  // With 1.5 saved and the scale still 0, the game goes back to 1.5; if it was set to 0.5
  // meanwhile, 0.5 stays.
  std::optional<double> before = std::exchange(scaleBeforeAd_, std::nullopt);
  // A time scale set while the ad was up (the kit's own) is the one that stays.
  if (!before || !engine || engine->time().timeScale != 0) return;
  engine->SetTimeScale(*before);
  Trace::Emit("timescale", {{"value", *before}, {"from", "ironSource sandbox"}});
}

void IronSourceSandbox::Impression(AdFormat format, const IronSourceAdInfo& info,
                                   const AdPaid& paid) {
  // Micros are millionths of the currency unit: 12500 becomes 0.0125. The trace carries the
  // original count as well, free of rounding.
  double revenue = double(paid.micros) / 1e6;
  nlohmann::json data = {{"adUnit", info.adUnit},
                         {"adNetwork", info.network},
                         {"revenue", revenue},
                         {"currency", paid.currency}};
  IronSourceImpression impression{"ImpressionData(adUnit: " + info.adUnit +
                                      ", network: " + info.network +
                                      ", revenue: " + Number(revenue) + " " + paid.currency + ")",
                                  data.dump()};
  core_.TraceEvent("impression", format, {},
                   {{"revenue", revenue}, {"currency", paid.currency}, {"micros", paid.micros}});
  Tell([&](const IronSourceListener& l) {
    if (l.impression) l.impression(impression);
  });
}

// The smart size spans the screen, with its width cut to whole dp, and is 90 high from 728 dp on,
// else 50. A screen 1080 pixels wide at 480 dpi is 360 dp, so it gets 360 by 50. Without an engine
// there is no screen to measure and the standard size is used.
AdSizeDp IronSourceSandbox::BannerDp(IronSourceBannerSize size) const {
  switch (size) {
    case IronSourceBannerSize::Banner:
      return {320, 50};
    case IronSourceBannerSize::Large:
      return {320, 90};
    case IronSourceBannerSize::Smart:
      break;
  }
  Engine* engine = core_.engine();
  if (!engine) return {320, 50};
  int width = int(DpFromPixels(float(engine->device().screenWidth), engine->device().dpi));
  return {width, width >= 728 ? 90 : 50};
}

void IronSourceSandbox::RequestBanner(IronSourceBannerSize size) {
  AdSizeDp dp = BannerDp(size);
  core_.TraceCall("banner-request", AdFormat::Banner, {},
                  {{"size", IronSourceBannerSizeName(size)},
                   {"dp", nlohmann::json::array({dp.width, dp.height})},
                   {"position", "top"},
                   {"personalised", core_.Personalised()}});
  if (!core_.engine()) return;
  // The old banner goes at the call, not when its successor arrives, so a request that fails
  // leaves no banner. The zero below lets BannerOutcome add a new one.
  if (AdScreen* screen = core_.screen()) screen->RemoveBanner(bannerOnScreen_);
  bannerOnScreen_ = 0;
  AdNetworkSandbox::Fill fill = core_.TakeFill(AdFormat::Banner);
  int code = fill.outcome == FillOutcome::NoFill ? kIronSourceNoFill : kIronSourceLoadError;
  if (!started_) {
    fill = {FillOutcome::Error, kNotStartedMessage};
    code = kIronSourceNotStarted;
  }
  // Each request gets its own number. If request 2 is made while 1 is loading, the answer to 1
  // finds 2 here and is dropped, so only the latest request can put up a banner.
  uint64_t load = ++bannerLoad_;
  core_.After(core_.latency(), [this, load, fill, code, dp] {
    if (load != bannerLoad_) return;  // removed or requested again meanwhile
    BannerOutcome(load, fill, code, dp, false);
  });
}

// Handles the first answer and each refresh alike; the refresh flag only adds a field to the
// trace. A refresh passes on the load number of its request, which ties the whole chain to that
// request.
void IronSourceSandbox::BannerOutcome(uint64_t load, const AdNetworkSandbox::Fill& fill, int code,
                                      AdSizeDp dp, bool refresh) {
  IronSourceAdInfo info = Info(AdFormat::Banner);
  nlohmann::json fields = nlohmann::json::object();
  if (refresh) fields["refresh"] = true;
  // A refresh finds the banner already on screen and keeps it instead of adding a second one.
  // Without a screen the id stays 0: the load is still reported, but no refresh follows.
  if (fill.outcome == FillOutcome::Fill && !bannerOnScreen_)
    if (AdScreen* screen = core_.screen())
      bannerOnScreen_ = screen->AddBanner(
          {AdNetwork::IronSource, AdFormat::Banner, {}, dp, BannerPlace::TopCentre, [this] {
             BannerTapped();
           }});
  // A loaded banner refreshes itself on the network's period, whatever each refresh brings; a
  // failed refresh leaves the banner on screen.
  if (bannerOnScreen_ && core_.bannerRefresh() > 0)
    core_.After(core_.bannerRefresh(), [this, load, dp] {
      if (load != bannerLoad_ || !bannerOnScreen_) return;  // removed or requested again
      AdNetworkSandbox::Fill next = core_.TakeFill(AdFormat::Banner);
      // No test of started_ is needed here, since the chain begins only with a banner that a
      // started SDK put up.
      BannerOutcome(load, next,
                    next.outcome == FillOutcome::NoFill ? kIronSourceNoFill : kIronSourceLoadError,
                    dp, true);
    });
  if (fill.outcome == FillOutcome::Fill) {
    core_.TraceEvent("loaded", AdFormat::Banner, {}, fields);
    Tell([&](const IronSourceListener& l) {
      if (l.bannerLoaded) l.bannerLoaded(info);
    });
    // Each successful refresh counts as a new impression with a value of its own.
    Impression(AdFormat::Banner, info, core_.ImpressionValue(AdFormat::Banner));
    return;
  }
  IronSourceError error{code, fill.outcome == FillOutcome::NoFill ? kNoFillMessage : fill.message};
  fields["code"] = error.code;
  fields["message"] = error.message;
  core_.TraceEvent("load-failed", AdFormat::Banner, {}, fields);
  Tell([&](const IronSourceListener& l) {
    if (l.bannerLoadFailed) l.bannerLoadFailed(error);
  });
}

// The tap plays through at once: clicked, presented and dismissed follow in one delayed call. The
// game is not paused for it, unlike for a full-screen ad.
void IronSourceSandbox::BannerTapped() {
  core_.After(0, [this] {
    IronSourceAdInfo info = Info(AdFormat::Banner);
    core_.TraceEvent("click", AdFormat::Banner, {});
    Tell([&](const IronSourceListener& l) {
      if (l.bannerClicked) l.bannerClicked(info);
    });
    core_.TraceEvent("opened", AdFormat::Banner, {});
    Tell([&](const IronSourceListener& l) {
      if (l.bannerScreenPresented) l.bannerScreenPresented(info);
    });
    core_.TraceEvent("closed", AdFormat::Banner, {});
    Tell([&](const IronSourceListener& l) {
      if (l.bannerScreenDismissed) l.bannerScreenDismissed(info);
    });
  });
}

// Raising the request number also ends the refresh chain, because the next refresh no longer
// matches. It is harmless to call with no banner up, as the number merely moves on.
void IronSourceSandbox::RemoveBanner() {
  core_.TraceCall("banner-remove", AdFormat::Banner, {});
  if (AdScreen* screen = core_.screen()) screen->RemoveBanner(bannerOnScreen_);
  bannerOnScreen_ = 0;
  ++bannerLoad_;  // a request still loading is dropped
}

void IronSourceSandbox::SetAppPaused(bool paused) {
  appPaused_ = paused;
  core_.TraceCall("app-pause", std::nullopt, {}, {{"paused", paused}});
}

}  // namespace mt
