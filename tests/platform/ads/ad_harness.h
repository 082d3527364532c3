// Drives one ad SDK sandbox the way its adapter would, and writes what the game hears into one
// journal in words shared by the three networks, each entry stamped with its frame:
//   "12 init ok", "12 init fail", "24 loaded interstitial", "24 no-fill rewarded",
//   "24 load-failed interstitial Timeout", "25 opened rewarded", "25 click rewarded",
//   "84 reward rewarded 5", "85 closed rewarded", "25 show-failed interstitial Expired".
// Network-specific events (impressions, paid values) are kept in `extra` by the same rule.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/engine/engine.h"

namespace mt::test {

// Gives the ad tests one set of calls, Start, Load, Ready and Show, over three SDKs whose
// callbacks differ in shape. A subclass forwards the calls to its backend and turns the SDK's
// answers into short texts for Note or NoteExtra, which stamp them with the engine's current
// frame. Because the wording is shared, one expected journal can be compared with any of the
// networks. SandboxEngine builds the engine with the sandboxes installed, hands out the harnesses
// and steps the frames in which the answers arrive. The callbacks capture the harness by pointer,
// so it has to stay alive while frames still run.
class AdHarness {
 public:
  virtual ~AdHarness() = default;
  virtual void Start() = 0;
  virtual void Load(AdFormat format) = 0;
  virtual bool Ready(AdFormat format) = 0;
  virtual void Show(AdFormat format) = 0;

  std::vector<std::string> journal;
  std::vector<std::string> extra;
  std::set<std::thread::id> threads;  // where the game heard each event

 protected:
  explicit AdHarness(Engine& engine) : engine_(engine) {}
  // Runs inside the SDK's callback, so the thread and frame recorded are those of the delivery,
  // not of the call that caused it. There is no lock: the journal relies on events arriving on one
  // thread, which a test can confirm from the thread ids.
  void Note(const std::string& text) {
    threads.insert(std::this_thread::get_id());
    journal.push_back(std::to_string(engine_.time().frame) + " " + text);
  }
  // Leaves the thread set alone, so a check on `threads` covers journal events only.
  void NoteExtra(const std::string& text) {
    extra.push_back(std::to_string(engine_.time().frame) + " " + text);
  }
  // std::to_string writes six decimals, which are trimmed here: 5 becomes "5.000000", then "5.",
  // then "5", and 0.25 becomes "0.25". The decimal point stops the trimming, so 10 keeps its own
  // zero.
  static std::string Amount(double amount) {
    std::string text = std::to_string(amount);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
  Engine& engine_;
};

// Load, readiness and show must name the same unit, so it is derived from the format alone.
inline std::string UnitOf(AdFormat format) {
  return std::string("unit-") + FormatName(format);
}

class AdMobHarness : public AdHarness {
 public:
  AdMobHarness(Engine& engine, AdMobBackend& sdk) : AdHarness(engine), sdk_(sdk) {}
  void Start() override {
    // Only a missing adapter list counts as failure; a list that is present but empty still writes
    // "init ok".
    sdk_.Start([this](const std::optional<std::vector<AdMobAdapterStatus>>& adapters) {
      Note(adapters ? "init ok" : "init fail");
    });
  }
  // The answer comes in a later frame, when this call's locals are gone, so the lambdas hold their
  // own copy of the name.
  void Load(AdFormat format) override {
    std::string name = FormatName(format);
    sdk_.LoadFullScreen(format, UnitOf(format), [this, format, name](const AdMobLoadResult& r) {
      // The error is tested first; an answer with neither an error nor an ad is what counts as no
      // fill.
      if (r.error) return Note("load-failed " + name + " " + r.error->message);
      if (!r.ad) return Note("no-fill " + name);
      // A failed load returns before this point and leaves the earlier handle in place. The handle
      // and its events are set before "loaded" is written, so an ad reported as loaded can be
      // shown at once.
      ads[format] = r.ad;
      sdk_.SetAdEvents(r.ad, {
                                 .opened = [this, name] { Note("opened " + name); },
                                 .closed = [this, name] { Note("closed " + name); },
                                 .impression = [this, name] { NoteExtra("impression " + name); },
                                 .click = [this, name] { Note("click " + name); },
                                 .failedToShow =
                                     [this, name](const std::string& message) {
                                       Note("show-failed " + name + " " + message);
                                     },
                                 .paid =
                                     [this, name](const AdPaid& paid) {
                                       NoteExtra("paid " + name + " " + paid.currency + " " +
                                                 std::to_string(paid.micros));
                                     },
                             });
      Note("loaded " + name);
    });
  }
  // For a format that never loaded, operator[] inserts a default AdMobAd, and the SDK judges that
  // one.
  bool Ready(AdFormat format) override { return sdk_.CanShow(ads[format]); }
  void Show(AdFormat format) override {
    std::string name = FormatName(format);
    // The reward callback goes in with the show, unlike the other events, which were attached to
    // the ad when it loaded.
    sdk_.Show(ads[format], [this, name](const AdReward& reward) {
      Note("reward " + name + " " + Amount(reward.amount));
    });
  }
  // The latest loaded ad of a format. A show does not remove it, so whether it is used up is for
  // CanShow to say.
  std::map<AdFormat, AdMobAd> ads;

