// The interface of a mediated ad network's adapter: what the facade asks of the network it tries
// first and the one it tries second, without knowing which network answers. An adapter derives
// from MediatedAdapter (network_adapter.h), which gives it its name.
#pragma once

namespace mt {

class IAdsInterface {
 public:
  virtual ~IAdsInterface() = default;

  // An interstitial of this network is ready to show.
  virtual bool IsInterstitialLoaded() = 0;
  virtual void ShowInterstitial() = 0;
  // A rewarded ad is ready to show.
  virtual bool IsRewardedLoaded() = 0;
  // Shows it; when the player earns the reward, the adapter calls ClaimReward on the facade.
  virtual void ShowRewarded() = 0;

  // The adapter's name in the trace: "AppLovinAdsManager", "IronSourceAdsManager".
  virtual const char* Name() const = 0;
};

}  // namespace mt
