/*
 * Plays the part of the AdMob SDK: calls are traced, a planned outcome is taken from the shared
 * network core, and the answer comes back through callbacks that the core schedules. Banner views
 * and full-screen ads sit in two maps keyed by handle id, and one counter supplies both kinds of
 * id as well as the banners' load numbers. Scheduled callbacks hold ids rather than pointers and
 * look the entry up again when they run, because a listener may have destroyed it. A full-screen
 * ad gets its entry only when its load fills, and one Show uses it up.
 */
#include "platform/ads/admob_sdk.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace mt {
namespace {

// Told to banner listeners only; a full-screen load without a fill reports neither an error nor a
// message.
constexpr const char* kNoFill = "No fill.";
constexpr const char* kAlreadyShown = "The ad has already been shown.";
constexpr const char* kNotFullScreen = "The format is not a full-screen format.";

void Unknown(const char* op, uint64_t id) {
  Log::Warning(std::string("AdMob sandbox: ") + op + " on no ad (handle " + std::to_string(id) +
               " is destroyed or was never made); nothing happens");
}

nlohmann::json SizeField(const AdSizeDp& size) {
  return nlohmann::json::array({size.width, size.height});
}

}  // namespace

// Any orientation but the two portrait ones counts as landscape. A width of 400 in portrait gives
// 60 high; 1200 in landscape gives 96, cut to 90; a negative width becomes 0 and still gets the
// least height, 32.
AdMobBannerSize AdMobBannerSize::AnchoredAdaptive(int widthDp, ScreenOrientation orientation) {
  bool portrait = orientation == ScreenOrientation::Portrait ||
                  orientation == ScreenOrientation::PortraitUpsideDown;
  int width = std::max(0, widthDp);
  int height = int(std::lround(double(width) * (portrait ? 0.15 : 0.08)));
  return {{width, std::clamp(height, 32, 90)}, "adaptive"};
}

AdMobSandbox::AdMobSandbox(AdSandboxSettings settings)
    : core_(AdNetwork::AdMob, std::move(settings)) {}

void AdMobSandbox::Attach(Engine& engine) {
  core_.Attach(engine);
}

// The banners leave the screen first, since their screen ids are lost once the map is cleared.
// nextId_ is not reset, so a handle kept from before cannot match something made after a later
// Attach.
void AdMobSandbox::Detach(Engine& engine) {
  if (AdScreen* screen = core_.screen())
    for (const auto& [id, banner] : banners_) screen->RemoveBanner(banner.onScreen);
  banners_.clear();
  ads_.clear();
  core_.Detach(engine);
}

void AdMobSandbox::SetOptions(const AdMobOptions& options) {
  options_ = options;
  // Without the main-thread option the events come where the SDK's own thread would deliver
  // them: in the network phase, outside the main-thread queue.
  core_.SetDeliverInNetworkPhase(!options.eventsOnMainThread);
  core_.TraceCall("options", std::nullopt, {},
                  {{"pause_app_while_shown", options.pauseAppWhileShown},
                   {"events_on_main_thread", options.eventsOnMainThread}});
}

void AdMobSandbox::Start(AdMobStarted done) {
  core_.TraceCall("init", std::nullopt, {});
  // The outcome is fixed at the call, not when the latency is over, so a plan made in between does
  // not change this start.
  InitOutcome outcome = core_.TakeInit();
  // A held start schedules nothing, so done is never called for it.
  if (outcome == InitOutcome::Hold) return;
  core_.After(core_.latency(), [this, outcome, done = std::move(done)] {
    if (outcome == InitOutcome::Fail) {
      core_.TraceEvent("init", std::nullopt, {}, {{"status", "fail"}});
      if (done) done(std::nullopt);
      return;
    }
    nlohmann::json adapters = nlohmann::json::object();
    // The adapters are read when the outcome comes, so a SetAdapters call made during the latency
    // still counts. Two adapters of the same name share one trace field, the later one winning,
    // while done receives both.
    for (const AdMobAdapterStatus& adapter : adapters_)
      adapters[adapter.name] = adapter.ready ? "ready" : "not-ready";
    core_.TraceEvent("init", std::nullopt, {}, {{"status", "ok"}, {"adapters", adapters}});
    if (done) done(adapters_);
  });
}

