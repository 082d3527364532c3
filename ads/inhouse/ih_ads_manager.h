// IH_AdsManager: the registry of the five in-house units that the facade and the network
// adapters show when no network has an ad of the kind ready, and hide when one arrives:
//   Big          the app-open stand-by        TopBanner, SmartBanner  the banner stand-bys
//   Native       the native-banner stand-by   InHouseAd               the interstitial and
//                                                                     rewarded stand-by
// The first registry created registers as Instance(); a later one is neither registered nor
// destroyed. The slots are set by the scene builder; a unit that is destroyed empties its slot.
// The registry and its units live on one persistent object, so they outlast every scene.
#pragma once

#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/levels_ads_handler.h"
#include "frame/singleton.h"
#include "platform/engine/engine.h"

namespace mt {

class IH_AdsManager : public Component {
 public:
  static IH_AdsManager* Instance() { return _instance.get(); }

  CrossPromoController* Big = nullptr;
  CrossPromoController* Native = nullptr;
  CrossPromoController* TopBanner = nullptr;
  CrossPromoController* SmartBanner = nullptr;
  CrossPromoController* InHouseAd = nullptr;

 protected:
  void OnCreated() override { _instance.Register(*this); }

 private:
  static inline FirstInstance<IH_AdsManager> _instance;
};

}  // namespace mt
