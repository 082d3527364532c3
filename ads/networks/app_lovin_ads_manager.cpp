#include "ads/networks/app_lovin_ads_manager.h"

#include <optional>

#include "ads/config/add_ids.h"
#include "ads/config/sdk_key_manager.h"
#include "platform/ads/max_sdk.h"
#include "platform/engine/memory_reclaim.h"
#include "platform/log/log.h"

namespace mt {
namespace {

constexpr double kStartDelayRealSeconds = 3;
constexpr double kReloadDelayGameSeconds = 1;

// Maps a format to its index in listeners_. Interstitial takes 0 through the default branch, so a
// further format needs its own case and a larger array, or Listen would replace the interstitial's
// listener with the new one.
size_t Slot(AdFormat format) {
  switch (format) {
    case AdFormat::Rewarded:
      return 1;
    case AdFormat::AppOpen:
      return 2;
    default:
      return 0;
  }
}

// The handler of a closed or failed display: a new loading pass, while the adapter lives.
auto ReloadOf(Handle<AppLovinAdsManager> self) {
  // The generic parameter list lets one closure serve both the hidden and the displayFailed event,
  // whatever arguments each carries. The handle is resolved when the event arrives, not when the
  // closure is made.
  return [self](auto&&...) {
    if (AppLovinAdsManager* adapter = self.get()) adapter->LoadAds();
  };
}

}  // namespace

// --- Lifecycle -----------------------------------------------------------------------------

void AppLovinAdsManager::OnSceneStart() {
  // Only the registered adapter starts the SDK: a second one would hear every event again.
  if (IsInstance()) StartTask(Init());
}

void AppLovinAdsManager::OnDestroying() {
  if (MaxBackend* sdk = Sdk()) {
    if (startListener_ != 0) sdk->RemoveListener(startListener_);
    for (int id : listeners_)
      if (id != 0) sdk->RemoveListener(id);
  }
  startListener_ = 0;
  listeners_ = {};
  MediatedAdapter::OnDestroying();
}

Task AppLovinAdsManager::Init() {
  co_await WaitRealSeconds(kStartDelayRealSeconds);
  if (!HaveMemory()) co_return;  // never started in this run
  MaxBackend* sdk = Sdk();
  if (sdk == nullptr) {
    Log::Warning("AppLovin MAX: no SDK in this build; the adapter serves no ads");
    co_return;
  }
  std::optional<SdkKeyScriptable> asset = SdkKeyManager::GetSdkObject();
  if (!asset || asset->ApplovinSdkKey.empty()) {
    // The SDK cannot start without its key; asking it to would only fail.
    Log::Warning(
        "AppLovin MAX: no SDK key (the \"ApplovinSdkKey\" asset is missing or empty and "
        "MIROTALE_APPLOVIN_SDK_KEY is not set); the SDK is not started");
    co_return;
  }
  if (startListener_ == 0) {
    Handle<AppLovinAdsManager> self = handle<AppLovinAdsManager>();
    startListener_ = sdk->AddStartListener([self](const MaxStartInfo& info) {
      if (AppLovinAdsManager* adapter = self.get()) adapter->OnSdkInitialized(info.started);
    });
  }
  sdk->SetKey(asset->ApplovinSdkKey.Reveal());
  FollowConsent();  // the SDK takes the player's privacy answer before it starts
  sdk->Start();
  Logger("Initializing");
}

void AppLovinAdsManager::OnSdkInitialized(bool started) {
  // The SDK's configuration is not inspected. A failed start still registers the events, so
  // that the loads it refuses now, and every later one, are heard and logged.
  if (!started) Log::Warning("AppLovin MAX: the SDK did not start; its loads will fail");
  // Each of these registers its listener before its first load, so the outcome of that load is
  // already heard.
  InitializeInterstitialAds();
  InitializeRewardedAds();
  InitializeAppOpen();
}

void AppLovinAdsManager::Listen(AdFormat format, MaxAdListener listener) {
  MaxBackend* sdk = Sdk();
  if (sdk == nullptr) return;
  // A reference into the array, so the new id overwrites the old one in place. If the rewarded
  // slot holds 5 and the SDK returns 9, listener 5 is removed and slot 1 becomes 9. Without the
  // removal both listeners would hear one reward and claim it twice.
  int& id = listeners_[Slot(format)];
  if (id != 0) sdk->RemoveListener(id);
  id = sdk->AddListener(format, std::move(listener));
}

// --- Events --------------------------------------------------------------------------------

void AppLovinAdsManager::InitializeInterstitialAds() {
  Handle<AppLovinAdsManager> self = handle<AppLovinAdsManager>();
  // Shared by the two events that end a display. A failed load is only logged, so it does not
  // trigger an immediate retry; the next loading pass asks again.
  auto reload = ReloadOf(self);
  Listen(AdFormat::Interstitial,
         {.loaded = [](const std::string&, const MaxAdInfo&) { Log::Info("Loaded Inter"); },
          .loadFailed = [](const std::string&,
                           const MaxError& error) { Log::Warning(error.ToString()); },
          .displayed = {},
          .clicked = {},
          .revenuePaid = {},
          .hidden = reload,
          .displayFailed = reload,
          .rewarded = {}});
  LoadInterstitial();
}

void AppLovinAdsManager::InitializeRewardedAds() {
  Handle<AppLovinAdsManager> self = handle<AppLovinAdsManager>();
  auto reload = ReloadOf(self);
  Listen(AdFormat::Rewarded,
         {.loaded = [](const std::string&, const MaxAdInfo&) { Log::Info("Loaded Rewarded"); },
          .loadFailed = [](const std::string&,
                           const MaxError& error) { Log::Warning(error.ToString()); },
          .displayed =
              [self](const std::string&, const MaxAdInfo& info) {
                if (AppLovinAdsManager* adapter = self.get())
                  adapter->rewardTickets_.Opened(info.show);
              },
          .clicked = {},
          .revenuePaid = {},
          .hidden = reload,
          .displayFailed = reload,
          // The label and the amount are the SDK's; the facade's reward of the request the
          // show belongs to is what pays, whether it comes before or after the close.
          .rewarded =
              [self](const std::string&, const MaxReward&, const MaxAdInfo& info) {
                if (AppLovinAdsManager* adapter = self.get())
                  adapter->rewardTickets_.Earned(info.show);
              }});
  LoadRewardedAd();
}

void AppLovinAdsManager::InitializeAppOpen() {
  Handle<AppLovinAdsManager> self = handle<AppLovinAdsManager>();
  auto reload = ReloadOf(self);
  Listen(AdFormat::AppOpen, {.loaded =
                                 [self](const std::string&, const MaxAdInfo&) {
                                   // App-open results go through Logger and so appear only with
                                   // ShowDebug, load failures included; the other two formats log
                                   // theirs unconditionally.
                                   if (AppLovinAdsManager* adapter = self.get())
                                     adapter->Logger("Loaded AppOpen");
                                 },
                             .loadFailed =
                                 [self](const std::string&, const MaxError& error) {
                                   if (AppLovinAdsManager* adapter = self.get())
                                     adapter->Logger(error.ToString());
                                 },
                             .displayed = {},
                             .clicked = {},
                             .revenuePaid = {},
                             .hidden = reload,
                             .displayFailed = reload,
                             .rewarded = {}});
  LoadAppOpenAd();
}

// --- Readiness, loads and shows ------------------------------------------------------------

bool AppLovinAdsManager::IsInterstitialLoaded() {
  MaxBackend* sdk = Sdk();
  return sdk && sdk->IsReady(AdFormat::Interstitial, AddIds::AppLovinInterstitialId);
}

void AppLovinAdsManager::ShowInterstitial() {
  // Sdk() is dereferenced on the strength of the readiness answer, which in this class is true
  // only when a backend exists. The other two shows rely on the same rule.
  if (IsInterstitialLoaded()) Sdk()->Show(AdFormat::Interstitial, AddIds::AppLovinInterstitialId);
}

bool AppLovinAdsManager::IsRewardedLoaded() {
  MaxBackend* sdk = Sdk();
  return sdk && sdk->IsReady(AdFormat::Rewarded, AddIds::AppLovinRVId);
}

void AppLovinAdsManager::ShowRewarded() {
  if (HaveMemory() && IsRewardedLoaded()) {
    rewardTickets_.Showing();
    Sdk()->Show(AdFormat::Rewarded, AddIds::AppLovinRVId);
  }
}

void AppLovinAdsManager::LoadInterstitial() {
  MaxBackend* sdk = Sdk();
  // An ad that is already ready is kept, so calling this repeatedly does not request a second one.
  if (sdk && HaveMemory() && !IsInterstitialLoaded())
    sdk->Load(AdFormat::Interstitial, AddIds::AppLovinInterstitialId);
}

void AppLovinAdsManager::LoadRewardedAd() {
  MaxBackend* sdk = Sdk();
  if (sdk && HaveMemory() && !IsRewardedLoaded())
    sdk->Load(AdFormat::Rewarded, AddIds::AppLovinRVId);
}

bool AppLovinAdsManager::IsAppOpenAdAvailable() const {
  MaxBackend* sdk = Sdk();
  return sdk && sdk->IsReady(AdFormat::AppOpen, AddIds::AppLovinAOId);
}

void AppLovinAdsManager::LoadAppOpenAd() {
  MaxBackend* sdk = Sdk();
  // The loading task calls this inside its own memory test; the untested path is a direct call,
  // such as the first load in InitializeAppOpen.
  if (sdk && !IsAppOpenAdAvailable()) sdk->Load(AdFormat::AppOpen, AddIds::AppLovinAOId);
}

void AppLovinAdsManager::ShowAppOpenAd() {
  // When nothing is ready this call shows nothing, and the loading pass does not show the ad once
  // it arrives: the caller has to ask again.
  if (IsAppOpenAdAvailable())
    Sdk()->Show(AdFormat::AppOpen, AddIds::AppLovinAOId);
  else
    LoadAds();
}

// --- The loading task ----------------------------------------------------------------------

void AppLovinAdsManager::LoadAds() {
  // Stopping the old pass first merges requests that come close together. Calls at 0 s and 0.6 s
  // give one round of loads at about 1.6 s, and the stopped pass leaves the reopening of the gate
  // to its successor.
  LoadingTask_.Stop();
  LoadingTask_ = StartTask(LoadingAds());
}

Task AppLovinAdsManager::LoadingAds() {
  ClearMemory();
  co_await WaitGameSeconds(kReloadDelayGameSeconds);
  if (HaveMemory()) {
    // Each load asks the SDK only for a format that is not ready.
    LoadInterstitial();
    LoadRewardedAd();
    LoadAppOpenAd();
  }
  // Outside the memory test on purpose of order: a pass that loads nothing must still reopen the
  // gate, or it would stay as the last show left it.
  ReopenAppOpen();
}

void AppLovinAdsManager::ClearMemory() {
  ReclaimMemory("AppLovinAdsManager.ClearMemory");
}

// --- The facade, the debugger and the log --------------------------------------------------

void AppLovinAdsManager::ReopenAppOpen() const {
  ToFacade("AppOpenState", [](AddsCalling& facade) { facade.AppOpenState(true); });
}

void AppLovinAdsManager::OpenDebugger() {
  if (MaxBackend* sdk = Sdk()) sdk->OpenDebugger();
}

void AppLovinAdsManager::Logger(std::string_view message) const {
  // Holds back routine messages only. The start-up warnings call Log::Warning directly and appear
  // whatever ShowDebug says.
  if (ShowDebug) Log::Info(message);
}

}  // namespace mt
