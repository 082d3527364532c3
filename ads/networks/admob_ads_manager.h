// The AdMob adapter, as far as this build has it: a component with the adapter's name and the
// members the facade calls, none of which does anything yet. No scene holds one, so Instance()
// finds nothing and the facade treats AdMob as a network with nothing ready (the trace says so).
// The first one created registers as Instance(). The real adapter replaces this class here, and
// its callers stay as they are; tests derive from it to stand in for the network.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class AdmobAdsManager : public Component {
 public:
  static AdmobAdsManager* Instance() { return _instance.get(); }

  bool RewardedAdLoaded = false;
  bool RewardedInterstitialAdLoaded = false;

  virtual void Initialize() {}
  virtual void LoadAds() {}
  virtual bool isInterstitialLoaded() const { return false; }
  virtual bool isSecondInterstitialLoaded() const { return false; }
  virtual bool IsAppOpenAdAvailable() const { return false; }
  virtual void ShowInterstitial() {}
  virtual void ShowSecondInterstitial() {}
  virtual void ShowRewardedInterstitial() {}
  virtual void ShowRewardedAd() {}
  virtual void ShowAppOpenAd() {}
  virtual void RequestBanner() {}
  virtual void RequestNativeBanner() {}
  virtual void HideBanner() {}
  virtual void HideNativeBanner() {}

 protected:
  void OnCreated() override {
    if (!_instance) _instance = handle<AdmobAdsManager>();
  }

 private:
  static inline Handle<AdmobAdsManager> _instance;
};

}  // namespace mt
