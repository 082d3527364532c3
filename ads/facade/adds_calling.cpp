/*
 * Turns each ad request from the game into calls on the ad networks or, when nothing is ready, on
 * the in-house units. An interstitial or rewarded request closes the app-open gate, picks a branch
 * by region flag and then by free memory, and takes the first source that reports an ad; otherwise
 * it asks for reloads and falls back to InHouseAds, which opens the gate again. Skip counters and
 * purchase flags live in the preference store and so outlast a run, while the gate, the network
 * order and the reward tickets live in the component. Delays and clock changes run as tasks
 * counted in real seconds.
 */
#include "ads/facade/adds_calling.h"

#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "ads/facade/ads_manager.h"
#include "ads/facade/game_speed.h"
#include "ads/facade/kit_calls.h"
#include "ads/facade/native_ads_manager.h"
#include "ads/facade/popup_view.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/networks/admob_ads_manager.h"
#include "ads/networks/app_lovin_ads_manager.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "config/deployment.h"
#include "frame/pref_keys.h"
#include "platform/engine/operations.h"
#include "platform/links/links.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

constexpr const char* kFrom = "AddsCalling";

// Calls on the adapters, each recorded with whether the adapter was there.
template <class Forward>
void ToAdmob(const char* call, Forward forward) {
  Reach<AdmobAdsManager>(std::string("AdmobAdsManager.") + call, kFrom, forward);
}
template <class Forward>
void ToAppLovin(const char* call, Forward forward) {
  Reach<AppLovinAdsManager>(std::string("AppLovinAdsManager.") + call, kFrom, forward);
}
template <class Forward>
void ToIronSource(const char* call, Forward forward) {
  Reach<IronSourceAdsManager>(std::string("IronSourceAdsManager.") + call, kFrom, forward);
}

// An in-house unit of the registry (Big, Native, TopBanner...), reached through the registry.
void ShowUnit(const char* name, InHouseUnit unit) {
  // The mt:: qualifier matters: it selects the shared function that takes the caller's name. The
  // three-argument call fits only that one, and this wrapper supplies kFrom.
  mt::ShowUnit(kFrom, name, unit);
}
// An in-house full-screen unit (the interstitial card or the app-open window) is on screen.
bool InHouseFullScreenShown() {
  // Only InHouseAd and Big count as full-screen here; banners and the native unit do not block an
  // app-open ad. A missing registry, unit or window reads as not shown.
  IH_AdsManager* registry = IH_AdsManager::Instance();
  if (registry == nullptr) return false;
  for (CrossPromoController* unit : {registry->InHouseAd, registry->Big}) {
    SceneObject* window = unit ? unit->PromoWindow.get() : nullptr;
    // The test is on the whole hierarchy, so a window that is itself enabled under an inactive
    // parent does not count as shown.
    if (window && window->ActiveInHierarchy()) return true;
  }
  return false;
}

void HideUnit(const char* name, InHouseUnit unit) {
  mt::HideUnit(kFrom, name, unit);
}

// Readiness of a network that may be absent: absent is not ready.
bool AdmobReady(bool (AdmobAdsManager::*query)() const) {
  // The query is a pointer to a const member function, so one null check serves every readiness
  // method. AdmobFlag does the same for readiness kept in plain bool fields.
  AdmobAdsManager* admob = AdmobAdsManager::Instance();
  return admob && (admob->*query)();
}
bool AdmobFlag(bool AdmobAdsManager::*flag) {
  AdmobAdsManager* admob = AdmobAdsManager::Instance();
  return admob && admob->*flag;
}

const char* NetworkName(const IAdsInterface* network) {
  return network ? network->Name() : "none";
}

}  // namespace

// The string must stay equal to the name InHouseAds passes to CallLater, which finds the method by
// that name.
void AddsCalling::RegisterOperations() {
  Operations::Register<AddsCalling>("ShowNativeRating", &AddsCalling::ShowNativeRating);
}

