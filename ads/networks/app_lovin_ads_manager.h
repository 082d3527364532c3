// AppLovinAdsManager: the AppLovin MAX adapter. It connects the ad facade (AddsCalling) to the
// MAX mediation SDK (MaxBackend, platform/ads/max_sdk.h) for three full-screen formats:
// interstitial, rewarded and app open. It serves no banners.
//
// Lifecycle, in order:
//   created       the first adapter created registers as Instance(); a later one is neither
//                 registered nor destroyed, and starts nothing
//   scene start   the task Init() waits 3 real seconds, then (on a device with the memory the
//                 ad settings ask for) registers for the SDK's start, hands it the SDK key of
//                 the "ApplovinSdkKey" asset and the player's privacy answer (told again
//                 whenever it changes, FollowConsent) and starts it
//   SDK started   each format registers its events and makes its first load
//   from then on  every close or display failure of an ad restarts the loading task (LoadAds),
//                 which gives memory back, waits 1 game second, loads every format that is not
//                 ready, and reopens the facade's app-open gate; the facade restarts it too when
//                 it finds nothing to show
// A reward the SDK reports pays the facade's reward of the request its show belongs to, before or
// after the close (reward_tickets.h).
//
// The adapter keeps no ad state of its own: readiness is asked of the SDK by ad-unit id, and
// the ids (AddIds::AppLovinInterstitialId, AppLovinRVId, AppLovinAOId) are read at every call,
// so ids replaced by the remote ad-id file take effect on the next load. A load asked for before
// the SDK has started is still made (the SDK refuses it); the adapter does not wait.
//
// On a device below the memory requirement (Adds::HaveMemory() false) the SDK is never started,
// nothing is loaded and no rewarded ad is shown; interstitial and app-open shows still ask the
// SDK, which has nothing.
//
// The SDK key is a Secret revealed only in the call that hands it to the SDK: it is never
// logged or traced, whatever ShowDebug says. Without a key (no asset, or an empty one with no
// MIROTALE_APPLOVIN_SDK_KEY) the SDK cannot start: a warning says so and the adapter serves
// nothing.
//
// Without a MAX SDK in the engine's backends every readiness reads false and every call does
// nothing. Every SDK callback is taken on the main thread and is dropped once the adapter is
// gone. A stand-in deriving from this class overrides the operations it answers; overriding
// OnSceneStart as well keeps it from ever reaching the SDK.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ads/networks/network_adapter.h"
#include "ads/networks/reward_tickets.h"
#include "platform/ads/ad_sandbox.h"
#include "platform/ads/max_sdk.h"
#include "platform/engine/engine.h"

namespace mt {

class AppLovinAdsManager : public MediatedAdapter<AppLovinAdsManager, MaxBackend> {
 public:
  static constexpr const char* kTraceName = "AppLovinAdsManager";

  // Scene configuration: Logger writes its messages to the log.
  bool ShowDebug = false;

  // --- IAdsInterface.
  // The SDK's answer for an interstitial of AppLovinInterstitialId.
  bool IsInterstitialLoaded() override;
  // Shows it when it is ready (no placement, no custom data).
  void ShowInterstitial() override;
  // The SDK's answer for a rewarded ad of AppLovinRVId.
  bool IsRewardedLoaded() override;
  // Shows it when the device has the memory and it is ready.
  void ShowRewarded() override;

  // --- Loads: each asks the SDK only when nothing of its format is ready.
  virtual void LoadInterstitial();  // needs the memory
  virtual void LoadRewardedAd();    // needs the memory
  virtual void LoadAppOpenAd();     // no memory test

  // --- App-open ads.
  // The SDK's answer for an app-open ad of AppLovinAOId.
  virtual bool IsAppOpenAdAvailable() const;
  // Shows it when it is available; otherwise LoadAds().
  virtual void ShowAppOpenAd();

  // --- Each registers its format's SDK events, then makes the format's first load.
  virtual void InitializeInterstitialAds();
  virtual void InitializeRewardedAds();
  virtual void InitializeAppOpen();

  // Stops the loading task if one runs and starts a new one (the reload cycle). Unlike the AdMob
  // adapter it leaves the game's time scale alone.
  virtual void LoadAds();
  // Opens the SDK's mediation debugger (the ad test panel).
  virtual void OpenDebugger();
  // Writes the message to the log when ShowDebug is set.
  void Logger(std::string_view message) const;
  // Gives memory back before loads (platform/engine/memory_reclaim.h).
  static void ClearMemory();

  // The loading task that runs now, or the last one (it may be over).
  const TaskHandle& LoadingTask() const { return LoadingTask_; }

 protected:
  void OnSceneStart() override;
  void OnDestroying() override;

  // The start-up task: 3 real seconds, then the SDK's start.
  Task Init();
  // The loading task.
  Task LoadingAds();

 private:
  // Heard from the SDK when its start is over.
  void OnSdkInitialized(bool started);
  // Registers the format's listener, replacing the one registered before.
  void Listen(AdFormat format, MaxAdListener listener);
  void ReopenAppOpen() const;

  TaskHandle LoadingTask_;
  RewardTickets rewardTickets_{kTraceName};  // which request each shown ad pays
  int startListener_ = 0;
  std::array<int, 3> listeners_ = {};  // interstitial, rewarded, app open; 0: none
};

}  // namespace mt
