/*
 * Carries out the button presses of an ad test panel. RegisterOperations ties a name to each
 * handler, and a handler then passes its press to the ad facade, straight to one network's
 * adapter, or to an in-house unit. Full-screen network ads go through Guarded, which asks for
 * readiness and closes the app-open gate before the show. Banner and native handlers may first set
 * a fail-over flag on the facade, and that flag stays as written after the press. The scene start
 * only fills in two status texts, one of them after the remote ad-id file has arrived.
 */
#include "ads/tools/tw_ads_test.h"

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "ads/consent/app_tracking.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/banner_controllers.h"
#include "ads/facade/kit_calls.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/networks/admob_ads_manager.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "platform/engine/operations.h"
#include "platform/log/log.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/ui.h"

namespace mt {
namespace {

// The sender named in the trace records of this panel's calls, which tells a test press from a
// call the game makes itself.
constexpr const char* kFrom = "TWAdsTest";

// Runs forward on the T component under the given label. The label is plain text that nothing
// checks against the method forward calls, so change the two together.
template <class T, class Forward>
void Call(const std::string& call, Forward forward) {
  Reach<T>(call, kFrom, forward);
}

// A facade operation without arguments.
void ToFacade(const char* call, void (AddsCalling::*operation)()) {
  // The mt:: is required: in this namespace the two-argument ToFacade hides the three-argument one
  // of kit_calls.h. The member pointer fits only operations that return nothing and take nothing;
  // a call with an argument has to use mt::ToFacade with its own lambda.
  mt::ToFacade(kFrom, call, [operation](AddsCalling& facade) { (facade.*operation)(); });
}

// A guarded network button: the ad is shown only when the adapter reports it ready, with the
// facade's app-open gate closed first; otherwise the message is logged.
template <class Adapter, class Ready, class Show>
void Guarded(const std::string& call, const char* notReady, Ready ready, Show show) {
  Adapter* adapter = Adapter::Instance();
  if (adapter == nullptr) {
    // With no adapter registered the press still leaves a trace record under the same label,
    // marked as not delivered. The not-ready message is kept for an adapter that exists but has no
    // ad.
    Trace::Emit("ad", {{"call", call}, {"from", kFrom}, {"delivered", false}});
    return;
  }
  // Readiness comes before the gate: a press that shows nothing must not close it, because no ad
  // would then follow whose close leads to its reopening.
  if (!ready(*adapter)) {
    Log::Info(notReady);
    return;
  }
  // The gate has to be shut before the show, so that no app-open ad competes with the full-screen
  // one. Nothing here opens it again; the ironSource adapter, for one, does so at the end of the
  // loading pass that follows the ad's close.
  ToFacade("RestrictAppOpen", &AddsCalling::RestrictAppOpen);
  Call<Adapter>(call, show);
}

// Takes a pointer to the flag so that one helper serves both the banner and the native fail-over.
// Without a facade it does nothing. The old value is not restored afterwards, so each handler that
// depends on a flag sets it itself.
void SetFailOver(bool AddsCalling::*flag, bool on) {
  if (AddsCalling* facade = AddsCalling::Instance()) facade->*flag = on;
}

// The text in the object's children (its own first).
void Relabel(SceneObject* object, const std::string& text) {
  // Null is accepted, so callers can hand over a lookup or the current selection unchecked. An
  // object with no Text in its tree is left as it is.
  if (object == nullptr) return;
  if (Text* label = object->GetInTree<Text>()) label->text = text;
}

const char* BannerTypeName(Adds::BannerType type) {
  // There is no default case, so a compiler can warn when a banner type is added. None, and a
  // value outside the list, end at the return below the switch.
  switch (type) {
    case Adds::BannerType::TopBanner:
      return "TopBanner";
    case Adds::BannerType::SmartBanner:
      return "SmartBanner";
    case Adds::BannerType::None:
      break;
  }
  return "None";
}

}  // namespace

// The strings are what a binding refers to, and they are independent of the method names: a method
// can be renamed freely, but its string must stay as long as a scene uses it.
void TWAdsTest::RegisterOperations() {
  using T = TWAdsTest;
  // The table's type admits only handlers without arguments, which is why the consent form's
  // handler, taking an int, is registered separately after the loop.
  const std::pair<const char*, void (T::*)()> handlers[] = {
      {"ShowBanner", &T::ShowBanner},
      {"HideBanner", &T::HideBanner},
      {"Toggle_Banner_Type", &T::Toggle_Banner_Type},
      {"ShowInterstitial", &T::ShowInterstitial},
      {"ShowRewarded", &T::ShowRewarded},
      {"ReteUs", &T::ReteUs},
      {"NativeRating", &T::NativeRating},
      {"MoreGames", &T::MoreGames},
      {"ShowNative", &T::ShowNative},
      {"NativeAdsController", &T::NativeAdsController},
      {"HideNative", &T::HideNative},
      {"ShowAppOpen", &T::ShowAppOpen},
      {"ShowInhouseAd", &T::ShowInhouseAd},
      {"ShowInhouseBanner", &T::ShowInhouseBanner},
      {"ShowInhouseAppOpen", &T::ShowInhouseAppOpen},
      {"ShowInhouseNative", &T::ShowInhouseNative},
      {"HideInhouse", &T::HideInhouse},
      {"Show_AddIds", &T::Show_AddIds},
      {"AppLovin_ShowBanner", &T::AppLovin_ShowBanner},
      {"AppLovin_HideBanner", &T::AppLovin_HideBanner},
      {"AppLovin_HideNative", &T::AppLovin_HideNative},
      {"AppLovin_LoadAds", &T::AppLovin_LoadAds},
      {"AppLovin_ShowInterstitial", &T::AppLovin_ShowInterstitial},
      {"AppLovin_ShowRewarded", &T::AppLovin_ShowRewarded},
      {"AppLovin_ShowNative", &T::AppLovin_ShowNative},
      {"AppLovin_ShowAppOpen", &T::AppLovin_ShowAppOpen},
      {"ApplovinOpenDebugger", &T::ApplovinOpenDebugger},
      {"IS_ShowBanner", &T::IS_ShowBanner},
      {"IS_HideBanner", &T::IS_HideBanner},
      {"IS_LoadAds", &T::IS_LoadAds},
      {"IS_ShowInterstitial", &T::IS_ShowInterstitial},
      {"IS_ShowRewarded", &T::IS_ShowRewarded},
      {"Admob_ShowBanner", &T::Admob_ShowBanner},
      {"Admob_HideBanner", &T::Admob_HideBanner},
      {"Admob_loadAds", &T::Admob_loadAds},
      {"Admob_ShowInterstitial", &T::Admob_ShowInterstitial},
      {"Admob_ShowRewarded", &T::Admob_ShowRewarded},
      {"Admob_ShowRewardedInterstitial", &T::Admob_ShowRewardedInterstitial},
      {"Admob_ShowNative", &T::Admob_ShowNative},
      {"Admob_HideNative", &T::Admob_HideNative},
      {"Admob_ShowAppOpen", &T::Admob_ShowAppOpen},
      {"Admob_ResetGDPRForm", &T::Admob_ResetGDPRForm},
  };
  for (const auto& [name, handler] : handlers) Operations::Register<T>(name, handler);
  // A binding passes 1 for the debug form, 0 (or nothing) for the normal one.
  Operations::Register<T, int>("Admob_ShowGDPRForm", &T::ShowGDPRFormFromButton);
}

// --- Start-up ------------------------------------------------------------------------------

std::string TWAdsTest::BannerTypeLabel() {
  // Missing ad settings read as None, so the label has a value in that case too.
  Adds* adds = Adds::Instance();
  return std::string("Banner Type :  <color=green>") +
         BannerTypeName(adds ? adds->Banner : Adds::BannerType::None) + " </color>";
}

void TWAdsTest::OnSceneStart() {
  // Found by object name: if the scene object is renamed, the label silently keeps the text it was
  // given in the scene.
  if (SceneObject* label = engine().FindByName("Banner Type")) Relabel(label, BannerTypeLabel());
  Text* status = JsonStatusText.get();
  // An empty link means there is no file to wait for, so the text turns red and the watching task
  // is not started.
  if (AddIds::JsonLink.empty()) {
    if (status) {
      status->text = "Json Link is Empty !";
      status->color = {1, 0, 0, 1};
    }
    return;
  }
  StartTask(WatchJsonStatus());
}

Task TWAdsTest::WatchJsonStatus() {
  // This wait has no time limit, unlike the ironSource start-up's 35 seconds: if the file never
  // loads, the status text just keeps what it showed before.
  co_await WaitUntil([] { return AdsProvider::Is_JsonLoaded; });
  // The handle is resolved after the wait, not before it, since the text may have been destroyed
  // in the meantime.
  if (Text* status = JsonStatusText.get()) {
    status->text = "Json is Loaded !";
    status->color = {0, 1, 0, 1};
  }
}

// --- The facade and the in-house units -----------------------------------------------------

void TWAdsTest::ShowBanner() {
  // Set before the call so that the facade already sees it during the request. It also undoes the
  // false left by a network's own banner button.
  SetFailOver(&AddsCalling::ShowFailOverBanner, true);
  ToFacade("ShowBanner", &AddsCalling::ShowBanner);
}

void TWAdsTest::HideBanner() {
  ToFacade("HideBanner", &AddsCalling::HideBanner);
}

void TWAdsTest::Toggle_Banner_Type() {
  Adds* adds = Adds::Instance();
  if (adds == nullptr) return;
  // TopBanner becomes SmartBanner; SmartBanner and None both become TopBanner, so toggling never
  // leads back to None. Only the setting changes here: no banner is requested or removed.
  adds->Banner = adds->Banner == Adds::BannerType::TopBanner ? Adds::BannerType::SmartBanner
                                                             : Adds::BannerType::TopBanner;
  // The selected object is taken to be the button just pressed. With nothing selected the setting
  // has still changed and only the label is skipped.
  Relabel(UiSelection::Of(engine()).selected(), BannerTypeLabel());
}

void TWAdsTest::ShowInterstitial() {
  ToFacade("ShowAds", &AddsCalling::ShowAds);
}

void TWAdsTest::ShowRewarded() {
  // Written out with a lambda because ShowRewardedAds takes an argument, which the short ToFacade
  // cannot pass.
  mt::ToFacade(kFrom, "ShowRewardedAds",
               [](AddsCalling& facade) { facade.ShowRewardedAds(nullptr); });
}

void TWAdsTest::ReteUs() {
  ToFacade("ShowRating", &AddsCalling::ShowRating);
}

void TWAdsTest::NativeRating() {
  ToFacade("ShowNativeRating", &AddsCalling::ShowNativeRating);
}

void TWAdsTest::MoreGames() {
  ToFacade("MoreGames", &AddsCalling::MoreGames);
}

void TWAdsTest::ShowNative() {
  // Turns the native fail-over back on, which the AppLovin and AdMob native buttons turn off.
  SetFailOver(&AddsCalling::ShowFailOverNativeBanner, true);
  ToFacade("ShowNativeAd", &AddsCalling::ShowNativeAd);
}

void TWAdsTest::NativeAdsController() {
  SceneObject* pressed = UiSelection::Of(engine()).selected();
  if (pressed == nullptr) return;
  Log::Info(pressed->name());
  // Inside this class the bare name means the handler itself, so the component type needs its mt::
  // prefix. The controller must sit on the pressed button's own object; children are not searched.
  mt::NativeAdsController* controller = pressed->Get<mt::NativeAdsController>();
  if (controller == nullptr) return;
  // Switched before the relabelling, so the text below reports the new state.
  controller->SetEnabled(!controller->enabled());
  Relabel(pressed, controller->enabled()
                       ? "Native Ads Controller :<color=\"green\"> Enabled </color>"
                       : "Native Ads Controller :<color=\"red\"> Disabled </color>");
}

void TWAdsTest::HideNative() {
  // A native ad can come from the in-house unit or from AdMob, so both are told to hide.
  HideUnit(kFrom, "Native", &IH_AdsManager::Native);
  Call<AdmobAdsManager>("AdmobAdsManager.HideNativeBanner",
                        [](AdmobAdsManager& admob) { admob.HideNativeBanner(); });
}

void TWAdsTest::ShowAppOpen() {
  ToFacade("ShowAppOpenAd", &AddsCalling::ShowAppOpenAd);
}

void TWAdsTest::ShowInhouseAd() {
  ShowUnit(kFrom, "InHouseAd", &IH_AdsManager::InHouseAd);
}

void TWAdsTest::ShowInhouseBanner() {
  Adds* adds = Adds::Instance();
  if (adds == nullptr) return;
  // Follows the same setting the toggle changes. For None neither branch applies and nothing is
  // shown.
  if (adds->Banner == Adds::BannerType::TopBanner)
    ShowUnit(kFrom, "TopBanner", &IH_AdsManager::TopBanner);
  else if (adds->Banner == Adds::BannerType::SmartBanner)
    ShowUnit(kFrom, "SmartBanner", &IH_AdsManager::SmartBanner);
}

void TWAdsTest::ShowInhouseAppOpen() {
  ShowUnit(kFrom, "Big", &IH_AdsManager::Big);
}

void TWAdsTest::ShowInhouseNative() {
  ShowUnit(kFrom, "Native", &IH_AdsManager::Native);
}

void TWAdsTest::HideInhouse() {
  // Covers every unit the engine finds, not just those this panel has shown.
  for (CrossPromoController* unit : engine().FindAll<CrossPromoController>()) unit->HideInhouseAd();
}

void TWAdsTest::Show_AddIds() {
  // The panel opens even when the list below cannot be built.
  if (SceneObject* panel = AddIdsPanel.get()) panel->SetActive(true);
  SceneObject* view = IdsScrollview.get();
  ScrollView* scroll = view ? view->Get<ScrollView>() : nullptr;
  SceneObject* content = scroll ? scroll->content.get() : nullptr;
  const SceneObject* line = TextTemplate.get();
  // Checked before the clearing, so a missing part leaves the rows of an earlier press in place.
  if (content == nullptr || line == nullptr) return;
  // Without this a second press would add a second set of rows over the first. The template is
  // copied after this step, so it must live outside the content.
  for (SceneObject* old : content->children()) engine().Destroy(*old);
  const std::vector<AddIds::Field>& fields = AddIds::Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const AddIds::Field& field = fields[i];
    std::string value;
    // get_if returns a pointer to the stored alternative, which is itself a pointer to the string,
    // hence the two dereferences. A Secret is displayed only in its masked form.
    if (const std::string* const* text = std::get_if<std::string*>(&field.value))
      value = **text;
    else if (const Secret* const* secret = std::get_if<Secret*>(&field.value))
      value = std::string((*secret)->Masked());
    else
      continue;  // not text: its place stays empty
    // The copy is activated explicitly because the template may be kept inactive in the scene. Its
    // offset uses the field's index, not a count of rows: if field 2 is not text, the rows stand
    // at 0, 100 and 300.
    SceneObject& copy = engine().CopyTree(*line, content);
    copy.SetActive(true);
    if (Text* label = copy.GetInTree<Text>())
      label->text = "- <color=#20FF00>" + std::string(field.name) + " </color> = " + value;
    // 100 units lower for each field, counted from the content's top.
    if (UiRect* rect = copy.Get<UiRect>()) rect->offset = {0, 100 * float(i)};
  }
  // Counts skipped fields too, to match the offsets: with 12 fields the last place starts at 1100
  // and the height is 1200.
  if (UiRect* rect = content->Get<UiRect>()) rect->size.y = 100 * float(fields.size());
  // Scrolls by the negative of the present position, so a list left at 250 goes back to 0.
  scroll->ScrollBy(-scroll->scrolled());
}

