// The in-house (cross-promotion) units, as far as this build has them: components with the names
// and members the facade calls, none of which shows anything yet. No scene holds a registry, so
// IH_AdsManager::Instance() finds nothing and the facade's in-house fallbacks reach no unit (the
// trace says so). The real units replace these classes; tests derive from them.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

// One in-house unit (a full-screen promotion, a banner, a native box).
class CrossPromoController : public Component {
 public:
  virtual void ShowAd() {}
  virtual void HideInhouseAd() {}
};

// The level list's ad slot, which sits on a unit's object.
class LevelsAdsHandler : public Component {};

// The registry of the five stand-by units. The first one created registers as Instance().
class IH_AdsManager : public Component {
 public:
  static IH_AdsManager* Instance() { return _instance.get(); }

  CrossPromoController* Big = nullptr;
  CrossPromoController* Native = nullptr;
  CrossPromoController* TopBanner = nullptr;
  CrossPromoController* SmartBanner = nullptr;
  CrossPromoController* InHouseAd = nullptr;

 protected:
  void OnCreated() override {
    if (!_instance) _instance = handle<IH_AdsManager>();
  }

 private:
  static inline Handle<IH_AdsManager> _instance;
};

}  // namespace mt
