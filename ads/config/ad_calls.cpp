/*
 * Each function hands Reach a trace name, the caller's label and a lambda that makes one facade or
 * adapter call, so configuration code does not deal with an absent instance itself.
 */
#include "ads/config/ad_calls.h"

#include "ads/facade/reach.h"

namespace mt::adcalls {

void HideAllAds(const std::string& from) {
  Reach<AddsCalling>("AddsCalling.HideAllAds", from, [](AddsCalling& facade) { facade.HideAllAds(); });
}

void ShowBanner(const std::string& from) {
  Reach<AddsCalling>("AddsCalling.ShowBanner", from, [](AddsCalling& facade) { facade.ShowBanner(); });
}

void ShowAppOpenAd(const std::string& from) {
  Reach<AddsCalling>("AddsCalling.ShowAppOpenAd", from,
             [](AddsCalling& facade) { facade.ShowAppOpenAd(); });
}

// The trace shows this call under the adapter's method name, LoadAds, not under the name of this
// function.
void ReloadAppLovin(const std::string& from) {
  Reach<AppLovinAdsManager>("AppLovinAdsManager.LoadAds", from,
                            [](AppLovinAdsManager& adapter) { adapter.LoadAds(); });
}

}  // namespace mt::adcalls