// --- AppLovin MAX --------------------------------------------------------------------------

void TWAdsTest::AppLovin_LoadAds() {
  Call<AppLovinAdsManager>("AppLovinAdsManager.LoadAds",
                           [](AppLovinAdsManager& max) { max.LoadAds(); });
}

void TWAdsTest::AppLovin_ShowInterstitial() {
  // Guarded takes the readiness test and the show as lambdas because the adapters share no single
  // way to be asked about every format.
  Guarded<AppLovinAdsManager>(
      "AppLovinAdsManager.ShowInterstitial", "Applovin Interstitial Ad not Available",
      [](AppLovinAdsManager& max) { return max.IsInterstitialLoaded(); },
      [](AppLovinAdsManager& max) { max.ShowInterstitial(); });
}

void TWAdsTest::AppLovin_ShowRewarded() {
  Guarded<AppLovinAdsManager>(
      "AppLovinAdsManager.ShowRewarded", "Applovin Rewarded Ad not Available",
      [](AppLovinAdsManager& max) { return max.IsRewardedLoaded(); },
      [](AppLovinAdsManager& max) { max.ShowRewarded(); });
}

void TWAdsTest::AppLovin_ShowNative() {
  SetFailOver(&AddsCalling::ShowFailOverNativeBanner, false);
}