 private:
  AdMobBackend& sdk_;
};

class MaxHarness : public AdHarness {
 public:
  // Listeners are registered once, before Start can be called, so the start's answer is heard and
  // repeated starts or loads add no duplicate entries.
  MaxHarness(Engine& engine, MaxBackend& sdk) : AdHarness(engine), sdk_(sdk) {
    sdk_.AddStartListener(
        [this](const MaxStartInfo& info) { Note(info.started ? "init ok" : "init fail"); });
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
      std::string name = FormatName(format);
      sdk_.AddListener(
          format,
          {
              .loaded = [this, name](const std::string&,
                                     const MaxAdInfo&) { Note("loaded " + name); },
              .loadFailed =
                  [this, name](const std::string&, const MaxError& error) {
                    // No fill arrives here as a load failure and is told apart by its code alone;
                    // its message is dropped to match the shared wording.
                    Note(error.code == kMaxNoFill ? "no-fill " + name
                                                  : "load-failed " + name + " " + error.message);
                  },
              .displayed = [this, name](const std::string&,
                                        const MaxAdInfo&) { Note("opened " + name); },
              .clicked = [this, name](const std::string&,
                                      const MaxAdInfo&) { Note("click " + name); },
              .revenuePaid =
                  [this, name](const std::string&, const MaxAdInfo& info) {
                    NoteExtra("paid " + name + " " + Amount(info.revenue));
                  },
              .hidden = [this, name](const std::string&,
                                     const MaxAdInfo&) { Note("closed " + name); },
              .displayFailed =
                  [this, name](const std::string&, const MaxError& error, const MaxAdInfo&) {
                    Note("show-failed " + name + " " + error.message);
                  },
              .rewarded =
                  [this, name](const std::string&, const MaxReward& reward, const MaxAdInfo&) {
                    Note("reward " + name + " " + std::to_string(reward.amount));
                  },
          });
    }
  }
  void Start() override {
    // The key is set before the start that needs it.
    sdk_.SetKey("max-key-for-tests");
    sdk_.Start();
  }
  void Load(AdFormat format) override { sdk_.Load(format, UnitOf(format)); }
  bool Ready(AdFormat format) override { return sdk_.IsReady(format, UnitOf(format)); }
  void Show(AdFormat format) override { sdk_.Show(format, UnitOf(format)); }

