// The ironSource SDK as the ironSource adapter uses it (IronSourceBackend), and its sandbox
// (IronSourceSandbox).
//
//   IronSourceBackend* sdk = engine.backends().Get<IronSourceBackend>();  // nullptr: none
//   sdk->AddListener({.initialised = ..., .interstitialReady = ..., .rewarded = ...});
//   sdk->Start(appKey);
//   sdk->Load(AdFormat::Interstitial);
//   if (sdk->IsReady(AdFormat::Interstitial)) sdk->Show(AdFormat::Interstitial);
//   sdk->RequestBanner(IronSourceBannerSize::Banner);   // at the top of the screen
//   sdk->SetAppPaused(true);
//
// One interstitial, one rewarded video and one banner at a time, with no placement or ad-unit
// names. Listeners hear every event of the SDK and stay until removed. Every callback comes on
// the main thread, in a later frame than the call (ad_sandbox.h).
//
// The sandbox: the app key is kept but never logged or traced; a start without one fails (the
// listeners' initFailed). A load before the start has succeeded fails. A rewarded video's load
// ends with its availability: available (filled) or unavailable (no fill, an error). A shown
// interstitial reports opened, show succeeded and its impression; a shown rewarded video opened
// and its impression. A banner request replaces the banner on screen; a tap on the banner is a
// click, then its screen presented and dismissed; a loaded banner refreshes itself (ad_sandbox.h).
// A loaded ad expires, and its show then fails. The events of a show carry its number in their
// ad info. With the pause-game option the time scale is 0 from the opening of a full-screen ad
// to its close (the trace's `timescale`, from "ironSource sandbox"), then back to what it was,
// unless something else set it meanwhile. The app's pause and the integration check are recorded
// (the check also writes what it found to the log), nothing more. Loads are of personalised ads
// only when the consent signals allow it (ad_sandbox.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/ads/ad_sandbox.h"
#include "platform/ads/ad_screen.h"
#include "platform/engine/event.h"
#include "platform/engine/services.h"

namespace mt {

// The SDK's banner sizes: "BANNER" 320x50, "LARGE" 320x90, "SMART" the screen's width by 50
// (90 on a screen at least 728 dp wide).
enum class IronSourceBannerSize { Banner, Large, Smart };
const char* IronSourceBannerSizeName(IronSourceBannerSize size);  // "BANNER", "LARGE", "SMART"

// Error codes the sandbox reports.
inline constexpr int kIronSourceNoFill = 509;
inline constexpr int kIronSourceLoadError = 510;
inline constexpr int kIronSourceNotStarted = 508;
inline constexpr int kIronSourceShowFailed = 520;

struct IronSourceError {
  int code = 0;
  std::string message = {};
  std::string ToString() const;  // "code: 509, description: No ads to show"
};

struct IronSourceAdInfo {
  std::string adUnit = {};  // "interstitial", "rewarded_video" or "banner"
  std::string network = "sandbox";
  double revenue = 0;
  uint64_t show = 0;  // the sandbox's number of the show the event belongs to; 0: none
  std::string ToString() const;
};

struct IronSourcePlacement {
  std::string name = "Default";
  std::string rewardName = {};
  int rewardAmount = 0;
  std::string ToString() const;
};

struct IronSourceImpression {
  std::string text = {};     // the record's text form
  std::string allData = {};  // the record's raw data, as JSON text
};

struct IronSourceListener {
  std::function<void()> initialised = {};
  std::function<void(const IronSourceError& error)> initFailed = {};
  std::function<void(const IronSourceImpression& impression)> impression = {};

  std::function<void(const IronSourceAdInfo& info)> rewardedOpened = {};
  std::function<void(const IronSourceAdInfo& info)> rewardedClosed = {};
  std::function<void(const IronSourceAdInfo& info)> rewardedAvailable = {};
  std::function<void()> rewardedUnavailable = {};
  std::function<void(const IronSourceError& error, const IronSourceAdInfo& info)>
      rewardedShowFailed = {};
  std::function<void(const IronSourcePlacement& placement, const IronSourceAdInfo& info)> rewarded =
      {};
  std::function<void(const IronSourcePlacement& placement, const IronSourceAdInfo& info)>
      rewardedClicked = {};

  std::function<void(const IronSourceAdInfo& info)> interstitialReady = {};
  std::function<void(const IronSourceError& error)> interstitialLoadFailed = {};
  std::function<void(const IronSourceAdInfo& info)> interstitialOpened = {};
  std::function<void(const IronSourceAdInfo& info)> interstitialClicked = {};
  std::function<void(const IronSourceAdInfo& info)> interstitialShowSucceeded = {};
  std::function<void(const IronSourceError& error, const IronSourceAdInfo& info)>
      interstitialShowFailed = {};
  std::function<void(const IronSourceAdInfo& info)> interstitialClosed = {};