void TWAdsTest::AppLovin_ShowAppOpen() {
  Guarded<AppLovinAdsManager>(
      "AppLovinAdsManager.ShowAppOpenAd", "Applovin AppOpen Ad not Available",
      [](AppLovinAdsManager& max) { return max.IsAppOpenAdAvailable(); },
      [](AppLovinAdsManager& max) { max.ShowAppOpenAd(); });
}

void TWAdsTest::ApplovinOpenDebugger() {
  Call<AppLovinAdsManager>("AppLovinAdsManager.OpenDebugger",
                           [](AppLovinAdsManager& max) { max.OpenDebugger(); });
}

// --- ironSource ----------------------------------------------------------------------------

void TWAdsTest::IS_ShowBanner() {
  // With the fail-over off, a failed ironSource banner is not replaced by the in-house one, so the
  // tester sees the network's own result.
  SetFailOver(&AddsCalling::ShowFailOverBanner, false);
  Call<IronSourceAdsManager>("IronSourceAdsManager.ShowBanner",
                             [](IronSourceAdsManager& is) { is.ShowBanner(); });
}

void TWAdsTest::IS_HideBanner() {
  // Only the SDK's banner is destroyed; an in-house banner on screen stays.
  Call<IronSourceAdsManager>("IronSourceAdsManager.HideBanner",
                             [](IronSourceAdsManager& is) { is.HideBanner(); });
}