 private:
  MaxBackend& sdk_;
};

class IronSourceHarness : public AdHarness {
 public:
  IronSourceHarness(Engine& engine, IronSourceBackend& sdk) : AdHarness(engine), sdk_(sdk) {
    std::string i = "interstitial", r = "rewarded";
    // One listener serves both formats, with separate members for each, so the format words are
    // fixed strings and must equal FormatName's for journals to match. No load-failure member is
    // set for rewarded ads: they report only available or unavailable. "shown" goes to `extra`,
    // since in the journal it would be an entry the other networks lack.
    sdk_.AddListener({
        .initialised = [this] { Note("init ok"); },
        .initFailed = [this](const IronSourceError&) { Note("init fail"); },
        .impression = [this](const IronSourceImpression& data) { NoteExtra(data.text); },
        .rewardedOpened = [this, r](const IronSourceAdInfo&) { Note("opened " + r); },
        .rewardedClosed = [this, r](const IronSourceAdInfo&) { Note("closed " + r); },
        .rewardedAvailable = [this, r](const IronSourceAdInfo&) { Note("loaded " + r); },
        .rewardedUnavailable = [this, r] { Note("unavailable " + r); },
        .rewardedShowFailed =
            [this, r](const IronSourceError& error, const IronSourceAdInfo&) {
              Note("show-failed " + r + " " + error.message);
            },
        .rewarded =
            [this, r](const IronSourcePlacement& placement, const IronSourceAdInfo&) {
              Note("reward " + r + " " + std::to_string(placement.rewardAmount));
            },
        .rewardedClicked = [this, r](const IronSourcePlacement&,
                                     const IronSourceAdInfo&) { Note("click " + r); },
        .interstitialReady = [this, i](const IronSourceAdInfo&) { Note("loaded " + i); },
        .interstitialLoadFailed =
            [this, i](const IronSourceError& error) {
              Note(error.code == kIronSourceNoFill ? "no-fill " + i
                                                   : "load-failed " + i + " " + error.message);
            },
        .interstitialOpened = [this, i](const IronSourceAdInfo&) { Note("opened " + i); },
        .interstitialClicked = [this, i](const IronSourceAdInfo&) { Note("click " + i); },
        .interstitialShowSucceeded = [this,
                                      i](const IronSourceAdInfo&) { NoteExtra("shown " + i); },
        .interstitialShowFailed =
            [this, i](const IronSourceError& error, const IronSourceAdInfo&) {
              Note("show-failed " + i + " " + error.message);
            },
        .interstitialClosed = [this, i](const IronSourceAdInfo&) { Note("closed " + i); },
    });
  }
  void Start() override { sdk_.Start("ironsource-key-for-tests"); }
  // Loads go by format here, without a unit name.
  void Load(AdFormat format) override { sdk_.Load(format); }
  bool Ready(AdFormat format) override { return sdk_.IsReady(format); }
  void Show(AdFormat format) override { sdk_.Show(format); }

 private:
  IronSourceBackend& sdk_;
};

// An engine with the three sandboxes installed, headless defaults.
struct SandboxEngine {
  // The fixed step makes frame stamps repeatable: at the default 1/60 s, a latency of 0.2 s is 12
  // frames, and at a step of 0.1 s it is 2.
  explicit SandboxEngine(AdSandboxSettings settings = {}, double step = 1.0 / 60.0,
                         Device device = {})
      : ads(AdSandboxes::Make(settings)) {
    EngineSettings engineSettings;
    engineSettings.clock = std::make_unique<FixedStepClock>(step);
    engineSettings.device = device;
    // The backends must go in before the settings are moved into the engine on the next line.
    ads.Install(engineSettings.backends);
    engine = std::make_unique<Engine>(std::move(engineSettings));
  }
  // The harness refers to this engine and its backend, so it must be destroyed before the
  // SandboxEngine. Each call builds a new harness with an empty journal.
  std::unique_ptr<AdHarness> Harness(AdNetwork network) {
    switch (network) {
      case AdNetwork::AdMob:
        return std::make_unique<AdMobHarness>(*engine, *engine->backends().Get<AdMobBackend>());
      case AdNetwork::Max:
        return std::make_unique<MaxHarness>(*engine, *engine->backends().Get<MaxBackend>());
      case AdNetwork::IronSource:
        return std::make_unique<IronSourceHarness>(*engine,
                                                   *engine->backends().Get<IronSourceBackend>());
    }
    // Reached only by a value outside the three networks.
    return nullptr;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine->Frame();
  }
  // Counts to an absolute frame, where Frames counts from the current one; a frame already reached
  // runs nothing.
  void UntilFrame(int64_t frame) {
    while (engine->time().frame < frame) engine->Frame();
  }
  AdNetworkSandbox& Plans(AdNetwork network) { return ads.Plans(network); }
  AdScreen& screen() { return AdScreen::Of(*engine); }

  // Declared before the engine so that it is destroyed after it, as members go in reverse order.
  AdSandboxes ads;
  std::unique_ptr<Engine> engine;
};

}  // namespace mt::test
