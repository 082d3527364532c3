// NativeAdsManager: the state the ad-hiding screens share, and the short watch after a
// native-ad screen closes.
//
// CanShowBanner is false while a banner-hiding screen (HideBanner, banner_controllers.h) is
// open; the facade's ShowBanner then does nothing. When a native-ad screen closes
// (NativeAdsController) it arms CheckBanner and CheckNative and calls Reset(): for the next 5
// real seconds, every frame, an in-house smart banner that shows up while no banner kind is
// configured, and an in-house native unit that shows up, are hidden once each (their loads may
// finish after the screen closed). Reset() disarms both when the 5 seconds are over.
//
// Lives on the ad settings' persistent object. The first one created registers as Instance(); a
// later one is neither registered nor destroyed, and a destroyed one counts as absent. Main
// thread only.
#pragma once

#include "frame/singleton.h"
#include "platform/engine/engine.h"

namespace mt {

class NativeAdsManager : public Component {
 public:
  // The registered component, or nullptr.
  static NativeAdsManager* Instance() { return _instance.get(); }

  bool CheckBanner = false;   // hide a late in-house smart banner (banner kind None)
  bool CheckNative = false;   // hide a late in-house native unit
  bool CanShowBanner = true;  // false: the facade's ShowBanner does nothing

  // Restarts the 5-real-second window after which both checks are disarmed.
  void Reset();

 protected:
  void OnCreated() override;
  void OnFrame() override;
  void OnDestroying() override;

 private:
  Task ResetChecks();

  TaskHandle resetTask_;
  static inline FirstInstance<NativeAdsManager> _instance;
};

}  // namespace mt
