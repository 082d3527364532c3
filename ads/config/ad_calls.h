// The calls the ad configuration makes into the ad facade (`AddsCalling`, ads/facade) and the
// AppLovin MAX adapter (`AppLovinAdsManager`).
//
// Neither component is part of this build yet. Until they are, stand-ins with the same names
// and members answer: Instance() finds nothing, so every call finds no instance and
// returns quietly, exactly as it does in a scene that holds no facade. When the real components
// land, this header includes theirs instead and the call sites stay as they are.
//
// Each call is recorded in the trace (kind "ad", with "call" and whether an instance took it),
// so that a run shows what the configuration asked for even where nothing answered.
#pragma once

#include <string>

#include "ads/facade/adds_calling.h"

namespace mt {

class AppLovinAdsManager {
 public:
  static AppLovinAdsManager* Instance() { return nullptr; }
  void LoadAds() {}
};

namespace adcalls {

// AddsCalling.Instance.HideAllAds(), ShowBanner(), ShowAppOpenAd().
void HideAllAds(const std::string& from);
void ShowBanner(const std::string& from);
void ShowAppOpenAd(const std::string& from);
// AppLovinAdsManager.Instance.LoadAds().
void ReloadAppLovin(const std::string& from);

}  // namespace adcalls
}  // namespace mt
