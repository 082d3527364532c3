#include "ads/networks/iron_source_ads_manager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ads/config/add_ids.h"
#include "ads/config/ads_provider.h"
#include "platform/engine/memory_reclaim.h"
#include "platform/log/log.h"

namespace mt {
namespace {

// The text forms the event log lines join; a record the SDK leaves empty adds nothing.
std::string Text(const IronSourceAdInfo& info) {
  // Both fields must be empty for the record to count as empty; an ad unit without a network is
  // still printed.
  return info.adUnit.empty() && info.network.empty() ? "" : info.ToString();
}
std::string Text(const IronSourceError& error) {
  // A zero code with a message is still printed, and so is a non-zero code without one.
  return error.code == 0 && error.message.empty() ? "" : error.ToString();
}
std::string Text(const IronSourcePlacement& placement) {
  return placement.name.empty() ? "" : placement.ToString();
}

}  // namespace

void IronSourceAdsManager::Say(const std::string& text) {
  Log::Info(kLogPrefix + text);
}

std::optional<IronSourceBannerSize> IronSourceAdsManager::BannerSizeFor(Adds::BannerType banner,
                                                                        ENUM_Device_Type device) {
  switch (banner) {
    case Adds::BannerType::TopBanner:
      // Only the top banner depends on the device, and any type other than Tablet gets the
      // ordinary size.
      return device == ENUM_Device_Type::Tablet ? IronSourceBannerSize::Large
                                                : IronSourceBannerSize::Banner;
    case Adds::BannerType::SmartBanner:
      return IronSourceBannerSize::Smart;
    case Adds::BannerType::None:
      break;
  }
  return std::nullopt;
}

// --- Lifecycle -----------------------------------------------------------------------------

void IronSourceAdsManager::OnEnabled() {
  // This closure captures the adapter itself, unlike the SDK handlers, so the subscription must
  // not outlive it; the token is kept for OnDisabled to remove it.
  pauseForwarding_ =
      AddsCalling::onGamePaused.Add([this](bool isPaused) { OnAplicationPaused(isPaused); });
}

void IronSourceAdsManager::OnDisabled() {
  AddsCalling::onGamePaused.Remove(pauseForwarding_);
  pauseForwarding_ = 0;
}

void IronSourceAdsManager::OnSceneStart() {
  if (!IsInstance()) {
    // A second adapter would register every handler again and start the SDK twice.
    Log::Warning(std::string(kLogPrefix) +
                 "another ironSource adapter is registered; this one does not start the SDK");
    return;
  }
  StartTask(StartUp());
}

void IronSourceAdsManager::OnDestroying() {
  if (listener_ != 0)
    if (IronSourceBackend* backend = Sdk()) backend->RemoveListener(listener_);
  listener_ = 0;
  MediatedAdapter::OnDestroying();
}

Task IronSourceAdsManager::StartUp() {
  if (!HaveMemory()) {
    Say("this device is below the memory requirement; the SDK is not started");
    co_return;
  }
  IronSourceBackend* backend = Sdk();
  if (backend == nullptr) {
    Log::Warning(std::string(kLogPrefix) + "no ironSource SDK in this build; nothing is started");
    co_return;
  }
  RegisterEvents(*backend);
  backend->SetPauseGameWhileShown(true);
  FollowConsent();  // the SDK takes the player's privacy answer before it starts

  if (AddIds::JsonLink.empty()) {
    co_await WaitRealSeconds(kNoAdIdFileWait);
  } else {
    double since = engine().time().realTime;
    co_await WaitUntil([this, since] {
      return AdsProvider::Is_JsonLoaded || engine().time().realTime - since >= kAdIdFileWaitLimit;
    });
    if (!AdsProvider::Is_JsonLoaded)
      Log::Warning(std::string(kLogPrefix) + "the ad-id file has not loaded after " +
                   std::to_string(int(kAdIdFileWaitLimit)) +
                   " s; the SDK starts with the app key it has");
  }

  Say("validating the integration");
  backend->CheckIntegration();
  Say("plugin version " + backend->PluginVersion());
  Say("initialising the SDK");
  // Read now, so that a key from the remote ad-id file is the one used. It goes to the SDK only.
  backend->Start(AddIds::IronSourceAppKey);
}

// --- SDK events ----------------------------------------------------------------------------

void IronSourceAdsManager::RegisterEvents(IronSourceBackend& backend) {
  if (listener_ != 0) return;
  // The handlers hold a handle, not the adapter itself, so that an action never reaches an
  // adapter that is gone (its destruction also removes the listener).
  Handle<IronSourceAdsManager> self = handle<IronSourceAdsManager>();
  auto reload = [self] {
    if (IronSourceAdsManager* adapter = self.get()) adapter->LoadAds();
  };
  // The fields come in the SDK's order of events, which is the order they are registered in.
  listener_ = backend.AddListener({
      .initialised =
          [self, reload] {
            Say("I got SdkInitializationCompletedEvent");
            if (IronSourceAdsManager* adapter = self.get()) adapter->sdkStarted_ = true;
            reload();
          },
      .initFailed =
          [](const IronSourceError& error) {
            // Not one of the SDK's documented events for this adapter, but a start that failed
            // explains why nothing ever loads.
            Log::Warning(std::string(kLogPrefix) +
                         "I got SdkInitializationFailedEvent With Error " + Text(error));
          },
      .impression =
          [](const IronSourceImpression& impression) {
            Say("I got ImpressionDataReadyEvent ToString(): " + impression.text);
            Say("I got ImpressionDataReadyEvent allData: " + impression.allData);
          },
      .rewardedOpened =
          [self](const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdOpenedEvent With AdInfo " + Text(info));
            if (IronSourceAdsManager* adapter = self.get())
              adapter->rewardTickets_.Opened(info.show);
          },
      .rewardedClosed =
          [reload](const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdClosedEvent With AdInfo " + Text(info));
            reload();
          },
      .rewardedAvailable =
          [self](const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdAvailable With AdInfo " + Text(info));
            if (IronSourceAdsManager* adapter = self.get()) adapter->unavailableInARow_ = 0;
          },
      .rewardedUnavailable =
          [self] {
            Say("I got RewardedVideoOnAdUnavailable");
            if (IronSourceAdsManager* adapter = self.get()) {
              double wait = adapter->NextBackOff();
              adapter->unavailableInARow_ = std::min(adapter->unavailableInARow_ + 1, 30);
              adapter->AskForPass(wait);
            }
          },
      .rewardedShowFailed =
          [reload](const IronSourceError& error, const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdShowFailedEvent With Error" + Text(error) + "And AdInfo " +
                Text(info));
            reload();
          },
      .rewarded =
          [self](const IronSourcePlacement& placement, const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdRewardedEvent With Placement" + Text(placement) +
                "And AdInfo " + Text(info));
            // The request the show belongs to is paid, before or after the close.
            if (IronSourceAdsManager* adapter = self.get())
              adapter->rewardTickets_.Earned(info.show);
            else
              ToFacade("ClaimReward", [](AddsCalling& facade) { facade.ClaimReward(); });
          },
      .rewardedClicked =
          [](const IronSourcePlacement& placement, const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdClickedEvent With Placement" + Text(placement) +
                "And AdInfo " + Text(info));
          },
      .interstitialReady =
          [self](const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdReadyEvent With AdInfo " + Text(info));
            if (IronSourceAdsManager* adapter = self.get()) adapter->unavailableInARow_ = 0;
          },
      .interstitialLoadFailed =
          [](const IronSourceError& error) {
            // Logged only: the next loading pass asks again.
            Say("I got InterstitialOnAdLoadFailed With Error " + Text(error));
          },
      .interstitialOpened =
          [](const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdOpenedEvent With AdInfo " + Text(info));
          },
      .interstitialClicked =
          [](const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdClickedEvent With AdInfo " + Text(info));
          },
      .interstitialShowSucceeded =
          [](const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdShowSucceededEvent With AdInfo " + Text(info));
          },
      .interstitialShowFailed =
          [reload](const IronSourceError& error, const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdShowFailedEvent With Error " + Text(error) + " And AdInfo " +
                Text(info));
            reload();
          },
      .interstitialClosed =
          [reload](const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdClosedEvent With AdInfo " + Text(info));
            reload();
          },
      .bannerLoaded =
          [self](const IronSourceAdInfo& info) {
            Say("I got BannerOnAdLoadedEvent With AdInfo " + Text(info));
            if (IronSourceAdsManager* adapter = self.get()) adapter->bannerLoaded_ = true;
            HideUnit("TopBanner", &IH_AdsManager::TopBanner);
            HideUnit("SmartBanner", &IH_AdsManager::SmartBanner);
          },
      .bannerLoadFailed =
          [self](const IronSourceError& error) {
            Say("I got BannerOnAdLoadFailedEvent With Error " + Text(error));
            // A refresh that failed leaves the loaded banner on screen: nothing falls over.
            IronSourceAdsManager* adapter = self.get();
            if (adapter && adapter->bannerLoaded_) return;
            AddsCalling* facade = AddsCalling::Instance();
            if (facade && facade->ShowFailOverBanner)
              ToFacade("ShowInHouseBanner", [](AddsCalling& f) { f.ShowInHouseBanner(); });
          },
      .bannerClicked =
          [](const IronSourceAdInfo& info) {
            Say("I got BannerOnAdClickedEvent With AdInfo " + Text(info));
          },
      .bannerScreenPresented =
          [](const IronSourceAdInfo& info) {
            Say("I got BannerOnAdScreenPresentedEvent With AdInfo " + Text(info));
          },
      .bannerScreenDismissed =
          [](const IronSourceAdInfo& info) {
            Say("I got BannerOnAdScreenDismissedEvent With AdInfo " + Text(info));
          },
      .bannerLeftApplication =
          [](const IronSourceAdInfo& info) {
            Say("I got BannerOnAdLeftApplicationEvent With AdInfo " + Text(info));
          },
  });
}