AdMobBanner AdMobSandbox::CreateBanner(const std::string& unit, const AdMobBannerSize& size,
                                       BannerPlace place) {
  uint64_t id = nextId_++;
  BannerView& view = banners_[id];
  view.unit = unit;
  view.size = size;
  view.place = place;
  // Every place other than the top centre is planned and traced as native.
  view.format = place == BannerPlace::TopCentre ? AdFormat::Banner : AdFormat::Native;
  core_.TraceCall("banner-create", view.format, unit,
                  {{"banner", id},
                   {"size", SizeField(size.dp)},
                   {"size_kind", size.kind},
                   {"position", BannerPlaceName(place)}});
  return {id};
}

// Gives null for an unknown handle, after tracing and logging it under op. The pointer stays good
// while other banners come and go, but not once this one is erased.
AdMobSandbox::BannerView* AdMobSandbox::FindBanner(AdMobBanner banner, const char* op) {
  auto found = banners_.find(banner.id);
  if (found != banners_.end()) return &found->second;
  core_.TraceCall(op, std::nullopt, {}, {{"banner", banner.id}, {"result", "no-such-banner"}});
  Unknown(op, banner.id);
  return nullptr;
}

void AdMobSandbox::SetBannerEvents(AdMobBanner banner, AdMobBannerEvents events) {
  if (BannerView* view = FindBanner(banner, "banner-events")) view->events = std::move(events);
}

void AdMobSandbox::LoadBanner(AdMobBanner banner) {
  BannerView* view = FindBanner(banner, "banner-load");
  if (!view) return;
  core_.TraceCall("banner-load", view->format, view->unit, {{"banner", banner.id}});
  AdNetworkSandbox::Fill fill = core_.TakeFill(view->format);
  // The number marks this load as the latest. If a view's first load gets 2 and a second gets 3
  // before the first outcome, that outcome finds 3 instead of 2 and is dropped, so the listener
  // hears only the second.
  uint64_t load = view->load = nextId_++;
  // If this load then fails, the flag stays false and no refresh follows until another load fills,
  // even when an earlier banner is still on screen.
  view->loaded = false;
  core_.After(core_.latency(), [this, id = banner.id, load, fill] {
    auto found = banners_.find(id);
    if (found == banners_.end() || found->second.load != load) return;  // destroyed, reloaded
    BannerOutcome(id, fill, false);
  });
}

// The id must exist, as at() throws otherwise; both callers check it first. The screen and the
// next refresh are dealt with before any listener runs, because the listener may destroy the view.
void AdMobSandbox::BannerOutcome(uint64_t id, const AdNetworkSandbox::Fill& fill, bool refresh) {
  BannerView& view = banners_.at(id);
  nlohmann::json fields = {{"banner", id}};
  if (refresh) fields["refresh"] = true;
  if (fill.outcome == FillOutcome::Fill) {
    // The screen id is kept through refreshes and reloads, so a view already on screen is not
    // added a second time. With no screen it stays 0, and the next fill tries again.
    if (!view.onScreen)
      if (AdScreen* screen = core_.screen())
        view.onScreen = screen->AddBanner({AdNetwork::AdMob, view.format, view.unit, view.size.dp,
                                           view.place, [this, id] { BannerTapped(id); }});
    view.loaded = true;
  }
  // A loaded view refreshes itself on the network's period, whatever each refresh brings.
  if (view.loaded && core_.bannerRefresh() > 0)
    core_.After(core_.bannerRefresh(), [this, id, load = view.load] {
      // Each refresh schedules the next with the same load number. A new LoadBanner changes the
      // number and so ends the old chain; otherwise two chains would refresh one view.
      auto found = banners_.find(id);
      if (found == banners_.end() || found->second.load != load) return;  // destroyed, reloaded
      BannerOutcome(id, core_.TakeFill(found->second.format), true);
    });
  // Copied because the paid trace below still needs them after the loaded listener, which may have
  // erased the view.
  AdFormat format = view.format;
  std::string unit = view.unit;
  if (fill.outcome == FillOutcome::Fill) {
    core_.TraceEvent("loaded", format, unit, fields);
    // Every loaded view and refresh is an impression that pays. The listener's loaded event may
    // destroy the view: the paid event is told from a copy.
    AdPaid paid = core_.ImpressionValue(format);
    auto paidEvent = view.events.paid;
    // The function is copied before the call, so it outlives a listener that destroys the view or
    // replaces its events. The view must not be touched after this line.
    if (auto event = view.events.loaded) event();
    core_.TraceEvent("paid", format, unit,
                     {{"banner", id}, {"currency", paid.currency}, {"value", paid.micros}});
    if (paidEvent) paidEvent(paid);
    return;
  }
  // A failed refresh leaves the banner that is on screen where it is.
  std::string message = fill.outcome == FillOutcome::NoFill ? kNoFill : fill.message;
  fields["message"] = message;
  core_.TraceEvent("load-failed", format, unit, fields);
  if (auto event = view.events.failed) event(message);
}

