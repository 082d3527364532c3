// The AdMob SDK as the AdMob adapter uses it (AdMobBackend), and its sandbox (AdMobSandbox).
//
//   AdMobBackend* sdk = engine.backends().Get<AdMobBackend>();   // nullptr: no SDK here
//   sdk->Start([](const std::optional<std::vector<AdMobAdapterStatus>>& adapters) {
//     if (!adapters) ...                                         // the start failed
//   });
//   sdk->LoadFullScreen(AdFormat::Interstitial, unit, [](const AdMobLoadResult& result) {
//     if (result.error) ... result.error->message ... else if (!result.ad) ... else keep result.ad;
//   });
//   sdk->SetAdEvents(ad, {.closed = [] { ... }});
//   if (sdk->CanShow(ad)) sdk->Show(ad);
//   sdk->Destroy(ad);
//
// Ads and banner views are reached through handles that read as none once destroyed: a call on
// a destroyed or unknown handle does nothing (a warning in the log) and CanShow says false.
// Every callback comes on the main thread, in a later frame than the call (ad_sandbox.h).
//
// The sandbox: Start reports one mediation adapter ("sandbox", ready) or, when planned to fail,
// no status at all; a load completes after the latency with an ad (fill), no ad and no error
// (no-fill), or an error message (error); a banner view at the top of the screen counts as the
// `banner` format, one at the bottom as `native` (the rectangle), for plans and the trace; a
// loaded banner view is drawn where it was placed until it is destroyed, and a tap on it opens
// and closes its full-screen content. A loaded view refreshes itself (ad_sandbox.h). Without the
// main-thread option (eventsOnMainThread false) every event comes from the network phase.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_sandbox.h"
#include "platform/ads/ad_screen.h"
#include "platform/device/device.h"
#include "platform/engine/services.h"

namespace mt {

struct AdMobAdapterStatus {
  std::string name = {};  // as the SDK reports it
  bool ready = true;
  std::string description = {};
};
// Called once the start is over: the adapters' states, or none when it failed.
using AdMobStarted =
    std::function<void(const std::optional<std::vector<AdMobAdapterStatus>>& adapters)>;

struct AdMobOptions {
  bool pauseAppWhileShown = false;  // only on one phone system; recorded
  // Events through the main-thread queue; false: as the SDK's own thread delivers them (the
  // sandbox: from the network phase, before the queue's drain).
  bool eventsOnMainThread = true;
};

// A banner view's size in dp.
struct AdMobBannerSize {
  static AdMobBannerSize Standard() { return {{320, 50}, "standard"}; }
  static AdMobBannerSize MediumRectangle() { return {{300, 250}, "medium-rectangle"}; }
  static AdMobBannerSize Leaderboard() { return {{728, 90}, "leaderboard"}; }
  static AdMobBannerSize Custom(int width, int height) { return {{width, height}, "custom"}; }
  // Anchored to a screen edge at the given width (the screen's full width, in dp) for the
  // orientation: 15% of the width high in portrait, 8% in landscape, between 32 and 90 dp.
  static AdMobBannerSize AnchoredAdaptive(int widthDp, ScreenOrientation orientation);

  AdSizeDp dp = {};
  const char* kind = "custom";
};

// Handles; none (id 0) when empty.
struct AdMobBanner {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const AdMobBanner&) const = default;
};
struct AdMobAd {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const AdMobAd&) const = default;
};

struct AdMobBannerEvents {
  std::function<void()> loaded = {};
  std::function<void(const std::string& message)> failed = {};  // failed to load
  std::function<void()> opened = {};  // the player tapped it: its full-screen content opened
  std::function<void()> closed = {};  // and closed
  // Each load that filled, the first and every refresh, is an impression of its own.
  std::function<void(const AdPaid& paid)> paid = {};
};

// Error codes of a full-screen load.
inline constexpr int kAdMobInternalError = 0;   // a planned error
inline constexpr int kAdMobInvalidRequest = 1;  // a format that has no full-screen load

// Why a full-screen load failed. Its full text form, as the SDK writes it:
// "LoadAdError(code: 0, domain: sandbox, message: Request timed out)".
struct AdMobLoadError {
  int code = kAdMobInternalError;
  std::string domain = "sandbox";
  std::string message = {};
  std::string ToString() const;
};

// A full-screen load's completion: an error, or no ad, or an ad.
struct AdMobLoadResult {
  std::optional<AdMobLoadError> error = {};
  AdMobAd ad = {};
};
using AdMobLoaded = std::function<void(const AdMobLoadResult& result)>;

