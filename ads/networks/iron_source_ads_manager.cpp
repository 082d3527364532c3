#include "ads/networks/iron_source_ads_manager.h"

#include <utility>

#include "ads/config/add_ids.h"
#include "ads/config/ads_provider.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/reach.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "platform/engine/memory_reclaim.h"
#include "platform/log/log.h"

namespace mt {
namespace {

constexpr const char* kFrom = "IronSourceAdsManager";

// The text forms the event log lines join; a record the SDK leaves empty adds nothing.
std::string Text(const IronSourceAdInfo& info) {
  return info.adUnit.empty() && info.network.empty() ? "" : info.ToString();
}
std::string Text(const IronSourceError& error) {
  return error.code == 0 && error.message.empty() ? "" : error.ToString();
}
std::string Text(const IronSourcePlacement& placement) {
  return placement.name.empty() ? "" : placement.ToString();
}

void ToFacade(const char* call, void (*forward)(AddsCalling&)) {
  Reach<AddsCalling>(std::string("AddsCalling.") + call, kFrom, forward);
}

void HideInHouseBanners() {
  using Unit = CrossPromoController* IH_AdsManager::*;
  for (const std::pair<const char*, Unit>& banner :
       {std::pair<const char*, Unit>{"TopBanner", &IH_AdsManager::TopBanner},
        std::pair<const char*, Unit>{"SmartBanner", &IH_AdsManager::SmartBanner}}) {
    Unit unit = banner.second;
    Reach<IH_AdsManager>(std::string("IH_AdsManager.") + banner.first + ".HideInhouseAd", kFrom,
                         [unit](IH_AdsManager& registry) {
                           if (CrossPromoController* controller = registry.*unit)
                             controller->HideInhouseAd();
                         });
  }
}

}  // namespace

void IronSourceAdsManager::Say(const std::string& text) {
  Log::Info(kLogPrefix + text);
}

std::optional<IronSourceBannerSize> IronSourceAdsManager::BannerSizeFor(Adds::BannerType banner,
                                                                        ENUM_Device_Type device) {
  switch (banner) {
    case Adds::BannerType::TopBanner:
      return device == ENUM_Device_Type::Tablet ? IronSourceBannerSize::Large
                                                : IronSourceBannerSize::Banner;
    case Adds::BannerType::SmartBanner:
      return IronSourceBannerSize::Smart;
    case Adds::BannerType::None:
      break;
  }
  return std::nullopt;
}

IronSourceBackend* IronSourceAdsManager::sdk() const {
  return engine().backends().Get<IronSourceBackend>();
}

bool IronSourceAdsManager::HaveMemory() const {
  // Without the ad settings nothing says the device is short of memory.
  Adds* adds = Adds::Instance();
  return adds == nullptr || adds->HaveMemory();
}

// --- Lifecycle -----------------------------------------------------------------------------

void IronSourceAdsManager::OnCreated() {
  if (!_instance) _instance = handle<IronSourceAdsManager>();
}

void IronSourceAdsManager::OnEnabled() {
  pauseForwarding_ =
      AddsCalling::onGamePaused.Add([this](bool isPaused) { OnAplicationPaused(isPaused); });
}

void IronSourceAdsManager::OnDisabled() {
  AddsCalling::onGamePaused.Remove(pauseForwarding_);
  pauseForwarding_ = 0;
}

void IronSourceAdsManager::OnSceneStart() {
  if (_instance.get() != this) {
    // A second adapter would register every handler again and start the SDK twice.
    Log::Warning(std::string(kLogPrefix) +
                 "another ironSource adapter is registered; this one does not start the SDK");
    return;
  }
  StartTask(StartUp());
}

void IronSourceAdsManager::OnDestroying() {
  if (_instance.get() == this) _instance = {};
  if (listener_ != 0)
    if (IronSourceBackend* backend = sdk()) backend->RemoveListener(listener_);
  listener_ = 0;
}

Task IronSourceAdsManager::StartUp() {
  if (!HaveMemory()) {
    Say("this device is below the memory requirement; the SDK is not started");
    co_return;
  }
  IronSourceBackend* backend = sdk();
  if (backend == nullptr) {
    Log::Warning(std::string(kLogPrefix) + "no ironSource SDK in this build; nothing is started");
    co_return;
  }
  RegisterEvents(*backend);
  backend->SetPauseGameWhileShown(true);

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
          [](const IronSourceAdInfo& info) {
            Say("I got RewardedVideoOnAdAvailable With AdInfo " + Text(info));
          },
      .rewardedUnavailable =
          [reload] {
            Say("I got RewardedVideoOnAdUnavailable");
            reload();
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
          [](const IronSourceAdInfo& info) {
            Say("I got InterstitialOnAdReadyEvent With AdInfo " + Text(info));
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
            HideInHouseBanners();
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
  IronSourceBackend* backend = sdk();
  return backend && backend->IsReady(AdFormat::Interstitial);
}

void IronSourceAdsManager::ShowInterstitial() {
  // Readiness may come from a derived class; the SDK may still be missing.
  IronSourceBackend* backend = sdk();
  if (backend && IsInterstitialLoaded()) backend->Show(AdFormat::Interstitial);
}

bool IronSourceAdsManager::IsRewardedLoaded() {
  IronSourceBackend* backend = sdk();
  return backend && backend->IsReady(AdFormat::Rewarded);
}

void IronSourceAdsManager::ShowRewarded() {
  // Readiness may come from a derived class; the SDK may still be missing.
  IronSourceBackend* backend = sdk();
  if (backend && IsRewardedLoaded()) {
    rewardTickets_.Showing();
    backend->Show(AdFormat::Rewarded);
  }
}

void IronSourceAdsManager::LoadAds() {
  LoadingTask.Stop();
  LoadingTask = StartTask(LoadingAds());
}

Task IronSourceAdsManager::LoadingAds() {
  ClearMemory();
  co_await WaitGameSeconds(0.5);
  if (HaveMemory()) {
    IronSourceBackend* backend = sdk();
    if (backend && sdkStarted_) {
      if (!backend->IsReady(AdFormat::Interstitial)) backend->Load(AdFormat::Interstitial);
      if (!backend->IsReady(AdFormat::Rewarded)) backend->Load(AdFormat::Rewarded);
    } else {
      // A load before the start can only fail, and a rewarded video's failure would restart
      // this task at once, again and again; the start's completion runs the first real pass.
      Say("the SDK has not started; nothing is loaded yet");
    }
  }
  co_await WaitGameSeconds(0.5);
  ToFacade("AppOpenState", [](AddsCalling& facade) { facade.AppOpenState(true); });
}

void IronSourceAdsManager::ShowBanner() {
  ToFacade("HideBanner", [](AddsCalling& facade) { facade.HideBanner(); });
  bannerLoaded_ = false;
  Adds* adds = Adds::Instance();
  if (adds == nullptr) return;
  std::optional<IronSourceBannerSize> size =
      BannerSizeFor(adds->Banner, DeviceTypeChecker::GetDeviceType(engine().device()));
  if (!size) return;
  if (IronSourceBackend* backend = sdk()) backend->RequestBanner(*size);
}

void IronSourceAdsManager::HideBanner() {
  bannerLoaded_ = false;
  if (IronSourceBackend* backend = sdk()) backend->RemoveBanner();
}

void IronSourceAdsManager::OnAplicationPaused(bool isPaused) {
  Say(std::string("OnAplicationPaused: ") + (isPaused ? "True" : "False"));
  if (IronSourceBackend* backend = sdk()) backend->SetAppPaused(isPaused);
}

void IronSourceAdsManager::Validate_IronSource() {
  if (IronSourceBackend* backend = sdk()) backend->CheckIntegration();
}

void IronSourceAdsManager::ClearMemory() {
  ReclaimMemory("IronSourceAdsManager.ClearMemory");
}

}  // namespace mt
