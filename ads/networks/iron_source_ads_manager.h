// IronSourceAdsManager: the ironSource adapter. It connects the ad facade (AddsCalling) to the
// ironSource SDK (IronSourceBackend, platform/ads/ironsource_sdk.h) for interstitials, rewarded
// video and the top banner; it is one of the two mediated networks behind IAdsInterface, the
// facade's banner network inside the region, and the fail-over of the AdMob banner.
//
// Start-up (a task started when the scene starts, on the registered instance only):
//   1. on a device below the memory requirement (Adds::HaveMemory() false), nothing more: no
//      handlers, no initialisation, and the loading task loads nothing;
//   2. every SDK event handler is registered, in one listener whose fields come in the SDK's
//      order: initialisation, impression data, the seven rewarded-video events, the seven
//      interstitial events, the six banner events;
//   3. the SDK's option that pauses the game while an ad is shown is turned on, and the SDK is
//      told the player's privacy answer, again whenever it changes (FollowConsent);
//   4. with no remote ad-id file (AddIds::JsonLink empty) it waits 2 real seconds; otherwise
//      until AdsProvider::Is_JsonLoaded, checked once per frame, but never longer than
//      kAdIdFileWaitLimit real seconds, so that a download that never ends (or no AdsProvider at
//      all) cannot keep the SDK from starting: past the limit it starts with the key it has and
//      says so in the log;
//   5. the integration is validated, the plugin's version logged, and the SDK initialised with
//      AddIds::IronSourceAppKey read at that moment (a key from the remote file is used). The key
//      is handed to the SDK and nowhere else: never to the log or the trace.
//
// The loading task (LoadAds() starts it): reclaim memory, wait 0.5 game seconds, load an
// interstitial and a rewarded video when none is ready (only with enough memory and once the
// SDK has started: a load before that can only fail), wait 0.5 game seconds, then reopen the
// facade's app-open gate (AppOpenState(true)), also on a low-memory device. The
// initialisation's completion starts the first pass; every close, every show failure and every
// rewarded-video-unavailable event asks for another. A pass asked for during the first wait
// replaces the pending one (several closes make one pass); once a pass has made its loads it
// runs to its end and reopens the gate, and the pass asked for meanwhile follows it. So the
// unavailable event of a pass's own load, which comes during its second wait, can never keep
// the gate shut.
//
// Back-off: the pass an unavailable event asks for waits kPassWait doubled for each such event
// in a row since the last fill (0.5 s, 1 s, 2 s ... never more than kLongestBackOff), so a
// rewarded video that keeps failing is asked for less and less often; a fill of either format
// starts the doubling again. Passes for a close, a show failure, the start or the facade wait
// kPassWait. The adapter keeps no ad state: readiness is asked of the SDK each time.
//
// Every SDK event writes one log line, kLogPrefix and the event's handler name with its
// arguments, before its action (a reward pays the facade's reward of the request its show belongs
// to, before or after the close (reward_tickets.h); a loaded banner hides the in-house banners; a
// failed one falls over to the in-house banner when the facade allows it, unless it is the
// failed refresh of a banner that had loaded, which stays on screen). While the component is
// enabled it forwards the facade's onGamePaused to the SDK.
//
// The first one created registers as Instance(); a later one is neither registered nor
// destroyed, and does not start the SDK a second time. Every member the facade calls is
// virtual: a test derives a fake from this class, and a fake that overrides OnSceneStart (or
// lives where the engine has no IronSourceBackend) never starts the SDK. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "ads/config/adds.h"
#include "ads/networks/network_adapter.h"
#include "ads/networks/reward_tickets.h"
#include "platform/ads/ironsource_sdk.h"
#include "platform/android/device_type.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"

namespace mt {

class IronSourceAdsManager : public MediatedAdapter<IronSourceAdsManager, IronSourceBackend> {
 public:
  static constexpr const char* kTraceName = "IronSourceAdsManager";
  // The prefix of every line this adapter logs.
  static constexpr const char* kLogPrefix = "IronSourceAdsManager: ";
  // Real seconds the start waits when there is no remote ad-id file.
  static constexpr double kNoAdIdFileWait = 2;
  // Game seconds a loading pass waits before its loads, and again before it reopens the gate.
  static constexpr double kPassWait = 0.5;
  // The longest wait of a pass that an unavailable rewarded video asked for, in game seconds.
  static constexpr double kLongestBackOff = 60;
  // Real seconds the start waits at most for the remote ad-id file: longer than the download's
  // own limit (the whole transfer in 30 s), so that only a download that never reports an end
  // runs into it.
  static constexpr double kAdIdFileWaitLimit = 35;

  // The loading task now running, if any.
  TaskHandle LoadingTask;

  // --- IAdsInterface: readiness is the SDK's answer; a show without a ready ad does nothing.
  bool IsInterstitialLoaded() override;
  void ShowInterstitial() override;
  bool IsRewardedLoaded() override;
  void ShowRewarded() override;

  // Asks for a loading pass (see above): a new one, or the next after the one that has loaded.
  virtual void LoadAds();
  // The wait before the loads of the pass the next unavailable event asks for, in game seconds.
  double NextBackOff() const;
  // Removes every banner (through the facade), then asks the SDK for a banner at the top of the
  // screen of the size for the settings' banner type and this device; none for BannerType::None.
  virtual void ShowBanner();
  // Asks the SDK to destroy its banner.
  virtual void HideBanner();
  // Logs the value and passes it to the SDK (true: the application goes to the background).
  virtual void OnAplicationPaused(bool isPaused);
  // Asks the SDK to check its integration (for scene controls).
  virtual void Validate_IronSource();
  // Gives memory back: what nothing references, then unused assets (ReclaimMemory).
  virtual void ClearMemory();

  // The SDK banner size for a banner type on a device type: TopBanner gives "BANNER" on a phone
  // and "LARGE" on a tablet, SmartBanner "SMART" on both, None no banner.
  static std::optional<IronSourceBannerSize> BannerSizeFor(Adds::BannerType banner,
                                                           ENUM_Device_Type device);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnSceneStart() override;
  void OnDestroying() override;

 private:
  Task StartUp();
  // Asks for a pass that waits `wait` game seconds before its loads.
  void AskForPass(double wait);
  Task LoadingAds(double wait);
  void RegisterEvents(IronSourceBackend& sdk);
  // Logs kLogPrefix + text.
  static void Say(const std::string& text);

  EventToken pauseForwarding_ = 0;
  int listener_ = 0;                    // the SDK listener's id; 0: none registered
  bool sdkStarted_ = false;             // the SDK reported its initialisation completed
  bool passLoaded_ = false;             // the running pass has made its loads and runs to its end
  double passWait_ = kPassWait;         // the running pass's wait before its loads
  std::optional<double> nextPassWait_;  // a pass asked for while the running one ends
  int unavailableInARow_ = 0;           // unavailable events since the last fill
  bool bannerLoaded_ = false;  // the banner asked for last has loaded: a failure now is a refresh's
  RewardTickets rewardTickets_{kTraceName};  // which request each shown ad pays
};

}  // namespace mt