void AddsCalling::OnCreated() {
  _instance.Register(*this);
}

void AddsCalling::OnSceneStart() {
  // The adapters are reached through their own Instance() at each call, so one made or gone
  // after this point is seen as it is; the trace shows which were there when the facade began.
  Trace::Emit("ad", {{"call", "AddsCalling.Start"},
                     {"from", kFrom},
                     {"delivered", true},
                     {"admob", AdmobAdsManager::Instance() != nullptr},
                     {"max", AppLovinAdsManager::Instance() != nullptr},
                     {"ironsource", IronSourceAdsManager::Instance() != nullptr},
                     {"inhouse", IH_AdsManager::Instance() != nullptr}});
}

void AddsCalling::OnDestroying() {
  _instance.Release(*this);
}

// --- Predicates ----------------------------------------------------------------------------

bool AddsCalling::NoAdsPurchased() const {
  // Any one of three sources is enough: the settings, a subscription or a stored purchase. Without
  // the settings component the two stored values still decide.
  Adds* adds = Adds::Instance();
  if (adds && adds->DisableAds == Adds::Status::Yes) return true;
  PreferenceStore& prefs = engine().prefs();
  return prefs.GetInt(pref::kSubscriptionOffer) != 0 || prefs.GetInt(pref::kAdsPurchased) != 0;
}

bool AddsCalling::IsInRussia() const {
  return engine().prefs().GetInt(pref::kIsRussia) != 0;
}

bool AddsCalling::CanShowAd() const {
  return engine().prefs().GetInt(pref::kShowAds) != 0;
}

bool AddsCalling::InhouseDisabled() const {
  Adds* adds = Adds::Instance();
  return adds && adds->DisableInhouse == Adds::Status::Yes;
}

bool AddsCalling::LowMemory() const {
  // Missing settings count as enough memory, so requests then take the normal mediated branch
  // rather than the AdMob-only one.
  Adds* adds = Adds::Instance();
  return adds && !adds->HaveMemory();
}

// --- Network order and full-screen requests ------------------------------------------------

void AddsCalling::AssignAdNetwork(bool isRussia) {
  Adds* adds = Adds::Instance();
  // IronSource is the default when there are no settings, and any key other than Max also puts
  // ironSource first.
  Adds::AdPrefKey key = Adds::AdPrefKey::IronSource;
  if (adds) key = isRussia ? adds->RussiaPrefKey : adds->PrefKey;
  // Both pointers are fetched again on each call, and the request methods call this just before
  // they use them. That keeps a request from working with an adapter that has since gone; either
  // pointer may be null.
  IAdsInterface* max = AppLovinAdsManager::Instance();
  IAdsInterface* ironSource = IronSourceAdsManager::Instance();
  firstAdNetwork_ = key == Adds::AdPrefKey::Max ? max : ironSource;
  secondAdNetwork_ = key == Adds::AdPrefKey::Max ? ironSource : max;
  Trace::Emit("ad", {{"call", "AddsCalling.AssignAdNetwork"},
                     {"from", kFrom},
                     {"delivered", true},
                     {"isRussia", isRussia},
                     {"first", key == Adds::AdPrefKey::Max ? "max" : "ironsource"},
                     {"firstPresent", firstAdNetwork_ != nullptr},
                     {"secondPresent", secondAdNetwork_ != nullptr}});
}