void TWAdsTest::IS_LoadAds() {
  // Returns before anything is requested: the adapter first waits half a game second, so a show
  // pressed straight afterwards can still report no ad.
  Call<IronSourceAdsManager>("IronSourceAdsManager.LoadAds",
                             [](IronSourceAdsManager& is) { is.LoadAds(); });
}

void TWAdsTest::IS_ShowInterstitial() {
  // The adapter's own show already does nothing without a ready ad; the guard adds the message and
  // keeps the gate untouched.
  Guarded<IronSourceAdsManager>(
      "IronSourceAdsManager.ShowInterstitial", "Ironsource Interstitial Ad not Available",
      [](IronSourceAdsManager& is) { return is.IsInterstitialLoaded(); },
      [](IronSourceAdsManager& is) { is.ShowInterstitial(); });
}

void TWAdsTest::IS_ShowRewarded() {
  // Bypasses ShowRewardedAds, so no new reward request is started here; the adapter works with
  // whatever ticket the facade holds when the ad is shown.
  Guarded<IronSourceAdsManager>(
      "IronSourceAdsManager.ShowRewarded", "Ironsource Rewarded Ad not Available",
      [](IronSourceAdsManager& is) { return is.IsRewardedLoaded(); },
      [](IronSourceAdsManager& is) { is.ShowRewarded(); });
}

