// AdmobAdsManager: the adapter between the ad facade (AddsCalling) and the AdMob SDK
// (AdMobBackend, platform/ads/admob_sdk.h). The facade decides when AdMob is asked; the adapter
// decides how. It starts the SDK once privacy consent allows it, serves three banner kinds (the
// top banner, the adaptive banner, the rectangle at the bottom that the operation names call the
// native banner) and five full-screen slots (two interstitials sharing one ad unit, rewarded,
// rewarded interstitial, app open), and keeps them filled with a loading task.
//
// Hooks and when they run:
//   OnCreated      registers the first adapter as Instance() (a later one is neither registered
//                  nor destroyed)
//   OnSceneStart   the adapter's own start-up: this class's Initialize(), never an override, so
//                  a test's fake that overrides Initialize() starts nothing at scene start
//   OnDestroying   destroys every ad and banner view the adapter still holds
//
// Start-up (Initialize): sets the SDK's two options, starts the SDK at once when the consent
// service already says ads may be requested (an earlier run's answer), and always runs the
// consent flow (ads/consent/consent_flow.h), whose end starts the SDK when ads may be requested
// then. The SDK is started at most once at a time; a failed start is retried by the next
// Initialize() or consent completion. A started SDK loads the four full-screen slots at once
// and the app-open slot 2 game seconds later.
//
// Slots: readiness of the interstitials and the app-open ad is the SDK's word (CanShow), that of
// the two rewarded kinds their flags. An app-open ad expires 4 hours after it loaded, on the
// local clock (Engine::localClock). A low-memory device (Adds::HaveMemory false) loads the
// Static interstitial and app-open units and no rewarded kind at all. Every close or show
// failure of a full-screen ad restarts the loading task (LoadAds): the time scale goes back to 1
// at once, memory is reclaimed, and 1 game second later whatever is missing loads; then the
// facade's app-open gate opens. Several restarts within that second make one pass.
//
// Banners and rectangles: each request first destroys the previous view of its kind and then
// makes a new one, sized and placed by the device class (DeviceTypeChecker) and orientation. A
// failed top banner falls over to ironSource's banner, a failed adaptive banner to the in-house
// smart banner, a failed rectangle to the facade's in-house native unit, as the facade's
// switches allow.
//
// Ads and views are destroyed when replaced and never reused; an ad replaced while on screen is
// destroyed once it closes. Every SDK callback runs on the main thread and holds a handle to the
// adapter: one that comes after the adapter is gone does nothing. Every call into the SDK and
// every SDK event is in the trace (kind `sdk`, written by the SDK's side); the calls into the
// facade, ironSource and the in-house units are `ad` events with `from` "AdmobAdsManager". The
// adapter's own messages reach the log only with ShowDebug; the start-up and consent messages
// always do. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ads/consent/consent_flow.h"
#include "ads/networks/network_adapter.h"
#include "platform/ads/admob_sdk.h"
#include "platform/engine/engine.h"

namespace mt {

struct AdmobSentences;  // what the adapter logs for the events of one full-screen kind

class AdmobAdsManager : public NetworkAdapter<AdmobAdsManager, AdMobBackend> {
 public:
  static constexpr const char* kTraceName = "AdmobAdsManager";

  AdmobAdsManager() = default;
  // A copy (an object copied from a template) takes the configuration only: the SDK's ads and
  // views stay the original's, each owned by one adapter.
  AdmobAdsManager(const AdmobAdsManager& other)
      : NetworkAdapter(other), ShowDebug(other.ShowDebug) {}

  bool ShowDebug = false;          // the adapter's messages go to the log only when true
  TaskHandle LoadingTask;          // the loading task running now, if any
  bool BannerShowing = false;      // the adapter believes a top banner is on screen
  AdMobBanner bannerView;          // made by RequestBanner
  AdMobBanner AdaptivebannerView;  // made by RequestAdaptiveBanner
  AdMobBanner NativebannerView;    // the rectangle, made by RequestNativeBanner
  AdMobAd interstitial, secondinterstitial;
  bool RewardedAdLoaded = false;
  AdMobAd rewardedAd;
  AdMobAd rewardedInterstitialAd;
  bool RewardedInterstitialAdLoaded = false;
  LocalDateTime appOpenExpireTime;
  static constexpr std::chrono::hours APPOPEN_TIMEOUT{4};
  AdMobAd appOpenAd;

