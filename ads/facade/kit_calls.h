// Calls from one part of the ad kit into the facade and the in-house units, each recorded in the
// trace as coming from that part (Reach, reach.h): `from` is the caller's trace name
// ("AdmobAdsManager", "TWAdsTest"...), `call` the operation's name.
//
//   ToFacade(kFrom, "HideBanner", [](AddsCalling& facade) { facade.HideBanner(); });
//   ShowUnit(kFrom, "Native", &IH_AdsManager::Native);   // "IH_AdsManager.Native.ShowAd"
//
// A missing facade, registry or unit is never dereferenced; the trace says the call was not
// delivered (a unit missing from a present registry counts as delivered, as the registry took it).
#pragma once

#include <string>
#include <string_view>

#include "ads/facade/adds_calling.h"
#include "ads/facade/reach.h"
#include "ads/inhouse/ih_ads_manager.h"

namespace mt {

template <class Forward>
void ToFacade(std::string_view from, std::string_view call, Forward forward) {
  Reach<AddsCalling>("AddsCalling." + std::string(call), std::string(from), forward);
}

// One of the registry's units: &IH_AdsManager::Big, Native, TopBanner, SmartBanner, InHouseAd.
using InHouseUnit = CrossPromoController* IH_AdsManager::*;

inline void ShowUnit(std::string_view from, std::string_view name, InHouseUnit unit) {
  Reach<IH_AdsManager>("IH_AdsManager." + std::string(name) + ".ShowAd", std::string(from),
                       [unit](IH_AdsManager& registry) {
                         if (CrossPromoController* controller = registry.*unit)
                           controller->ShowAd();
                       });
}

inline void HideUnit(std::string_view from, std::string_view name, InHouseUnit unit) {
  Reach<IH_AdsManager>("IH_AdsManager." + std::string(name) + ".HideInhouseAd", std::string(from),
                       [unit](IH_AdsManager& registry) {
                         if (CrossPromoController* controller = registry.*unit)
                           controller->HideInhouseAd();
                       });
}

}  // namespace mt