// --- AdMob ---------------------------------------------------------------------------------

void TWAdsTest::Admob_ShowBanner() {
  // Off for the same reason as in IS_ShowBanner: an AdMob failure should not be covered by another
  // banner.
  SetFailOver(&AddsCalling::ShowFailOverBanner, false);
  Call<AdmobAdsManager>("AdmobAdsManager.RequestBanner",
                        [](AdmobAdsManager& admob) { admob.RequestBanner(); });
}

void TWAdsTest::Admob_HideBanner() {
  Call<AdmobAdsManager>("AdmobAdsManager.HideBanner",
                        [](AdmobAdsManager& admob) { admob.HideBanner(); });
}

void TWAdsTest::Admob_loadAds() {
  Call<AdmobAdsManager>("AdmobAdsManager.LoadAds", [](AdmobAdsManager& admob) { admob.LoadAds(); });
}

void TWAdsTest::Admob_ShowInterstitial() {
  Guarded<AdmobAdsManager>(
      "AdmobAdsManager.ShowInterstitial", "Admob Interstitial Ad not Available",
      [](AdmobAdsManager& admob) { return admob.isInterstitialLoaded(); },
      [](AdmobAdsManager& admob) { admob.ShowInterstitial(); });
}

void TWAdsTest::Admob_ShowRewarded() {
  // Readiness is a field of the adapter here, not a method; the lambda hides that difference from
  // Guarded.
  Guarded<AdmobAdsManager>(
      "AdmobAdsManager.ShowRewardedAd", "Admob Rewarded Ad not Available",
      [](AdmobAdsManager& admob) { return admob.RewardedAdLoaded; },
      [](AdmobAdsManager& admob) { admob.ShowRewardedAd(); });
}

