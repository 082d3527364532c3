// Components that keep the ads in step with the screen they sit on, each reacting to its
// object being enabled (the screen opens) and disabled (it closes), or to its scene starting.
//
//   NativeAdsController   a screen with a native ad: asks the facade for one when it opens
//                         (and shows the in-house smart banner when no banner kind is set),
//                         removes them when it closes and arms NativeAdsManager's late watch.
//                         Nothing while ads are switched off.
//   HideBanner            a screen no banner may cover: hides the banners when it opens, and
//                         again every half real second for 5 seconds (for loads that finish
//                         late), blocks the facade's ShowBanner until it closes, then asks for
//                         the banner again. Every failure of the facade is ignored.
//   TimelineAdsController a screen that carries AdMob's adaptive banner when no banner kind is
//                         configured: requested on open, hidden on close (ads on only).
//   AdmobNativeAds        reveals its NativeAds object 0.1 game seconds after its scene starts.
//
// Each call into the facade or an adapter is recorded in the trace (kind "ad", from the
// component's name) with whether the component it needs was there.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class NativeAdsController : public Component {
 protected:
  void OnEnabled() override;
  void OnDisabled() override;
};

class HideBanner : public Component {
 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  TaskHandle repeatTask_;
};

class TimelineAdsController : public Component {
 protected:
  void OnEnabled() override;
  void OnDisabled() override;
};

class AdmobNativeAds : public Component {
 public:
  Handle<SceneObject> NativeAds;  // the object to reveal

 protected:
  void OnSceneStart() override;

 private:
  Task Reveal();
};

}  // namespace mt