  // --- Start-up and consent.
  // Starts the SDK behind consent; safe to call more than once.
  virtual void Initialize();
  void InitializeGoogleMobileAds();
  void InitializeGoogleMobileAdsConsent();
  // The consent flow in normal mode; onComplete gets the error, or none.
  void GatherConsent(ConsentGathered onComplete);
  void ResetConsentInformation();
  // The SDK's start: none (never started, or failed), false (started, not finished), true.
  std::optional<bool> isInitialized() const;

  // --- Banners.
  virtual void RequestBanner();
  void RequestAdaptiveBanner();
  virtual void HideBanner();
  Task ShowInHouseAdaptiveBanner();
  virtual void RequestNativeBanner();
  virtual void HideNativeBanner();
  // A rectangle view exists, loaded or not.
  bool NativeStatus() const { return bool(NativebannerView); }
  Task ShowNativeInhouse();

  // --- Full-screen ads.
  virtual bool isInterstitialLoaded() const;
  virtual bool isSecondInterstitialLoaded() const;
  bool isRewardedLoaded() const { return RewardedAdLoaded; }
  bool isRewardedInterstitialLoaded() const { return RewardedInterstitialAdLoaded; }
  virtual bool IsAppOpenAdAvailable() const;
  void LoadInterstitial();
  void LoadSecondInterstitial();
  void LoadRewardedAd();
  void LoadRewardedInterstitial();
  void LoadAppOpenAd();
  // Restarts the loading task and sets the time scale to 1.
  virtual void LoadAds();
  virtual void ShowInterstitial();
  virtual void ShowSecondInterstitial();
  virtual void ShowRewardedAd();
  virtual void ShowRewardedInterstitial();
  virtual void ShowAppOpenAd();
  void DestroyAppOpenAd();

  // --- Utilities.
  // A fresh, empty ad request (no keywords, no extras) for each load. The SDK here takes no
  // request, so the loads carry nothing beyond their ad unit.
  struct AdRequest {};
  static AdRequest CreateRequest() { return {}; }
  void AdmobLog(const std::string& message) const;
  void ClearMemory() const;

  // The paid-event line: "<sentence> (currency: <code>, value: <micros>".
  static std::string PaidLog(const std::string& sentence, const AdPaid& paid);

 protected:
  void OnSceneStart() override;
  void OnDestroying() override;

 private:
  enum class Slot { First, Second };
  // The SDK for a new ad request (a load or a banner), or nullptr while the consent service says
  // ads may not be requested; the refusal is logged once until consent allows requests again.
  AdMobBackend* RequestingSdk();
  bool Showable(AdMobAd ad) const;
  Task LoadingAds();
  Task LoadAppOpenLater();
  void LoadInterstitialInto(Slot slot);
  AdMobAd& SlotAd(Slot slot) { return slot == Slot::First ? interstitial : secondinterstitial; }
  void DestroyBannerView(AdMobBanner& view);
  // A replaced ad: destroyed now, or once it closes when it is the one on screen.
  void Retire(AdMobAd ad);
  void Shown(AdMobAd ad);  // asked to show
  void Over(AdMobAd ad);   // closed or failed to show
  // The events of one full-screen ad of a kind; `flag` is the kind's readiness flag, if any.
  AdMobAdEvents FullScreenEvents(const AdmobSentences& say, AdMobAd ad,
                                 bool AdmobAdsManager::*flag);
  AdMobBannerEvents TopBannerEvents(bool adaptive);

  // The full-screen ads asked to show and not yet closed or failed, by id; true: replaced
  // meanwhile, to be destroyed once over.
  std::map<uint64_t, bool> showing_;
  TaskHandle appOpenLater_;
  bool requestsRefusedLogged_ = false;
};

}  // namespace mt
