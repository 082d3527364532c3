// The calls the ad configuration makes into the ad facade (`AddsCalling`, ads/facade) and the
// AppLovin MAX adapter (`AppLovinAdsManager`, ads/networks).
//
// Either may be absent (no instance in the scene, or not part of this build yet): a call that
// finds no instance returns quietly.
//
// Each call is recorded in the trace (kind "ad", with "call" and whether an instance took it),
// so that a run shows what the configuration asked for even where nothing answered.
#pragma once

#include <string>

#include "ads/facade/adds_calling.h"
#include "ads/networks/app_lovin_ads_manager.h"

namespace mt::adcalls {

// AddsCalling.Instance.HideAllAds(), ShowBanner(), ShowAppOpenAd().
void HideAllAds(const std::string& from);
void ShowBanner(const std::string& from);
void ShowAppOpenAd(const std::string& from);
// AppLovinAdsManager.Instance.LoadAds().
void ReloadAppLovin(const std::string& from);

}  // namespace mt::adcalls
