#include "ads/config/ad_calls.h"

#include "platform/trace/trace.h"

namespace mt::adcalls {
namespace {

void Record(const std::string& call, const std::string& from, bool delivered) {
  Trace::Emit("ad", {{"call", call}, {"from", from}, {"delivered", delivered}});
}

}  // namespace

void HideAllAds(const std::string& from) {
  CallFacade("AddsCalling.HideAllAds", from, [](AddsCalling& facade) { facade.HideAllAds(); });
}

void ShowBanner(const std::string& from) {
  CallFacade("AddsCalling.ShowBanner", from, [](AddsCalling& facade) { facade.ShowBanner(); });
}

void ShowAppOpenAd(const std::string& from) {
  CallFacade("AddsCalling.ShowAppOpenAd", from,
             [](AddsCalling& facade) { facade.ShowAppOpenAd(); });
}

void ReloadAppLovin(const std::string& from) {
  AppLovinAdsManager* adapter = AppLovinAdsManager::Instance();
  Record("AppLovinAdsManager.LoadAds", from, adapter != nullptr);
  if (adapter) adapter->LoadAds();
}

}  // namespace mt::adcalls
