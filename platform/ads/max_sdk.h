// The AppLovin MAX SDK as the MAX adapter uses it (MaxBackend), and its sandbox (MaxSandbox).
//
//   MaxBackend* sdk = engine.backends().Get<MaxBackend>();   // nullptr: no SDK here
//   sdk->AddStartListener([](const MaxStartInfo& info) { ... });
//   sdk->AddListener(AdFormat::Interstitial, {.loaded = ..., .hidden = ...});
//   sdk->SetKey(key);
//   sdk->Start();
//   sdk->Load(AdFormat::Interstitial, unit);
//   if (sdk->IsReady(AdFormat::Interstitial, unit)) sdk->Show(AdFormat::Interstitial, unit);
//
// Ads are kept by the SDK per format and ad-unit id: at most one loaded ad each, asked for by
// the id. Listeners are per format and hear every ad unit of it; they stay until removed.
// Every callback comes on the main thread, in a later frame than the call (ad_sandbox.h).
//
// The sandbox: the key is kept but never logged or traced (the trace says whether one is set
// and its length); a start without a key fails (the start listeners hear a failed start). A load
// before the start has succeeded fails with kMaxNotStarted; a load while the unit's ad is loading
// or loaded is ignored; a show of a unit with nothing loaded fails to display, and so does the
// show of an expired ad, which is used up by it (ad_sandbox.h). The events of a show carry its
// number in their ad info. Loads are of personalised ads only when the consent signals allow it
// (ad_sandbox.h). The mediation debugger is a log line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/ad_sandbox.h"
#include "platform/engine/event.h"
#include "platform/engine/services.h"

namespace mt {

// Error codes the sandbox reports.
inline constexpr int kMaxNoFill = 204;
inline constexpr int kMaxLoadError = -1;
inline constexpr int kMaxNotStarted = -5601;
inline constexpr int kMaxDisplayFailed = -23;

struct MaxStartInfo {
  bool started = true;           // false: the start failed
  std::string countryCode = {};  // of the sandbox: "ZZ"
};

struct MaxError {
  int code = 0;
  std::string message = {};
  std::string ToString() const;  // "MaxError(code: 204, message: No fill)"
};

struct MaxAdInfo {
  AdFormat format = AdFormat::Interstitial;
  std::string unit = {};
  std::string network = "sandbox";
  double revenue = 0;  // of this impression, in the currency's units
  uint64_t show = 0;   // the sandbox's number of the show the event belongs to; 0: none
  std::string ToString() const;
};

struct MaxReward {
  std::string label = {};
  int amount = 0;  // the planned amount, rounded
};

struct MaxAdListener {
  std::function<void(const std::string& unit, const MaxAdInfo& info)> loaded = {};
  std::function<void(const std::string& unit, const MaxError& error)> loadFailed = {};
  std::function<void(const std::string& unit, const MaxAdInfo& info)> displayed = {};
  std::function<void(const std::string& unit, const MaxAdInfo& info)> clicked = {};
  std::function<void(const std::string& unit, const MaxAdInfo& info)> revenuePaid = {};
  std::function<void(const std::string& unit, const MaxAdInfo& info)> hidden = {};
  std::function<void(const std::string& unit, const MaxError& error, const MaxAdInfo& info)>
      displayFailed = {};
  std::function<void(const std::string& unit, const MaxReward& reward, const MaxAdInfo& info)>
      rewarded = {};
};

class MaxBackend : public Backend {
 public:
  // Listener ids start at 1.
  virtual int AddStartListener(std::function<void(const MaxStartInfo& info)> listener) = 0;
  virtual int AddListener(AdFormat format, MaxAdListener listener) = 0;
  virtual void RemoveListener(int id) = 0;

  virtual void SetKey(const std::string& key) = 0;
  // The player's privacy answer, before the start and whenever it changes (ad_sandbox.h).
  virtual void SetHasConsent(bool hasConsent) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;
  virtual void SetAgeRestricted(bool ageRestricted) = 0;
  virtual void Start() = 0;

  // Interstitial, rewarded and app open.
  virtual bool IsReady(AdFormat format, const std::string& unit) const = 0;
  virtual void Load(AdFormat format, const std::string& unit) = 0;
  virtual void Show(AdFormat format, const std::string& unit) = 0;

  virtual void OpenDebugger() = 0;
};

class MaxSandbox : public MaxBackend {
 public:
  explicit MaxSandbox(AdSandboxSettings settings = {});
  AdNetworkSandbox& plans() { return core_; }
  bool started() const { return started_; }
  bool hasKey() const { return !key_.empty(); }

  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  int AddStartListener(std::function<void(const MaxStartInfo& info)> listener) override;
  int AddListener(AdFormat format, MaxAdListener listener) override;
  void RemoveListener(int id) override;
  void SetKey(const std::string& key) override;
  void SetHasConsent(bool hasConsent) override { core_.SetHasConsent(hasConsent); }
  void SetDoNotSell(bool doNotSell) override { core_.SetDoNotSell(doNotSell); }
  void SetAgeRestricted(bool ageRestricted) override { core_.SetAgeRestricted(ageRestricted); }
  void Start() override;
  bool IsReady(AdFormat format, const std::string& unit) const override;
  void Load(AdFormat format, const std::string& unit) override;
  void Show(AdFormat format, const std::string& unit) override;
  void OpenDebugger() override;

 private:
  enum class UnitState { Empty, Loading, Ready };
  using UnitKey = std::pair<AdFormat, std::string>;
  // What the listeners hear: the start's outcome, or one event of a format's ads.
  struct News {
    const MaxStartInfo* start = nullptr;
    AdFormat format{};
    const std::function<void(const MaxAdListener&)>* event = nullptr;
  };
  // Calls `event` on each listener of the format that is still there when its turn comes.
  void Tell(AdFormat format, const std::function<void(const MaxAdListener&)>& event);
  MaxAdInfo Info(AdFormat format, const std::string& unit) const;

  AdNetworkSandbox core_;
  std::string key_ = {};  // never logged or traced
  bool started_ = false;
  Event<const News&> listeners_;  // the start listeners and the formats' listeners, one list
  std::map<UnitKey, UnitState> units_;
  std::map<UnitKey, double> loadedAt_;  // real seconds, of the units that are ready
  uint64_t shows_ = 0;
};

}  // namespace mt