void AddsCalling::ShowAds() {
  if (NoAdsPurchased()) return;
  PreferenceStore& prefs = engine().prefs();
  Adds* adds = Adds::Instance();
  // P50 lets every second request through: kLessAds is 0 before a request that may show and 1
  // before one that is skipped.
  bool halfAds = adds && adds->Ads == Adds::AdsPercentage::P50;
  if (prefs.GetInt(pref::kShowAds) == 0) {
    // The first request on this device starts the AdMob SDK (behind consent) and shows nothing.
    prefs.SetInt(pref::kShowAds, 1);
    // With a miss count of 1 the skipping ends with this first request. The check below reads
    // kMissSecondAd only for a count of 0, so the effect of this write is on ShowAppOpenAd, which
    // needs the value 1.
    if (AddIds::AdsMissCount == 1) prefs.SetInt(pref::kMissSecondAd, 1);
    ToAdmob("Initialize", [](AdmobAdsManager& admob) { admob.Initialize(); });
    return;
  }
  // With a miss count of 0 the first request starts AdMob, the second stops here and sets the
  // flag, and the third is the first that can show an ad. The flag is stored, so this happens once
  // per device and not once per run.
  if (AddIds::AdsMissCount == 0 && prefs.GetInt(pref::kMissSecondAd) == 0) {
    prefs.SetInt(pref::kMissSecondAd, 1);
    return;
  }
  // Example with P50: request A finds 0, shows and stores 1; request B finds 1, stores 0 and
  // returns; request C shows again.
  if (halfAds && prefs.GetInt(pref::kLessAds) == 1) {
    prefs.SetInt(pref::kLessAds, 0);
    return;
  }
  ShowInAppsAdds();
  // Written after the request whatever came of it, so an in-house fallback also uses up the turn.
  if (halfAds) prefs.SetInt(pref::kLessAds, 1);
}

void AddsCalling::ShowInAppsAdds() {
  // Checked again because screens can call this method directly, without passing through ShowAds.
  if (NoAdsPurchased()) return;
  // Region is tested before memory, so a low-memory device inside the region still uses the
  // mediated networks and never reaches AdMob here.
  if (IsInRussia())
    RussiaInterstitialAds();
  else if (LowMemory())
    AdmobInterstitialAds();
  else
    InterstitialAds();
}

bool AddsCalling::ShowMediatedInterstitial() {
  // Order decides, not quality: the second network is asked only if the first is absent or has
  // nothing loaded. The caller must have run AssignAdNetwork first, since both pointers start as
  // null.
  for (IAdsInterface* network : {firstAdNetwork_, secondAdNetwork_})
    if (network && network->IsInterstitialLoaded()) {
      Trace::Emit("ad", {{"call", std::string(NetworkName(network)) + ".ShowInterstitial"},
                         {"from", kFrom},
                         {"delivered", true}});
      // True means the network was asked to show, not that the ad appeared; nothing further is
      // tried after that.
      network->ShowInterstitial();
      return true;
    }
  return false;
}

bool AddsCalling::ShowMediatedRewarded() {
  for (IAdsInterface* network : {firstAdNetwork_, secondAdNetwork_})
    if (network && network->IsRewardedLoaded()) {
      Trace::Emit("ad", {{"call", std::string(NetworkName(network)) + ".ShowRewarded"},
                         {"from", kFrom},
                         {"delivered", true}});
      network->ShowRewarded();
      return true;
    }
  return false;
}

void AddsCalling::ReloadEverything(bool withAdmob) {
  ToIronSource("LoadAds", [](IronSourceAdsManager& adapter) { adapter.LoadAds(); });
  ToAppLovin("LoadAds", [](AppLovinAdsManager& adapter) { adapter.LoadAds(); });
  if (withAdmob) ToAdmob("LoadAds", [](AdmobAdsManager& admob) { admob.LoadAds(); });
}

void AddsCalling::InterstitialAds() {
  // Closing the gate comes first, so that a return to the app during the ad does not start an
  // app-open ad. It stays closed until InHouseAds or AppOpenState(true) opens it.
  RestrictAppOpen();
  AssignAdNetwork(false);
  if (ShowMediatedInterstitial()) return;
  if (AdmobReady(&AdmobAdsManager::isInterstitialLoaded)) {
    ToAdmob("ShowInterstitial", [](AdmobAdsManager& admob) { admob.ShowInterstitial(); });
    return;
  }
  ReloadEverything(true);
  InHouseAds();
}