struct AdMobAdEvents {
  std::function<void()> opened = {};
  std::function<void()> closed = {};
  std::function<void()> impression = {};
  std::function<void()> click = {};
  std::function<void(const std::string& message)> failedToShow = {};
  std::function<void(const AdPaid& paid)> paid = {};
};
using AdMobRewarded = std::function<void(const AdReward& reward)>;

class AdMobBackend : public Backend {
 public:
  // --- Start ---
  virtual void SetOptions(const AdMobOptions& options) = 0;
  virtual void Start(AdMobStarted done) = 0;

  // --- Banner views ---
  virtual AdMobBanner CreateBanner(const std::string& unit, const AdMobBannerSize& size,
                                   BannerPlace place) = 0;
  virtual void SetBannerEvents(AdMobBanner banner, AdMobBannerEvents events) = 0;
  virtual void LoadBanner(AdMobBanner banner) = 0;
  virtual void DestroyBanner(AdMobBanner banner) = 0;

  // --- Full-screen ads: interstitial, rewarded, rewarded interstitial, app open ---
  virtual void LoadFullScreen(AdFormat format, const std::string& unit, AdMobLoaded done) = 0;
  virtual void SetAdEvents(AdMobAd ad, AdMobAdEvents events) = 0;
  // True for a loaded ad that was not shown yet.
  virtual bool CanShow(AdMobAd ad) const = 0;
  // onReward: called when a rewarded ad earns its reward, before or after it closes (even once
  // the ad is destroyed).
  virtual void Show(AdMobAd ad, AdMobRewarded onReward = {}) = 0;
  virtual void Destroy(AdMobAd ad) = 0;
};

class AdMobSandbox : public AdMobBackend {
 public:
  explicit AdMobSandbox(AdSandboxSettings settings = {});
  AdNetworkSandbox& plans() { return core_; }
  // The adapters a successful start reports; one ready "sandbox" adapter at first.
  void SetAdapters(std::vector<AdMobAdapterStatus> adapters) { adapters_ = std::move(adapters); }
  const AdMobOptions& options() const { return options_; }
  size_t adCount() const { return ads_.size(); }
  size_t bannerCount() const { return banners_.size(); }

  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  void SetOptions(const AdMobOptions& options) override;
  void Start(AdMobStarted done) override;
  AdMobBanner CreateBanner(const std::string& unit, const AdMobBannerSize& size,
                           BannerPlace place) override;
  void SetBannerEvents(AdMobBanner banner, AdMobBannerEvents events) override;
  void LoadBanner(AdMobBanner banner) override;
  void DestroyBanner(AdMobBanner banner) override;
  void LoadFullScreen(AdFormat format, const std::string& unit, AdMobLoaded done) override;
  void SetAdEvents(AdMobAd ad, AdMobAdEvents events) override;
  bool CanShow(AdMobAd ad) const override;
  void Show(AdMobAd ad, AdMobRewarded onReward = {}) override;
  void Destroy(AdMobAd ad) override;

 private:
  struct Ad {
    AdFormat format = AdFormat::Interstitial;
    std::string unit = {};
    bool shown = false;
    AdMobAdEvents events = {};
    double loadedAt = 0;  // real seconds
  };
  struct BannerView {
    std::string unit = {};
    AdMobBannerSize size = {};
    BannerPlace place = BannerPlace::TopCentre;
    AdFormat format = AdFormat::Banner;
    AdMobBannerEvents events = {};
    uint64_t load = 0;      // the latest load asked for; an older one's outcome is dropped
    uint64_t onScreen = 0;  // the screen's id once loaded
    bool loaded = false;    // since the latest load asked for: it refreshes itself from then on
  };
  BannerView* FindBanner(AdMobBanner banner, const char* op);
  // The outcome of a load or (refresh) a refresh of a banner view.
  void BannerOutcome(uint64_t id, const AdNetworkSandbox::Fill& fill, bool refresh);
  void BannerTapped(uint64_t id);

  AdNetworkSandbox core_;
  std::vector<AdMobAdapterStatus> adapters_{{"sandbox", true, "Sandbox adapter"}};
  AdMobOptions options_;
  std::map<uint64_t, Ad> ads_;
  std::map<uint64_t, BannerView> banners_;
  uint64_t nextId_ = 1;
};

}  // namespace mt