void AdMobSandbox::BannerTapped(uint64_t id) {
  // Both events come from a scheduled callback, not from within the screen's tap call, and closed
  // follows opened in the same callback.
  core_.After(0, [this, id] {
    auto found = banners_.find(id);
    if (found == banners_.end()) return;
    const BannerView& view = found->second;
    core_.TraceEvent("opened", view.format, view.unit, {{"banner", id}});
    if (auto event = view.events.opened) event();
    found = banners_.find(id);  // the listener may have destroyed it
    if (found == banners_.end()) return;
    core_.TraceEvent("closed", found->second.format, found->second.unit, {{"banner", id}});
    if (auto event = found->second.events.closed) event();
  });
}

void AdMobSandbox::DestroyBanner(AdMobBanner banner) {
  BannerView* view = FindBanner(banner, "banner-destroy");
  if (!view) return;
  core_.TraceCall("banner-destroy", view->format, view->unit, {{"banner", banner.id}});
  // The screen id lives in the entry, so this has to come before the erase.
  if (AdScreen* screen = core_.screen()) screen->RemoveBanner(view->onScreen);
  banners_.erase(banner.id);
}

std::string AdMobLoadError::ToString() const {
  return "LoadAdError(code: " + std::to_string(code) + ", domain: " + domain +
         ", message: " + message + ")";
}

void AdMobSandbox::LoadFullScreen(AdFormat format, const std::string& unit, AdMobLoaded done) {
  core_.TraceCall("load", format, unit);
  if (!IsFullScreen(format)) {
    Log::Warning(std::string("AdMob sandbox: a full-screen load of the ") + FormatName(format) +
                 " format fails");
    // A wrong format fails without taking a fill or waiting for the latency.
    core_.After(0, [this, format, unit, done = std::move(done)] {
      core_.TraceEvent("load-failed", format, unit, {{"message", kNotFullScreen}});
      if (done) done({AdMobLoadError{.code = kAdMobInvalidRequest, .message = kNotFullScreen}, {}});
    });
    return;
  }
  AdNetworkSandbox::Fill fill = core_.TakeFill(format);
  core_.After(core_.latency(), [this, format, unit, fill, done = std::move(done)] {
    switch (fill.outcome) {
      case FillOutcome::Fill: {
        uint64_t id = nextId_++;
        // Stored before done is called, so the callback can already set events on the new handle
        // or show it. The load time is kept for Show to pass on.
        ads_[id] = {format, unit, false, {}, core_.now()};
        core_.TraceEvent("loaded", format, unit, {{"ad", id}});
        if (done) done({std::nullopt, {id}});
        break;
      }
      case FillOutcome::NoFill:
        core_.TraceEvent("no-fill", format, unit);
        if (done) done({});
        break;
      case FillOutcome::Error:
        core_.TraceEvent("load-failed", format, unit, {{"message", fill.message}});
        if (done) done({AdMobLoadError{.message = fill.message}, {}});
        break;
    }
  });
}

void AdMobSandbox::SetAdEvents(AdMobAd ad, AdMobAdEvents events) {
  auto found = ads_.find(ad.id);
  if (found == ads_.end()) return Unknown("events", ad.id);
  found->second.events = std::move(events);
}