void AddsCalling::AdmobInterstitialAds() {
  RestrictAppOpen();
  // The low-memory branch leaves the mediated networks out altogether: it neither asks them nor
  // reloads them. AdMob is tried in four steps: interstitial, second interstitial, rewarded
  // interstitial, rewarded ad.
  if (AdmobReady(&AdmobAdsManager::isInterstitialLoaded)) {
    ToAdmob("ShowInterstitial", [](AdmobAdsManager& admob) { admob.ShowInterstitial(); });
  } else if (AdmobReady(&AdmobAdsManager::isSecondInterstitialLoaded)) {
    ToAdmob("ShowSecondInterstitial",
            [](AdmobAdsManager& admob) { admob.ShowSecondInterstitial(); });
  } else if (!ShowAdmobRewarded()) {
    ToAdmob("LoadAds", [](AdmobAdsManager& admob) { admob.LoadAds(); });
    InHouseAds();
  }
}

bool AddsCalling::ShowAdmobRewarded() {
  // The flags are read before anything is shown, so a false result means no show call was made and
  // the caller may go on to its fallback.
  if (AdmobFlag(&AdmobAdsManager::RewardedInterstitialAdLoaded)) {
    ToAdmob("ShowRewardedInterstitial",
            [](AdmobAdsManager& admob) { admob.ShowRewardedInterstitial(); });
    return true;
  }
  if (AdmobFlag(&AdmobAdsManager::RewardedAdLoaded)) {
    ToAdmob("ShowRewardedAd", [](AdmobAdsManager& admob) { admob.ShowRewardedAd(); });
    return true;
  }
  return false;
}

void AddsCalling::RussiaInterstitialAds() {
  RestrictAppOpen();
  AssignAdNetwork(true);
  if (ShowMediatedInterstitial()) return;
  ReloadEverything(false);  // AdMob takes no part inside the region
  InHouseAds();
}

void AddsCalling::ShowRewardedAds(std::function<void()> m_Reward) {
  // An empty function leaves the pending reward and its ticket untouched; the request then merely
  // tries to show an ad.
  if (m_Reward) {
    // A reward still pending from an earlier request is dropped unpaid, unless an ad shown for
    // it may still report it.
    if (rewardTicketTaken_ && !Reward.empty()) {
      // Example: the first request with a reward gets ticket 2. If an adapter took ticket 2 and a
      // second request arrives before the claim, the reward moves here under key 2 and the new one
      // becomes ticket 3; a late claim with 2 still pays the first.
      rewardsOfShownAds_[rewardTicket_] = Reward;
      constexpr size_t kKept = 4;
      // Tickets only grow and the map is sorted by key, so begin() is the oldest. With 2 to 5
      // stored, adding 6 drops 2, and a later claim for 2 pays nothing.
      if (rewardsOfShownAds_.size() > kKept) rewardsOfShownAds_.erase(rewardsOfShownAds_.begin());
    }
    Reward.Clear();
    Reward.Add(std::move(m_Reward));
    // Number and flag change together with the reward: a new request starts untaken, and a claim
    // carrying the old number no longer matches the current one.
    ++rewardTicket_;
    rewardTicketTaken_ = false;
  }
  // Rewarded ads are offered even when ads are switched off.
  if (IsInRussia())
    RussiaRewardedAds();
  else if (LowMemory())
    AdmobRewardedAds();
  else
    RewardedAds();
}

void AddsCalling::RewardedAds() {
  RestrictAppOpen();
  AssignAdNetwork(false);
  // The order is mediated first, second, then AdMob; short-circuiting ensures that at most one
  // source is asked to show.
  if (ShowMediatedRewarded() || ShowAdmobRewarded()) return;
  ReloadEverything(true);
  ClaimReward();  // nothing to watch: the player gets the reward without an ad
  InHouseAds();
}

