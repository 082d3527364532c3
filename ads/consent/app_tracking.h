// AppTracking: runs the consent flow on demand (the ad test panel's consent buttons), with an
// optional debug mode that declares the European Economic Area as the debug geography and
// registers this device (AdMobUtility::GetTestDeviceId) as the one test device, so that the
// consent form can be tried anywhere. It never starts an ad SDK; the AdMob adapter runs the same
// flow in normal mode at start-up and starts its SDK itself.
//
// Scene start: unless Manual, a task waits 4 seconds of game time and then calls
// ShowTracking(), which has no effect on this platform.
//
// The first one created registers as Instance(); a later one is neither registered nor
// destroyed. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "ads/consent/consent_flow.h"
#include "frame/singleton.h"
#include "platform/engine/engine.h"

namespace mt {

class AppTracking : public Component {
 public:
  static AppTracking* Instance() { return _Instance.get(); }

  bool Manual = false;  // true: nothing happens at scene start

  // Logs "Google Mobile Ads gathering consent.", runs the flow and logs how it ended.
  void Show_GDPR_Consent(bool isDebug);
  // The consent flow, with the debug settings when isDebug; onComplete gets the error or none.
  void GatherConsent(ConsentGathered onComplete, bool isDebug);
  // The consent service forgets its stored state: the next flow starts as on a fresh install.
  void ResetConsentInformation();
  // No effect on this platform.
  void ShowTracking();

  // The request the flow sends in either mode.
  static ConsentRequest Request(bool isDebug);

 protected:
  void OnCreated() override;
  void OnSceneStart() override;
  void OnDestroying() override;

 private:
  Task TrackingAfterStart();

  static inline FirstInstance<AppTracking> _Instance;
};

}  // namespace mt
