/*
 * Screen components turn their open and close events into paired calls on the ad facade, the
 * in-house registry or the AdMob adapter, mostly through Reach, which skips an absent target.
 * NativeAdsController and HideBanner also write flags on the shared NativeAdsManager, and these
 * keep working after the call returns. NativeAdsController and TimelineAdsController do nothing
 * while ads are off; HideBanner has no such check.
 */
#include "ads/facade/banner_controllers.h"

#include "ads/config/adds.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/native_ads_manager.h"
#include "ads/facade/reach.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/networks/admob_ads_manager.h"

namespace mt {
namespace {

// A missing facade counts as ads off, so the controllers that ask stay idle.
bool AdsSwitchedOff() {
  AddsCalling* facade = AddsCalling::Instance();
  return facade == nullptr || facade->NoAdsPurchased();
}

bool NoBannerKind() {
  Adds* adds = Adds::Instance();
  return adds != nullptr && adds->Banner == Adds::BannerType::None;
}

void ArmChecks(bool armed) {
  if (NativeAdsManager* screens = NativeAdsManager::Instance()) {
    screens->CheckBanner = armed;
    screens->CheckNative = armed;
  }
}

// The in-house smart banner of the registry, shown or hidden.
void SmartBanner(bool show, const char* from) {
  Reach<IH_AdsManager>(
      std::string("IH_AdsManager.SmartBanner.") + (show ? "ShowAd" : "HideInhouseAd"), from,
      [show](IH_AdsManager& registry) {
        if (CrossPromoController* unit = registry.SmartBanner)
          show ? unit->ShowAd() : unit->HideInhouseAd();
      });
}

constexpr float kHideRepeatSeconds = 5;
constexpr float kHideRepeatDelay = 0.5f;

}  // namespace

// --- NativeAdsController -------------------------------------------------------------------

void NativeAdsController::OnEnabled() {
  if (AdsSwitchedOff()) return;
  // Disarmed before anything is shown: a check left armed by an earlier close would let
  // NativeAdsManager's next frame hide the units this screen is about to show.
  ArmChecks(false);
  Reach<AddsCalling>("AddsCalling.ShowNativeAd", "NativeAdsController",
                     [](AddsCalling& facade) { facade.ShowNativeAd(); });
  if (NoBannerKind()) SmartBanner(true, "NativeAdsController");
}

void NativeAdsController::OnDisabled() {
  if (AdsSwitchedOff()) return;
  ArmChecks(true);
  Reach<AddsCalling>("AddsCalling.HideNativeBanner", "NativeAdsController",
                     [](AddsCalling& facade) { facade.HideNativeBanner(); });
  if (NoBannerKind()) SmartBanner(false, "NativeAdsController");
  // Starts the timer that disarms the checks armed above; without it they would stay armed until
  // each had hidden a unit or another native-ad screen opened.
  if (NativeAdsManager* screens = NativeAdsManager::Instance()) screens->Reset();
}

// --- HideBanner ----------------------------------------------------------------------------

void HideBanner::OnEnabled() {
  // Set before the facade call and outside the try, so a throwing facade cannot keep the flag from
  // being set.
  if (NativeAdsManager* screens = NativeAdsManager::Instance()) screens->CanShowBanner = false;
  try {
    Reach<AddsCalling>("AddsCalling.HideBanner", "HideBanner",
                       [](AddsCalling& facade) { facade.HideBanner(); });
    // Stops an earlier run first, so a quickly reopened screen does not have two hide loops.
    repeatTask_.Stop();
    // The facade is looked up at every tick: it may be gone by then.
    repeatTask_ = StartTask(AddsCalling::RunFunctionForDuration(
        [] {
          try {
            if (AddsCalling* facade = AddsCalling::Instance()) facade->HideBanner();
          } catch (...) {
            // A failing facade leaves the screen as it is.
          }
        },
        kHideRepeatSeconds, kHideRepeatDelay));
  } catch (...) {
    // The screen opens whatever the facade does.
  }
}

void HideBanner::OnDisabled() {
  // Raised before ShowBanner is asked for, since the facade ignores that call while the flag is
  // false.
  if (NativeAdsManager* screens = NativeAdsManager::Instance()) screens->CanShowBanner = true;
  try {
    Reach<AddsCalling>("AddsCalling.ShowBanner", "HideBanner",
                       [](AddsCalling& facade) { facade.ShowBanner(); });
    repeatTask_.Stop();
  } catch (...) {
    // The screen closes whatever the facade does.
  }
}

// --- TimelineAdsController -----------------------------------------------------------------

void TimelineAdsController::OnEnabled() {
  if (AdsSwitchedOff() || !NoBannerKind()) return;
  Reach<AdmobAdsManager>("AdmobAdsManager.RequestAdaptiveBanner", "TimelineAdsController",
                         [](AdmobAdsManager& admob) { admob.RequestAdaptiveBanner(); });
}

void TimelineAdsController::OnDisabled() {
  if (AdsSwitchedOff() || !NoBannerKind()) return;
  Reach<AdmobAdsManager>("AdmobAdsManager.HideBanner", "TimelineAdsController",
                         [](AdmobAdsManager& admob) { admob.HideBanner(); });
}

// --- AdmobNativeAds ------------------------------------------------------------------------

void AdmobNativeAds::OnSceneStart() {
  StartTask(Reveal());
}

Task AdmobNativeAds::Reveal() {
  // The handle is resolved after the wait, so an object destroyed meanwhile is skipped. The wait
  // is in game time: at a time scale of 0.0001 it would last 0.1 / 0.0001 = 1000 real seconds.
  co_await WaitGameSeconds(0.1);
  if (SceneObject* shown = NativeAds.get()) shown->SetActive(true);
}

}  // namespace mt