void AddsCalling::AdmobRewardedAds() {
  RestrictAppOpen();
  // No mediated network is tried on this branch, and only AdMob is reloaded when it has nothing.
  if (ShowAdmobRewarded()) return;
  // No reward here: it stays pending.
  ToAdmob("LoadAds", [](AdmobAdsManager& admob) { admob.LoadAds(); });
  InHouseAds();
}

void AddsCalling::RussiaRewardedAds() {
  RestrictAppOpen();
  AssignAdNetwork(true);
  if (ShowMediatedRewarded()) return;
  ReloadEverything(false);
  ClaimReward();
  InHouseAds();
}

void AddsCalling::ClaimReward() {
  if (Reward.empty()) {
    Trace::Emit("ad", {{"call", "AddsCalling.ClaimReward"}, {"from", kFrom}, {"paid", false}});
    return;
  }
  // Cleared before it runs, so that a second notification for the same request pays nothing,
  // even one the reward itself causes.
  Event<> pending = Reward;
  Reward.Clear();
  Trace::Emit("ad", {{"call", "AddsCalling.ClaimReward"}, {"from", kFrom}, {"paid", true}});
  pending.Raise();
}

uint64_t AddsCalling::RewardTicket() {
  // Taking the ticket is what makes the next request keep this reward in rewardsOfShownAds_
  // instead of dropping it, so call this only when an ad is really being shown.
  rewardTicketTaken_ = true;
  return rewardTicket_;
}

void AddsCalling::ClaimReward(uint64_t ticket) {
  // The current request is paid from Reward. If that was already claimed, Reward is empty and the
  // plain overload records an unpaid claim.
  if (ticket == rewardTicket_) return ClaimReward();
  auto found = rewardsOfShownAds_.find(ticket);
  bool paid = found != rewardsOfShownAds_.end();
  Trace::Emit(
      "ad",
      {{"call", "AddsCalling.ClaimReward"}, {"from", kFrom}, {"paid", paid}, {"ticket", ticket}});
  if (!paid) return;
  // Moved out and erased before it runs: the reward may itself start a request or a claim that
  // changes the map, and a repeated claim for this ticket then finds nothing.
  Event<> reward = std::move(found->second);
  rewardsOfShownAds_.erase(found);
  reward.Raise();
}

void AddsCalling::InHouseAds() {
  AdsManager::Analytics("Inhouse_Ad_Shown");
  // The prompt is scheduled 0.3 seconds ahead, so it comes after the in-house unit has been asked
  // to show.
  CallLater("ShowNativeRating", 0.3);
  HideBanner();
  ShowUnit("InHouseAd", &IH_AdsManager::InHouseAd);
  // Must come last among the gate changes: the request closed the gate through RestrictAppOpen,
  // and no network ad is coming that would lead to its reopening.
  canShowAppOpen_ = true;
}

void AddsCalling::RestrictAppOpen() {
  canShowAppOpen_ = false;
  HideUnit("Big", &IH_AdsManager::Big);
}

// --- Hiding --------------------------------------------------------------------------------

void AddsCalling::HideBanner() {
  ToAdmob("HideBanner", [](AdmobAdsManager& admob) { admob.HideBanner(); });
  ToIronSource("HideBanner", [](IronSourceAdsManager& adapter) { adapter.HideBanner(); });
  HideUnit("TopBanner", &IH_AdsManager::TopBanner);
  HideUnit("SmartBanner", &IH_AdsManager::SmartBanner);
}

void AddsCalling::HideNativeBanner() {
  ToAdmob("HideNativeBanner", [](AdmobAdsManager& admob) { admob.HideNativeBanner(); });
  HideUnit("Native", &IH_AdsManager::Native);
}

void AddsCalling::HideAllAds() {
  HideBanner();
  HideNativeBanner();
  // This search goes past the registry's named units to every cross-promo controller the engine
  // finds. Those whose object also carries a LevelsAdsHandler are destroyed; the others are only
  // hidden and can be shown again.
  for (CrossPromoController* unit : engine().FindAll<CrossPromoController>()) {
    unit->HideInhouseAd();
    SceneObject& object = unit->object();
    if (object.Get<LevelsAdsHandler>() != nullptr) engine().Destroy(object);
  }
}

