// The AppLovin MAX adapter, as far as this build has it: a component with the adapter's name and
// the members the facade and the ad configuration call, none of which does anything yet. No
// scene holds one, so Instance() finds nothing and every call returns quietly (the trace says
// so). The first one created registers as Instance(). The real adapter replaces this class here;
// tests derive from it to stand in for the network.
#pragma once

#include "ads/networks/ads_interface.h"
#include "platform/engine/engine.h"

namespace mt {

class AppLovinAdsManager : public Component, public IAdsInterface {
 public:
  static AppLovinAdsManager* Instance() { return _instance.get(); }

  bool IsInterstitialLoaded() override { return false; }
  void ShowInterstitial() override {}
  bool IsRewardedLoaded() override { return false; }
  void ShowRewarded() override {}
  // Starts (or restarts) the adapter's reload cycle.
  virtual void LoadAds() {}
  virtual bool IsAppOpenAdAvailable() const { return false; }
  virtual void ShowAppOpenAd() {}

 protected:
  void OnCreated() override {
    if (!_instance) _instance = handle<AppLovinAdsManager>();
  }

 private:
  static inline Handle<AppLovinAdsManager> _instance;
};

}  // namespace mt
