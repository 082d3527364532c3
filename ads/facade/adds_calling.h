// AddsCalling: the ad facade, the one entry point through which the game asks for ads.
//
// For every full-screen request it applies the stored skip counters ("Show_Ads",
// "Miss_Second_Ad", "LessAds"), orders the two mediated networks (AppLovin MAX and ironSource,
// from the ad settings' PrefKey or RussiaPrefKey by the stored region flag "IsRussia"), asks the
// networks in a fixed order and, when none has an ad ready, asks every adapter to reload and
// shows an in-house unit instead. It keeps the pending reward of a rewarded request and pays it
// when an adapter reports it earned. It also decides who shows the banner and the native banner,
// shows app-open ads at start-up and on every return to the app (behind a gate that keeps them
// away from the facade's own full-screen ads), runs the game clock at normal speed for a moment
// around an app-open attempt or a rating visit, and opens the rating prompt and the store page.
//
// Every component it reaches (the adapters, the in-house registry, the popups, the banner-hiding
// screens' state) may be absent: a missing adapter counts as a network with nothing ready, and
// every call into another component goes through Reach (reach.h), so the trace shows whether it
// was delivered. Nothing is reported to callers.
//
// The first facade created registers as Instance(); a later one is neither registered nor
// destroyed. The facade lives on the ad settings' persistent object for the whole run. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "frame/singleton.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"

namespace mt {

class IAdsInterface;
class AdmobAdsManager;
class AppLovinAdsManager;
class IronSourceAdsManager;

class AddsCalling : public Component {
 public:
  // The registered facade, or nullptr.
  static AddsCalling* Instance() { return _instance.get(); }

  // The pending reward: at most one (a new rewarded request replaces it); ClaimReward pays it.
  static inline Event<> Reward;
  // Raised with true when the application is paused and false when it resumes.
  static inline Event<bool> onGamePaused;

  bool ShowFailOverBanner = true;        // a failed network banner falls over to the next source
  bool ShowFailOverNativeBanner = true;  // the same for the native banner

  // --- Predicates.
  // Ads are switched off: the settings' DisableAds, or a stored "SubscriptionOffer" or "adspur".
  bool NoAdsPurchased() const;
  // The stored region flag "IsRussia" is set.
  bool IsInRussia() const;
  // The stored "Show_Ads" is non-zero.
  bool CanShowAd() const;
  // In-house units are switched off (the settings' DisableInhouse).
  bool InhouseDisabled() const;
  // The app-open gate is open.
  bool CanShowAppOpen() const { return canShowAppOpen_; }

  // --- Full-screen requests.
  // Orders the two mediated networks by RussiaPrefKey (isRussia) or PrefKey.
  void AssignAdNetwork(bool isRussia);
  // The game's interstitial request, with the skip counters.
  void ShowAds();
  // An interstitial request without the skip counters.
  void ShowInAppsAdds();
  // A rewarded request; m_Reward (when given) replaces the pending reward.
  void ShowRewardedAds(std::function<void()> m_Reward);
  // Pays out the pending reward once and clears it.
  void ClaimReward();
  // The rewarded request an ad shown now would pay: an adapter takes it when it shows a rewarded
  // ad and claims with it, so that a reward reported late (after the close, after the next
  // request) pays its own request. The reward of a request whose ticket was taken is kept when
  // a newer request replaces it, until it is claimed (the last few only).
  uint64_t RewardTicket();
  // Pays the ticket's reward once; nothing when it was paid or dropped.
  void ClaimReward(uint64_t ticket);
  // The in-house fallback: the rating prompt soon, banners hidden, the in-house unit shown.
  void InHouseAds();
  // Closes the app-open gate and hides the big in-house unit.
  void RestrictAppOpen();

  // --- Hiding.
  void HideBanner();
  void HideNativeBanner();
  void HideAllAds();
  // Switches ads off for good on this device ("adspur").
  void RemoveAdds();

  // --- Banners.
  void ShowBanner();
  void ShowInHouseBanner();
  Task ShowingInHouseBanner();
  void ShowNativeAd();
  void ShowNativeInhouseAd();

  // --- App-open ads.
  void ShowAppOpenAd();
  // Cancels the pending delayed app-open attempt and starts one 0.25 real seconds away.
  void ShowGamePausedAppOpen();
  // The adapters' reload cycles open the gate with true; false closes it.
  void AppOpenState(bool status);

  // --- Rating and the store.
  void ShowRating();
  void MoreGames();
  void ShowNativeRating();

  // A task, for the caller to start on its own component: calls m_Function at once and then
  // every `Delay` real seconds until `duration` real seconds have passed.
  static Task RunFunctionForDuration(std::function<void()> m_Function, float duration, float Delay);

  // The mediated networks in the order of the last request (nullptr: absent).
  IAdsInterface* FirstAdNetwork() const { return firstAdNetwork_; }
  IAdsInterface* SecondAdNetwork() const { return secondAdNetwork_; }

  static void RegisterOperations();

 protected:
  void OnCreated() override;
  void OnSceneStart() override;
  void OnDestroying() override;
  void OnAppPause(bool paused) override;

 private:
  bool LowMemory() const;
  void InterstitialAds();
  void AdmobInterstitialAds();
  void RussiaInterstitialAds();
  void RewardedAds();
  void AdmobRewardedAds();
  void RussiaRewardedAds();
  // Asks the mediated networks in order; true when one showed.
  bool ShowMediatedInterstitial();
  bool ShowMediatedRewarded();
  // AdMob's rewarded formats, the rewarded interstitial first; true when one showed.
  bool ShowAdmobRewarded();
  void ReloadEverything(bool withAdmob);
  Task InHouseNativeTask();
  Task DelayedAppOpen();
  Task SetTime();

  uint64_t rewardTicket_ = 1;  // the pending reward's request
  bool rewardTicketTaken_ = false;
  std::map<uint64_t, Event<>> rewardsOfShownAds_;  // earlier requests', by ticket
  bool canShowAppOpen_ = true;
  TaskHandle appOpenTask_;
  IAdsInterface* firstAdNetwork_ = nullptr;
  IAdsInterface* secondAdNetwork_ = nullptr;

  static inline FirstInstance<AddsCalling> _instance;
};

}  // namespace mt