// --- Formats -------------------------------------------------------------------------------

bool IronSourceAdsManager::IsInterstitialLoaded() {
  IronSourceBackend* backend = Sdk();
  return backend && backend->IsReady(AdFormat::Interstitial);
}

void IronSourceAdsManager::ShowInterstitial() {
  // Readiness may come from a derived class; the SDK may still be missing.
  IronSourceBackend* backend = Sdk();
  if (backend && IsInterstitialLoaded()) backend->Show(AdFormat::Interstitial);
}

bool IronSourceAdsManager::IsRewardedLoaded() {
  IronSourceBackend* backend = Sdk();
  return backend && backend->IsReady(AdFormat::Rewarded);
}

void IronSourceAdsManager::ShowRewarded() {
  // Readiness may come from a derived class; the SDK may still be missing.
  IronSourceBackend* backend = Sdk();
  if (backend && IsRewardedLoaded()) {
    rewardTickets_.Showing();
    backend->Show(AdFormat::Rewarded);
  }
}

void IronSourceAdsManager::LoadAds() {
  AskForPass(kPassWait);
}

double IronSourceAdsManager::NextBackOff() const {
  return std::min(kPassWait * std::ldexp(1.0, unavailableInARow_), kLongestBackOff);
}

void IronSourceAdsManager::AskForPass(double wait) {
  if (passLoaded_ && LoadingTask.Running()) {
    // The running pass reopens the gate first; the shortest wait asked for meanwhile follows.
    nextPassWait_ = nextPassWait_ ? std::min(*nextPassWait_, wait) : wait;
    return;
  }
  // A pass still waiting to load is replaced, never by one that waits longer than it did.
  if (LoadingTask.Running()) wait = std::min(wait, passWait_);
  LoadingTask.Stop();
  nextPassWait_.reset();
  LoadingTask = StartTask(LoadingAds(wait));
}

