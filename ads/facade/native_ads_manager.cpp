/*
 * Polls the in-house units each frame while a check is armed, and lets a timer end the watch.
 */
#include "ads/facade/native_ads_manager.h"

#include "ads/config/adds.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

constexpr double kWatchSeconds = 5;

// Hides the unit when its window is on screen; true when it did.
bool HideIfShowing(CrossPromoController* unit, const char* name) {
  const SceneObject* window = unit ? unit->PromoWindow.get() : nullptr;
  // An active window under an inactive parent does not count as showing, so the check stays armed.
  if (window == nullptr || !window->ActiveInHierarchy()) return false;
  Trace::Emit("ad", {{"call", std::string("IH_AdsManager.") + name + ".HideInhouseAd"},
                     {"from", "NativeAdsManager"},
                     {"delivered", true}});
  unit->HideInhouseAd();
  return true;
}

}  // namespace

void NativeAdsManager::OnCreated() {
  _instance.Register(*this);
}

void NativeAdsManager::OnDestroying() {
  _instance.Release(*this);
}

void NativeAdsManager::OnFrame() {
  if (!CheckBanner && !CheckNative) return;
  IH_AdsManager* registry = IH_AdsManager::Instance();
  if (registry == nullptr) return;
  if (CheckBanner) {
    Adds* adds = Adds::Instance();
    // The check is cleared only after a successful hide, so a unit not yet visible is tried again
    // next frame. A configured banner kind ends the test before the smart banner is touched.
    if (adds && adds->Banner == Adds::BannerType::None &&
        HideIfShowing(registry->SmartBanner, "SmartBanner"))
      CheckBanner = false;
  }
  if (CheckNative && HideIfShowing(registry->Native, "Native")) CheckNative = false;
}

void NativeAdsManager::Reset() {
  // The earlier timer must stop first: one started 4 seconds ago would disarm the new watch after
  // 1 second instead of 5.
  resetTask_.Stop();
  resetTask_ = StartTask(ResetChecks());
}

Task NativeAdsManager::ResetChecks() {
  co_await WaitRealSeconds(kWatchSeconds);
  CheckBanner = false;
  CheckNative = false;
}

}  // namespace mt
