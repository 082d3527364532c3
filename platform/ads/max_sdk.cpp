/*
 * Plays a scripted ad network for full-screen ads: each load or show is traced, its outcome comes
 * from core_, and listeners hear it later from a scheduled callback. A unit is absent from units_
 * until a load marks it Loading; it then becomes Ready, or is erased on failure, and showing it
 * erases it too. A load can fill only after a start has succeeded. Start listeners and ad
 * listeners share one list, so each News carries either a start result or an ad event, and each
 * listener skips the kind it was not made for.
 */
#include "platform/ads/max_sdk.h"

#include <cmath>

#include "platform/log/log.h"

namespace mt {
namespace {

constexpr const char* kNoFillMessage = "No fill";
constexpr const char* kNotStartedMessage = "The SDK has not been started";
constexpr const char* kNothingLoaded = "No ad is loaded for this ad unit";

bool MaxFormat(AdFormat format) {
  return format == AdFormat::Interstitial || format == AdFormat::Rewarded ||
         format == AdFormat::AppOpen;
}

}  // namespace

std::string MaxError::ToString() const {
  return "MaxError(code: " + std::to_string(code) + ", message: " + message + ")";
}

std::string MaxAdInfo::ToString() const {
  // Going through JSON prints the shortest exact form, such as 0.0125, where std::to_string would
  // give 0.012500.
  nlohmann::json amount = revenue;
  return std::string("MaxAdInfo(format: ") + FormatName(format) + ", unit: " + unit +
         ", network: " + network + ", revenue: " + amount.dump() + ")";
}

MaxSandbox::MaxSandbox(AdSandboxSettings settings) : core_(AdNetwork::Max, std::move(settings)) {}

void MaxSandbox::Attach(Engine& engine) {
  core_.Attach(engine);
}

void MaxSandbox::Detach(Engine& engine) {
  // Listeners, the key and the show counter survive a detach, but loads fail again until another
  // Start succeeds.
  units_.clear();
  loadedAt_.clear();
  started_ = false;
  core_.Detach(engine);
}

int MaxSandbox::AddStartListener(std::function<void(const MaxStartInfo& info)> listener) {
  core_.TraceCall("listen", std::nullopt, {});
  return int(listeners_.Add([listener = std::move(listener)](const News& news) {
    if (news.start && listener) listener(*news.start);
  }));
}

int MaxSandbox::AddListener(AdFormat format, MaxAdListener listener) {
  core_.TraceCall("listen", format, {});
  return int(listeners_.Add([format, listener = std::move(listener)](const News& news) {
    // The event pointer is tested first because a start's News has a default format, which could
    // equal this listener's.
    if (news.event && news.format == format) (*news.event)(listener);
  }));
}

void MaxSandbox::RemoveListener(int id) {
  if (id > 0) listeners_.Remove(EventToken(id));
}

void MaxSandbox::SetKey(const std::string& key) {
  key_ = key;
  // The key itself stays here: only whether there is one, and its length.
  core_.TraceCall("set-key", std::nullopt, {},
                  {{"key", key.empty() ? "empty" : "set"}, {"length", key.size()}});
}

void MaxSandbox::Start() {
  core_.TraceCall("init", std::nullopt, {});
  // Taken before the key is checked, so a start without a key asks for its planned outcome too.
  // The missing key then overrides even Hold, and the listeners hear a failure instead of nothing.
  InitOutcome outcome = core_.TakeInit();
  if (key_.empty()) {
    Log::Warning("AppLovin MAX sandbox: started without an SDK key; the start fails");
    outcome = InitOutcome::Fail;
  }
  if (outcome == InitOutcome::Hold) return;
  core_.After(core_.latency(), [this, outcome] {
    bool ok = outcome == InitOutcome::Ok;
    // A later failed start does not undo an earlier success.
    started_ = started_ || ok;
    core_.TraceEvent("init", std::nullopt, {}, {{"status", ok ? "ok" : "fail"}});
    MaxStartInfo info{ok, "ZZ"};
    // The News points at a local, so a listener must copy whatever it wants to keep after its
    // call.
    listeners_.Raise({.start = &info});
  });
}

MaxAdInfo MaxSandbox::Info(AdFormat format, const std::string& unit) const {
  return {format, unit, "sandbox", 0};
}

void MaxSandbox::Tell(AdFormat format, const std::function<void(const MaxAdListener&)>& event) {
  listeners_.Raise({.format = format, .event = &event});
}

bool MaxSandbox::IsReady(AdFormat format, const std::string& unit) const {
  // Only the state counts here, not the ad's age: an expired ad still reports ready until a show
  // uses it up.
  auto found = units_.find({format, unit});
  bool ready = found != units_.end() && found->second == UnitState::Ready;
  core_.TraceCall("ready", format, unit, {{"ready", ready}});
  return ready;
}

void MaxSandbox::Load(AdFormat format, const std::string& unit) {
  core_.TraceCall("load", format, unit, {{"personalised", core_.Personalised()}});
  if (!core_.engine()) return;
  // Indexing inserts an Empty entry for a new unit. Each path below must move it on to Loading or
  // erase it, and the reference is dead after an erase.
  UnitState& state = units_[{format, unit}];
  if (state != UnitState::Empty) {
    core_.TraceEvent("ignored", format, unit,
                     {{"why", state == UnitState::Loading ? "loading" : "loaded"}});
    return;
  }
  if (!MaxFormat(format)) {
    Log::Warning(std::string("AppLovin MAX sandbox: the ") + FormatName(format) +
                 " format is not served; the load fails");
    units_.erase({format, unit});
    core_.After(0, [this, format, unit] {
      MaxError error{kMaxLoadError, "The format is not served"};
      core_.TraceEvent("load-failed", format, unit,
                       {{"code", error.code}, {"message", error.message}});
      Tell(format, [&](const MaxAdListener& l) {
        if (l.loadFailed) l.loadFailed(unit, error);
      });
    });
    return;
  }
  AdNetworkSandbox::Fill fill = core_.TakeFill(format);
  // The start is judged when Load is called, so one that succeeds during the latency does not
  // rescue this load. The code is then -5601, whatever the plan said; otherwise no fill gives 204
  // and other errors -1.
  if (!started_) fill = {FillOutcome::Error, kNotStartedMessage};
  state = UnitState::Loading;
  int code = !started_ ? kMaxNotStarted
                       : (fill.outcome == FillOutcome::NoFill ? kMaxNoFill : kMaxLoadError);
  core_.After(core_.latency(), [this, format, unit, fill, code] {
    auto found = units_.find({format, unit});
    // A detach during the wait clears the units, and the outcome is then dropped without an event.
    if (found == units_.end() || found->second != UnitState::Loading) return;
    if (fill.outcome == FillOutcome::Fill) {
      found->second = UnitState::Ready;
      loadedAt_[{format, unit}] = core_.now();
      core_.TraceEvent("loaded", format, unit);
      MaxAdInfo info = Info(format, unit);
      Tell(format, [&](const MaxAdListener& l) {
        if (l.loaded) l.loaded(unit, info);
      });
      return;
    }
    // Erased before the listeners are told, so that loadFailed can call Load for the same unit
    // without being ignored as still loading.
    units_.erase(found);
    MaxError error{code, fill.outcome == FillOutcome::NoFill ? kNoFillMessage : fill.message};
    core_.TraceEvent("load-failed", format, unit,
                     {{"code", error.code}, {"message", error.message}});
    Tell(format, [&](const MaxAdListener& l) {
      if (l.loadFailed) l.loadFailed(unit, error);
    });
  });
}

void MaxSandbox::Show(AdFormat format, const std::string& unit) {
  core_.TraceCall("show", format, unit);
  if (!core_.engine()) return;
  MaxAdInfo info = Info(format, unit);
  // Numbers start at 1, leaving 0 for events outside a show; a show that fails uses one up as
  // well.
  info.show = ++shows_;
  // Shared by the two ways a show can fail: nothing loaded, and a failure reported by
  // ShowFullScreen. It captures copies because it runs after Show has returned.
  auto failed = [this, format, unit, info](const std::string& message) {
    MaxError error{kMaxDisplayFailed, message};
    core_.TraceEvent("show-failed", format, unit,
                     {{"code", error.code}, {"message", error.message}});
    Tell(format, [&](const MaxAdListener& l) {
      if (l.displayFailed) l.displayFailed(unit, error, info);
    });
  };
  auto found = units_.find({format, unit});
  if (found == units_.end() || found->second != UnitState::Ready) {
    core_.After(0, [failed] { failed(kNothingLoaded); });
    return;
  }
  units_.erase(found);  // a loaded ad is shown once
  // Read before its entry goes, since ShowFullScreen needs the load time. With both entries gone,
  // the next ad for this unit can be loaded while this one is still on screen.
  double loadedAt = loadedAt_[{format, unit}];
  loadedAt_.erase({format, unit});
  AdNetworkSandbox::ShowEvents events;
  events.failed = failed;
  events.opened = [this, format, unit, info](const AdPaid& paid) {
    core_.TraceEvent("opened", format, unit);
    Tell(format, [&](const MaxAdListener& l) {
      if (l.displayed) l.displayed(unit, info);
    });
    MaxAdInfo paidInfo = info;
    // Micros are millionths of a currency unit: 12500 becomes 0.0125. Only this copy carries the
    // revenue; the show's other events report 0.
    paidInfo.revenue = double(paid.micros) / 1e6;
    core_.TraceEvent(
        "paid", format, unit,
        {{"revenue", paidInfo.revenue}, {"currency", paid.currency}, {"micros", paid.micros}});
    Tell(format, [&](const MaxAdListener& l) {
      if (l.revenuePaid) l.revenuePaid(unit, paidInfo);
    });
  };
  events.clicked = [this, format, unit, info] {
    core_.TraceEvent("click", format, unit);
    Tell(format, [&](const MaxAdListener& l) {
      if (l.clicked) l.clicked(unit, info);
    });
  };
  events.rewarded = [this, format, unit, info](const AdReward& reward) {
    // Halves round away from zero, so a planned 2.5 is paid as 3 and 2.4 as 2.
    MaxReward earned{reward.label, int(std::lround(reward.amount))};
    core_.TraceEvent("reward", format, unit, {{"amount", earned.amount}, {"label", earned.label}});
    Tell(format, [&](const MaxAdListener& l) {
      if (l.rewarded) l.rewarded(unit, earned, info);
    });
  };
  events.closed = [this, format, unit, info] {
    core_.TraceEvent("closed", format, unit);
    Tell(format, [&](const MaxAdListener& l) {
      if (l.hidden) l.hidden(unit, info);
    });
  };
  core_.ShowFullScreen(format, unit, loadedAt, std::move(events));
}

void MaxSandbox::OpenDebugger() {
  core_.TraceCall("debugger", std::nullopt, {});
  // Reports only whether a key is present, keeping its text out of the log.
  Log::Info("AppLovin MAX sandbox: mediation debugger: no mediated networks (sandbox), SDK " +
            std::string(started_ ? "started" : "not started") + ", key " +
            (key_.empty() ? "missing" : "set"));
}

}  // namespace mt