Task IronSourceAdsManager::LoadingAds(double wait) {
  for (;;) {
    passLoaded_ = false;
    passWait_ = wait;
    ClearMemory();
    co_await WaitGameSeconds(wait);
    if (HaveMemory()) {
      IronSourceBackend* backend = Sdk();
      if (backend && sdkStarted_) {
        if (!backend->IsReady(AdFormat::Interstitial)) backend->Load(AdFormat::Interstitial);
        if (!backend->IsReady(AdFormat::Rewarded)) backend->Load(AdFormat::Rewarded);
      } else {
        // A load before the start can only fail, and a rewarded video's failure would ask for
        // another pass at once; the start's completion runs the first real pass.
        Say("the SDK has not started; nothing is loaded yet");
      }
    }
    passLoaded_ = true;
    co_await WaitGameSeconds(kPassWait);
    passLoaded_ = false;
    ToFacade("AppOpenState", [](AddsCalling& facade) { facade.AppOpenState(true); });
    if (!nextPassWait_) co_return;
    wait = *std::exchange(nextPassWait_, std::nullopt);
  }
}

void IronSourceAdsManager::ShowBanner() {
  ToFacade("HideBanner", [](AddsCalling& facade) { facade.HideBanner(); });
  bannerLoaded_ = false;
  Adds* adds = Adds::Instance();
  if (adds == nullptr) return;
  std::optional<IronSourceBannerSize> size =
      BannerSizeFor(adds->Banner, DeviceTypeChecker::GetDeviceType(engine().device()));
  if (!size) return;
  if (IronSourceBackend* backend = Sdk()) backend->RequestBanner(*size);
}

void IronSourceAdsManager::HideBanner() {
  bannerLoaded_ = false;
  if (IronSourceBackend* backend = Sdk()) backend->RemoveBanner();
}

void IronSourceAdsManager::OnAplicationPaused(bool isPaused) {
  Say(std::string("OnAplicationPaused: ") + (isPaused ? "True" : "False"));
  if (IronSourceBackend* backend = Sdk()) backend->SetAppPaused(isPaused);
}

void IronSourceAdsManager::Validate_IronSource() {
  if (IronSourceBackend* backend = Sdk()) backend->CheckIntegration();
}

void IronSourceAdsManager::ClearMemory() {
  // LoadingAds calls this before its first wait, so memory is given back ahead of any new request.
  // It is virtual, so a derived adapter can replace the step.
  ReclaimMemory("IronSourceAdsManager.ClearMemory");
}

}  // namespace mt