  std::function<void(const IronSourceAdInfo& info)> bannerLoaded = {};
  std::function<void(const IronSourceError& error)> bannerLoadFailed = {};
  std::function<void(const IronSourceAdInfo& info)> bannerClicked = {};
  std::function<void(const IronSourceAdInfo& info)> bannerScreenPresented = {};
  std::function<void(const IronSourceAdInfo& info)> bannerScreenDismissed = {};
  std::function<void(const IronSourceAdInfo& info)> bannerLeftApplication = {};
};

class IronSourceBackend : public Backend {
 public:
  // Listener ids start at 1.
  virtual int AddListener(IronSourceListener listener) = 0;
  virtual void RemoveListener(int id) = 0;

  virtual void SetPauseGameWhileShown(bool pause) = 0;
  // The player's privacy answer, before the start and whenever it changes (ad_sandbox.h).
  virtual void SetHasConsent(bool hasConsent) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;
  virtual void SetAgeRestricted(bool ageRestricted) = 0;
  virtual void Start(const std::string& appKey) = 0;
  virtual void CheckIntegration() = 0;
  virtual std::string PluginVersion() const = 0;

  // Interstitial and rewarded.
  virtual bool IsReady(AdFormat format) const = 0;
  virtual void Load(AdFormat format) = 0;
  virtual void Show(AdFormat format) = 0;

  // At the top of the screen.
  virtual void RequestBanner(IronSourceBannerSize size) = 0;
  virtual void RemoveBanner() = 0;

  virtual void SetAppPaused(bool paused) = 0;
};

class IronSourceSandbox : public IronSourceBackend {
 public:
  explicit IronSourceSandbox(AdSandboxSettings settings = {});
  AdNetworkSandbox& plans() { return core_; }
  bool started() const { return started_; }
  bool appPaused() const { return appPaused_; }
  bool pausesGameWhileShown() const { return pauseGame_; }
  bool bannerShown() const { return bannerOnScreen_ != 0; }

  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  int AddListener(IronSourceListener listener) override;
  void RemoveListener(int id) override;
  void SetPauseGameWhileShown(bool pause) override;
  void SetHasConsent(bool hasConsent) override { core_.SetHasConsent(hasConsent); }
  void SetDoNotSell(bool doNotSell) override { core_.SetDoNotSell(doNotSell); }
  void SetAgeRestricted(bool ageRestricted) override { core_.SetAgeRestricted(ageRestricted); }
  void Start(const std::string& appKey) override;
  void CheckIntegration() override;
  std::string PluginVersion() const override;
  bool IsReady(AdFormat format) const override;
  void Load(AdFormat format) override;
  void Show(AdFormat format) override;
  void RequestBanner(IronSourceBannerSize size) override;
  void RemoveBanner() override;
  void SetAppPaused(bool paused) override;

 private:
  enum class State { Empty, Loading, Ready };
  // Calls `event` on each listener still there when its turn comes.
  void Tell(const std::function<void(const IronSourceListener&)>& event);
  static IronSourceAdInfo Info(AdFormat format);
  void BannerTapped();
  // The outcome of a banner request or (refresh) of a loaded banner's refresh.
  void BannerOutcome(uint64_t load, const AdNetworkSandbox::Fill& fill, int code, AdSizeDp dp,
                     bool refresh);
  // The pause-game option around a full-screen ad.
  void PauseGame();
  void ResumeGame();
  AdSizeDp BannerDp(IronSourceBannerSize size) const;
  // Traces and tells the impression-data listeners one impression of the format.
  void Impression(AdFormat format, const IronSourceAdInfo& info, const AdPaid& paid);

  AdNetworkSandbox core_;
  std::string appKey_ = {};  // never logged or traced
  bool started_ = false;
  bool pauseGame_ = false;
  bool appPaused_ = false;
  // Each listener hears what Tell gives it.
  Event<const std::function<void(const IronSourceListener&)>&> listeners_;
  std::map<AdFormat, State> states_;
  std::map<AdFormat, double> loadedAt_;  // real seconds, of the formats that are ready
  uint64_t shows_ = 0;
  std::optional<double> scaleBeforeAd_;  // the time scale the pause-game option set to 0
  uint64_t bannerLoad_ = 0;      // the latest banner request; an older one's outcome is dropped
  uint64_t bannerOnScreen_ = 0;  // the screen's id
};

}  // namespace mt
