// TWAdsTest: the hand-operated ad test panel. Each of its buttons is bound to one handler
// below, which exercises one ad path directly: through the facade, through one network
// adapter's public members, or through the in-house units. It also shows whether the remote
// ad-id file has loaded, cycles the banner kind, and lists the current value of every ad
// identifier. It adds no ad logic of its own.
//
// Every target (the facade, an adapter, the in-house registry and its units, the consent
// component) may be absent: the handler then does nothing. A guarded network button shows the
// adapter's ad only when the adapter reports it ready, closing the facade's app-open gate
// first; otherwise it logs "<Network> <Format> Ad not Available" (info) and changes nothing.
// Each call is recorded in the trace (kind "ad", from "TWAdsTest") with whether its target was
// there. "The pressed button" is the one that took the latest click (UiSelection).
//
// Texts use colour tags ("<color=green>", "<color=#20FF00>", "<color=\"red\">"), which the
// drawing shows as colours. Main thread only.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

class Text;

// An empty marker of the ad kit's menu objects.
class TWAdsMenuItem : public Component {};

class TWAdsTest : public Component {
 public:
  Handle<Text> JsonStatusText;        // the ad-id file status
  Handle<SceneObject> TextTemplate;   // one line of the identifier list (Text and UiRect)
  Handle<SceneObject> AddIdsPanel;    // holds the identifier list
  Handle<SceneObject> IdsScrollview;  // the list's scroll view; lines go into its content

  // --- The facade and the in-house units.
  void ShowBanner();
  void HideBanner();
  void Toggle_Banner_Type();
  void ShowInterstitial();
  void ShowRewarded();
  void ReteUs();
  void NativeRating();
  void MoreGames();
  void ShowNative();
  void NativeAdsController();
  void HideNative();
  void ShowAppOpen();
  void ShowInhouseAd();
  void ShowInhouseBanner();
  void ShowInhouseAppOpen();
  void ShowInhouseNative();
  void HideInhouse();
  void Show_AddIds();

  // --- AppLovin MAX.
  void AppLovin_ShowBanner() {}
  void AppLovin_HideBanner() {}
  void AppLovin_HideNative() {}
  void AppLovin_LoadAds();
  void AppLovin_ShowInterstitial();
  void AppLovin_ShowRewarded();
  void AppLovin_ShowNative();
  void AppLovin_ShowAppOpen();
  void ApplovinOpenDebugger();

  // --- ironSource.
  void IS_ShowBanner();
  void IS_HideBanner();
  void IS_LoadAds();
  void IS_ShowInterstitial();
  void IS_ShowRewarded();

  // --- AdMob.
  void Admob_ShowBanner();
  void Admob_HideBanner();
  void Admob_loadAds();
  void Admob_ShowInterstitial();
  void Admob_ShowRewarded();
  void Admob_ShowRewardedInterstitial();
  void Admob_ShowNative();
  void Admob_HideNative();
  void Admob_ShowAppOpen();
  void Admob_ShowGDPRForm(bool isDebug);
  void Admob_ResetGDPRForm();
  // The binding of the consent buttons: 1 for the debug form, 0 for the normal one.
  void ShowGDPRFormFromButton(int isDebug);

  // The label of the banner-kind buttons: "Banner Type :  <color=green>KIND </color>".
  static std::string BannerTypeLabel();

  static void RegisterOperations();

 protected:
  void OnSceneStart() override;

 private:
  Task WatchJsonStatus();
};

}  // namespace mt