// The ad's age plays no part in the answer. Each call is traced, whatever it returns.
bool AdMobSandbox::CanShow(AdMobAd ad) const {
  auto found = ads_.find(ad.id);
  bool ready = found != ads_.end() && !found->second.shown && core_.engine();
  if (found == ads_.end())
    core_.TraceCall("can-show", std::nullopt, {}, {{"ad", ad.id}, {"ready", false}});
  else
    core_.TraceCall("can-show", found->second.format, found->second.unit,
                    {{"ad", ad.id}, {"ready", ready}});
  return ready;
}

void AdMobSandbox::Show(AdMobAd ad, AdMobRewarded onReward) {
  auto found = ads_.find(ad.id);
  if (found == ads_.end()) {
    core_.TraceCall("show", std::nullopt, {}, {{"ad", ad.id}, {"result", "no-such-ad"}});
    return Unknown("show", ad.id);
  }
  Ad& shown = found->second;
  core_.TraceCall("show", shown.format, shown.unit, {{"ad", ad.id}});
  AdFormat format = shown.format;
  std::string unit = shown.unit;
  uint64_t id = ad.id;
  // Each event goes to the listener the ad has when the event comes; a destroyed ad has none.
  auto listener = [this, id]() -> AdMobAdEvents* {
    // The pointer holds only until a listener runs, so the callbacks below ask again before each
    // event.
    auto live = ads_.find(id);
    return live == ads_.end() ? nullptr : &live->second.events;
  };
  auto failed = [this, id, format, unit, listener](const std::string& message) {
    if (!listener()) return;
    core_.TraceEvent("show-failed", format, unit, {{"ad", id}, {"message", message}});
    if (auto event = listener()->failedToShow) event(message);
  };
  if (shown.shown) {
    core_.After(0, [failed] { failed(kAlreadyShown); });
    return;
  }
  // Set before the outcome is known: a show that fails uses the ad up too, and a second Show then
  // reports that it was already shown.
  shown.shown = true;
  AdNetworkSandbox::ShowEvents events;
  events.failed = failed;
  events.opened = [this, id, format, unit, listener](const AdPaid& paid) {
    // Each step may end the ad (a listener that destroys it): the next looks again.
    if (!listener()) return;
    core_.TraceEvent("opened", format, unit, {{"ad", id}});
    if (auto event = listener()->opened) event();
    // If the opened listener destroys the ad, its impression and paid events are neither traced
    // nor told.
    if (!listener()) return;
    core_.TraceEvent("impression", format, unit, {{"ad", id}});
    if (auto event = listener()->impression) event();
    if (!listener()) return;
    core_.TraceEvent("paid", format, unit,
                     {{"ad", id}, {"currency", paid.currency}, {"value", paid.micros}});
    if (auto event = listener()->paid) event(paid);
  };
  events.clicked = [this, id, format, unit, listener] {
    if (!listener()) return;
    core_.TraceEvent("click", format, unit, {{"ad", id}});
    if (auto event = listener()->click) event();
  };
  // The reward goes to the show's callback, even when the ad was destroyed after it closed: the
  // viewer earned it while the ad was up.
  events.rewarded = [this, id, format, unit, onReward](const AdReward& reward) {
    core_.TraceEvent("reward", format, unit,
                     {{"ad", id}, {"amount", reward.amount}, {"label", reward.label}});
    if (onReward) onReward(reward);
  };
  events.closed = [this, id, format, unit, listener] {
    if (!listener()) return;
    core_.TraceEvent("closed", format, unit, {{"ad", id}});
    if (auto event = listener()->closed) event();
  };
  core_.ShowFullScreen(format, unit, shown.loadedAt, std::move(events));
}

// The core is not told to end a show in progress; the ad's later events are dropped because its
// entry is gone, apart from the reward.
void AdMobSandbox::Destroy(AdMobAd ad) {
  auto found = ads_.find(ad.id);
  if (found == ads_.end()) {
    core_.TraceCall("destroy", std::nullopt, {}, {{"ad", ad.id}, {"result", "no-such-ad"}});
    return;  // destroying twice is harmless
  }
  core_.TraceCall("destroy", found->second.format, found->second.unit, {{"ad", ad.id}});
  ads_.erase(found);
}

}  // namespace mt
