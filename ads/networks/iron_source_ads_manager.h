// The ironSource adapter, as far as this build has it: a component with the adapter's name and
// the members the facade calls, none of which does anything yet. No scene holds one, so
// Instance() finds nothing and the facade treats ironSource as a network with nothing ready.
// The first one created registers as Instance(). The real adapter replaces this class here;
// tests derive from it to stand in for the network.
#pragma once

#include "ads/networks/ads_interface.h"
#include "platform/engine/engine.h"

namespace mt {

class IronSourceAdsManager : public Component, public IAdsInterface {
 public:
  static IronSourceAdsManager* Instance() { return _instance.get(); }

  bool IsInterstitialLoaded() override { return false; }
  void ShowInterstitial() override {}
  bool IsRewardedLoaded() override { return false; }
  void ShowRewarded() override {}
  virtual void LoadAds() {}
  virtual void ShowBanner() {}
  virtual void HideBanner() {}

 protected:
  void OnCreated() override {
    if (!_instance) _instance = handle<IronSourceAdsManager>();
  }

 private:
  static inline Handle<IronSourceAdsManager> _instance;
};

}  // namespace mt