void TWAdsTest::Admob_ShowRewardedInterstitial() {
  Guarded<AdmobAdsManager>(
      "AdmobAdsManager.ShowRewardedInterstitial", "Admob Rewarded Interstitial Ad not Available",
      [](AdmobAdsManager& admob) { return admob.RewardedInterstitialAdLoaded; },
      [](AdmobAdsManager& admob) { admob.ShowRewardedInterstitial(); });
}

void TWAdsTest::Admob_ShowNative() {
  // The flag must be off before the request, so that its outcome is AdMob's alone.
  SetFailOver(&AddsCalling::ShowFailOverNativeBanner, false);
  Call<AdmobAdsManager>("AdmobAdsManager.RequestNativeBanner",
                        [](AdmobAdsManager& admob) { admob.RequestNativeBanner(); });
}

void TWAdsTest::Admob_HideNative() {
  Call<AdmobAdsManager>("AdmobAdsManager.HideNativeBanner",
                        [](AdmobAdsManager& admob) { admob.HideNativeBanner(); });
}

void TWAdsTest::Admob_ShowAppOpen() {
  Guarded<AdmobAdsManager>(
      "AdmobAdsManager.ShowAppOpenAd", "Admob AppOpen Ad not Available",
      [](AdmobAdsManager& admob) { return admob.IsAppOpenAdAvailable(); },
      [](AdmobAdsManager& admob) { admob.ShowAppOpenAd(); });
}

void TWAdsTest::Admob_ShowGDPRForm(bool isDebug) {
  Call<AppTracking>("AppTracking.Show_GDPR_Consent",
                    [isDebug](AppTracking& tracking) { tracking.Show_GDPR_Consent(isDebug); });
}

void TWAdsTest::ShowGDPRFormFromButton(int isDebug) {
  // Any value other than 0 selects the debug form, so 2 behaves like 1.
  Admob_ShowGDPRForm(isDebug != 0);
}

void TWAdsTest::Admob_ResetGDPRForm() {
  // Named after the consent form, but what it does is show AdMob's app-open ad, unchecked.
  Call<AdmobAdsManager>("AdmobAdsManager.ShowAppOpenAd",
                        [](AdmobAdsManager& admob) { admob.ShowAppOpenAd(); });
}

}  // namespace mt