void AddsCalling::RemoveAdds() {
  // Stored before hiding, so NoAdsPurchased already holds for anything that asks for an ad from
  // here on. Rewarded requests ignore it.
  engine().prefs().SetInt(pref::kAdsPurchased, 1);
  HideAllAds();
}

// --- Banners -------------------------------------------------------------------------------

void AddsCalling::ShowBanner() {
  if (NoAdsPurchased()) return;
  NativeAdsManager* screens = NativeAdsManager::Instance();
  // A screen can hold banners back through this flag; without a NativeAdsManager nothing holds
  // them back.
  if (screens && !screens->CanShowBanner) return;
  Adds* adds = Adds::Instance();
  if (adds == nullptr || adds->Banner == Adds::BannerType::None) return;
  if (IsInRussia())
    ToIronSource("ShowBanner", [](IronSourceAdsManager& adapter) { adapter.ShowBanner(); });
  else
    ToAdmob("RequestBanner", [](AdmobAdsManager& admob) { admob.RequestBanner(); });
}

void AddsCalling::ShowInHouseBanner() {
  StartTask(ShowingInHouseBanner());
}

Task AddsCalling::ShowingInHouseBanner() {
  // Settings are read after the wait, so the unit shown matches the banner type at that moment.
  // Banners are hidden first in every case; with no settings, or another type, none replaces them.
  co_await WaitRealSeconds(0.1);
  HideBanner();
  Adds* adds = Adds::Instance();
  if (adds == nullptr) co_return;
  if (adds->Banner == Adds::BannerType::TopBanner)
    ShowUnit("TopBanner", &IH_AdsManager::TopBanner);
  else if (adds->Banner == Adds::BannerType::SmartBanner)
    ShowUnit("SmartBanner", &IH_AdsManager::SmartBanner);
}

void AddsCalling::ShowNativeAd() {
  if (NoAdsPurchased()) return;
  // Inside the region the native banner is the in-house one and no network is asked; elsewhere
  // AdMob gets the request.
  if (IsInRussia())
    StartTask(InHouseNativeTask());
  else
    ToAdmob("RequestNativeBanner", [](AdmobAdsManager& admob) { admob.RequestNativeBanner(); });
}

void AddsCalling::ShowNativeInhouseAd() {
  StartTask(InHouseNativeTask());
}

Task AddsCalling::InHouseNativeTask() {
  co_await WaitRealSeconds(0.1);
  ShowUnit("Native", &IH_AdsManager::Native);
}

// --- App-open ads --------------------------------------------------------------------------

void AddsCalling::ShowAppOpenAd() {
  PreferenceStore& prefs = engine().prefs();
  // Both stored values must be exactly 1, so no app-open ad appears while the first interstitial
  // requests are still being skipped. With a miss count of 0 that means not before the second
  // ShowAds call.
  if (NoAdsPurchased() || !canShowAppOpen_ || prefs.GetInt(pref::kShowAds) != 1 ||
      prefs.GetInt(pref::kMissSecondAd) != 1)
    return;
  // One full-screen unit at a time: the in-house fallback opens the gate while its card is
  // still on screen, and a return to the app then must not put another over it.
  if (InHouseFullScreenShown()) {
    Log::Info("App-open ad skipped: an in-house full-screen unit is on screen");
    return;
  }
  // The gate closes before any source is tried, so a second return to the app cannot start another
  // attempt. The Big fallback below does not reopen it.
  RestrictAppOpen();
  HideUnit("Big", &IH_AdsManager::Big);
  StartTask(SetTime());
  AppLovinAdsManager* max = AppLovinAdsManager::Instance();
  // Read once for both branches. Outside the region MAX is second to AdMob; inside it is the only
  // network asked.
  bool maxReady = max && max->IsAppOpenAdAvailable();
  if (!IsInRussia()) {
    if (AdmobReady(&AdmobAdsManager::IsAppOpenAdAvailable)) {
      ToAdmob("ShowAppOpenAd", [](AdmobAdsManager& admob) { admob.ShowAppOpenAd(); });
    } else if (maxReady) {
      ToAppLovin("ShowAppOpenAd", [](AppLovinAdsManager& adapter) { adapter.ShowAppOpenAd(); });
    } else {
      ToAdmob("LoadAds", [](AdmobAdsManager& admob) { admob.LoadAds(); });
      ToAppLovin("LoadAds", [](AppLovinAdsManager& adapter) { adapter.LoadAds(); });
      ShowUnit("Big", &IH_AdsManager::Big);
    }
    return;
  }
  if (maxReady) {
    ToAppLovin("ShowAppOpenAd", [](AppLovinAdsManager& adapter) { adapter.ShowAppOpenAd(); });
  } else {
    ToAppLovin("LoadAds", [](AppLovinAdsManager& adapter) { adapter.LoadAds(); });
    ShowUnit("Big", &IH_AdsManager::Big);
  }
}

void AddsCalling::ShowGamePausedAppOpen() {
  // Stopping the earlier wait means two quick returns to the app within 0.25 seconds lead to one
  // attempt, timed from the later return.
  appOpenTask_.Stop();
  appOpenTask_ = StartTask(DelayedAppOpen());
}

Task AddsCalling::DelayedAppOpen() {
  co_await WaitRealSeconds(0.25);
  ShowAppOpenAd();
}

void AddsCalling::AppOpenState(bool status) {
  canShowAppOpen_ = status;
}

void AddsCalling::OnAppPause(bool paused) {
  // This only schedules the attempt, so the onGamePaused listeners below have run before any
  // app-open ad is shown.
  if (!paused) ShowGamePausedAppOpen();
  onGamePaused.Raise(paused);
}

Task AddsCalling::SetTime() {
  // The clock runs at 1 for half a real second and goes back, unless a pause panel is open (its
  // pause wins) or a later change superseded the window's (GameSpeed).
  GameSpeed::Window window = GameSpeed::Of(engine()).BeginNormalSpeed("AddsCalling.SetTime");
  // The window stays in the task across the wait and is handed back at the end, which lets
  // GameSpeed tell this change from a later one.
  co_await WaitRealSeconds(0.5);
  GameSpeed::Of(engine()).EndNormalSpeed(window, "AddsCalling.SetTime");
}

// --- Rating and the store ------------------------------------------------------------------

void AddsCalling::ShowRating() {
  // Opens the same page as MoreGames; the difference is the spell of normal clock speed started
  // before leaving the game.
  StartTask(SetTime());
  Links::Open(config::StoreDetailsLink(config::CurrentDeployment()));
}

void AddsCalling::MoreGames() {
  Links::Open(config::StoreDetailsLink(config::CurrentDeployment()));
}

void AddsCalling::ShowNativeRating() {
  try {
    Reach<PopupView>("PopupView.ShowNativeRating", kFrom,
                     [](PopupView& popups) { popups.ShowNativeRating(); });
  } catch (...) {
    // A failing rating prompt never stops the caller.
  }
}

Task AddsCalling::RunFunctionForDuration(std::function<void()> m_Function, float duration,
                                         float Delay) {
  Engine* engine = Engine::Current();
  if (engine == nullptr) co_return;
  double started = engine->time().realTime;
  // Time is checked before each call. With duration 1 and Delay 0.3 the calls fall at about 0,
  // 0.3, 0.6 and 0.9 seconds, four in all; a duration of 0 or less makes none.
  while (engine->time().realTime - started < duration) {
    if (m_Function) m_Function();
    co_await WaitRealSeconds(Delay);
  }
}

}  // namespace mt
