/*
 * Runs AdMob for the game: three banner views and five full-screen slots, all reached through the
 * engine's AdMobBackend. Start-up asks for consent, starts the SDK once ad requests are allowed,
 * and a finished start fills the slots. A load puts its ad in a slot and attaches events; when a
 * shown ad closes or fails to show, those events release it and restart the delayed task that
 * refills whatever is missing. showing_ records ads on screen, so that replacing one in its slot
 * only marks it for destruction. The ad callbacks hold a Handle to the adapter, not a bare
 * pointer, because they can arrive after it is destroyed.
 */
#include "ads/networks/admob_ads_manager.h"

#include <memory>

#include <fmt/format.h>

#include "ads/config/add_ids.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/game_speed.h"
#include "ads/networks/iron_source_ads_manager.h"
#include "platform/android/device_type.h"
#include "platform/engine/memory_reclaim.h"
#include "platform/log/log.h"

namespace mt {
namespace {

// The SDK's start, one per engine: it outlives scenes and is shared by every adapter, and a
// start's completion finds it even when the adapter that asked is gone.
struct AdmobStart {
  explicit AdmobStart(Engine&) {}
  // Three states: empty means not started, or the last start failed; false means a start is
  // running; true means it finished. It is held by shared_ptr so that the start's completion and
  // every adapter write and read the same value.
  std::shared_ptr<std::optional<bool>> initialized = std::make_shared<std::optional<bool>>();
};
std::shared_ptr<std::optional<bool>> StartState(Engine& engine) {
  return engine.services().Get<AdmobStart>().initialized;
}

}  // namespace

// The log lines for one ad format. The type stands outside the unnamed namespaces because the
// member function FullScreenEvents takes it as a parameter. Its pointers are to string literals,
// so callbacks can copy the struct and keep it for as long as they like.
struct AdmobSentences {
  const char* opened;
  const char* closed;
  const char* impression;
  const char* click;
  const char* failedToShow;  // followed by the message
  const char* paid;
};

namespace {

// Both interstitial slots log with these sentences, so the log does not tell the first slot from
// the second.
constexpr AdmobSentences kInterstitial = {"Interstitial ad opening.",
                                          "Interstitial ad closed.",
                                          "Interstitial ad recorded an impression.",
                                          "Interstitial ad recorded a click.",
                                          "Interstitial ad failed to show with error: ",
                                          "Interstitial ad received a paid event."};
constexpr AdmobSentences kRewarded = {"Rewarded ad opening.",
                                      "Rewarded ad closed.",
                                      "Rewarded ad recorded an impression.",
                                      "Rewarded ad recorded a click.",
                                      "Rewarded ad failed to show with error: ",
                                      "Rewarded ad received a paid event."};
constexpr AdmobSentences kRewardedInterstitial = {
    "Rewarded intersitial ad opening.",
    "Rewarded intersitial ad closed.",
    "Rewarded intersitial ad recorded an impression.",
    "Rewarded intersitial ad recorded a click.",
    "Rewarded intersitial ad failed to show with error: ",
    "Rewarded intersitial ad received a paid event."};
constexpr AdmobSentences kAppOpen = {"App open ad opened.",
                                     "App open ad closed.",
                                     "App open ad recorded an impression.",
                                     "App open ad recorded a click.",
                                     "App open ad failed to show with error: ",
                                     "App open ad received a paid event."};

// A reward amount in its plain text form: "1", "2.5".
std::string Amount(double amount) {
  return fmt::format("{}", amount);
}

// The facade's ticket of the rewarded request a show now belongs to (0: no facade).
uint64_t RewardTicketNow() {
  AddsCalling* facade = AddsCalling::Instance();
  return facade ? facade->RewardTicket() : 0;
}

// Pays the request the show belonged to, whether the reward comes before or after the close.
void PayRequest(AddsCalling& facade, uint64_t ticket) {
  // Ticket 0 is what RewardTicketNow gives when there was no facade at the show. If one exists by
  // the time the reward arrives, it is paid through the call that names no ticket.
  if (ticket == 0)
    facade.ClaimReward();
  else
    facade.ClaimReward(ticket);
}

}  // namespace

// --- Lifecycle -----------------------------------------------------------------------------

void AdmobAdsManager::OnSceneStart() {
  AdmobAdsManager::Initialize();  // this class's start-up, whatever a subclass makes of it
}

// Gives back what the adapter owns while its SDK can still be reached; the base class's own
// teardown comes last.
void AdmobAdsManager::OnDestroying() {
  if (AdMobBackend* sdk = Sdk()) {
    for (AdMobBanner* view : {&bannerView, &AdaptivebannerView, &NativebannerView})
      DestroyBannerView(*view);
    for (AdMobAd* ad :
         {&interstitial, &secondinterstitial, &rewardedAd, &rewardedInterstitialAd, &appOpenAd})
      if (*ad) sdk->Destroy(std::exchange(*ad, {}));
    // Only marked entries are destroyed here. An unmarked one is still in its slot and went with
    // the loop above, while a marked one has left its slot and showing_ alone remembers it, so no
    // ad is destroyed twice.
    for (const auto& [id, destroyWhenOver] : showing_)
      if (destroyWhenOver) sdk->Destroy({id});
  }
  showing_.clear();
  NetworkAdapter::OnDestroying();
}

// The gate for everything that asks AdMob for an ad: banner requests and loads go through it,
// while shows and destruction use Sdk() directly. A null result means that no request may be made,
// and callers return.
AdMobBackend* AdmobAdsManager::RequestingSdk() {
  AdMobBackend* sdk = Sdk();
  if (sdk == nullptr) return nullptr;
  // A player who has not allowed ad requests gets none from AdMob: the SDK was never started for
  // them, and a load would start it and ask for an ad all the same.
  ConsentBackend* consent = engine().backends().Get<ConsentBackend>();
  // An engine without a consent backend is not gated at all; only a backend that answers no stops
  // the request.
  if (consent && !consent->CanRequestAds()) {
    // The refusal is logged once for each run of refusals. The flag falls again as soon as a
    // request is allowed, so a later withdrawal of consent is logged anew.
    if (!requestsRefusedLogged_)
      Log::Info("AdMob: the player's consent does not allow ad requests; none is made");
    requestsRefusedLogged_ = true;
    return nullptr;
  }
  requestsRefusedLogged_ = false;
  return sdk;
}

// --- Start-up and consent ------------------------------------------------------------------

void AdmobAdsManager::Initialize() {
  AdMobBackend* sdk = Sdk();
  if (sdk == nullptr) {
    Log::Warning("AdMob: this engine has no AdMob SDK; the adapter serves no ads");
    return;
  }
  // Events must come on the main thread, because the callbacks change the slots, flags and
  // showing_ without any lock.
  sdk->SetOptions({.pauseAppWhileShown = true, .eventsOnMainThread = true});
  // Consent given in an earlier run (or not needed): the SDK starts before the refresh ends.
  ConsentBackend* consent = engine().backends().Get<ConsentBackend>();
  // This start and the one after the consent refresh can both be asked for in one run;
  // InitializeGoogleMobileAds ignores the second while the first is running or done.
  if (consent && consent->CanRequestAds()) InitializeGoogleMobileAds();
  InitializeGoogleMobileAdsConsent();
}

// Empty before any start or after a failed one, false while the SDK is starting, true once it has
// started. A plain test of the optional is therefore already true during the start; read its value
// to know whether it is over.
std::optional<bool> AdmobAdsManager::isInitialized() const {
  return *StartState(engine());
}

void AdmobAdsManager::InitializeGoogleMobileAds() {
  std::shared_ptr<std::optional<bool>> state = StartState(engine());
  if (state->has_value()) return;  // started, or starting: at most one start at a time
  AdMobBackend* sdk = Sdk();
  if (sdk == nullptr) return;
  *state = false;
  Log::Info("Google Mobile Ads Initializing.");
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  // The completion captures the shared state as well as the handle, so the outcome is recorded for
  // the whole engine even if this adapter is destroyed in the meantime.
  sdk->Start([self, state](const std::optional<std::vector<AdMobAdapterStatus>>& adapters) {
    if (!adapters) {
      Log::Error("Google Mobile Ads initialization failed.");
      state->reset();  // the next Initialize or consent completion tries again
      return;
    }
    for (const AdMobAdapterStatus& adapter : *adapters)
      Log::Info(
          fmt::format("Adapter {} is {}", adapter.name, adapter.ready ? "Ready" : "NotReady"));
    Log::Info("Google Mobile Ads initialization complete.");
    // The first loads are requested here, while the state still reads false; it turns true only
    // after them. The app-open ad is left to a task that follows two game seconds later.
    if (AdmobAdsManager* admob = self.get()) {
      admob->LoadInterstitial();
      admob->LoadSecondInterstitial();
      admob->LoadRewardedAd();
      admob->LoadRewardedInterstitial();
      admob->appOpenLater_ = admob->StartTask(admob->LoadAppOpenLater());
    }
    *state = true;
  });
}

Task AdmobAdsManager::LoadAppOpenLater() {
  co_await WaitGameSeconds(2);
  LoadAppOpenAd();
}

void AdmobAdsManager::InitializeGoogleMobileAdsConsent() {
  Log::Info("Google Mobile Ads gathering consent.");
  // Runs when the consent flow ends, whether it succeeded or not.
  GatherConsent([this](std::optional<std::string> error) {
    ConsentBackend* consent = engine().backends().Get<ConsentBackend>();
    if (error)
      Log::Error("Failed to gather consent with error: " + *error);
    else
      Log::Info(std::string("Google Mobile Ads consent updated: ") +
                ConsentStatusName(consent ? consent->Status() : ConsentStatus::Unknown));
    // Asked after an error too: a refresh that failed does not by itself mean that requests are
    // forbidden, since consent from an earlier run may still hold.
    if (consent && consent->CanRequestAds()) InitializeGoogleMobileAds();
  });
}

void AdmobAdsManager::GatherConsent(ConsentGathered onComplete) {
  Log::Info("Gathering consent.");
  ConsentRequest request;  // not under age; debug settings at their defaults: none
  GatherConsentFor(*this, request, std::move(onComplete));
}

void AdmobAdsManager::ResetConsentInformation() {
  if (ConsentBackend* consent = ConsentServiceOf(*this)) consent->Reset();
}

// --- Banners -------------------------------------------------------------------------------

void AdmobAdsManager::DestroyBannerView(AdMobBanner& view) {
  // Takes the view by reference and empties it, so that a second call does nothing and no caller
  // is left with the id of a destroyed view.
  if (!view) return;
  if (AdMobBackend* sdk = Sdk()) sdk->DestroyBanner(view);
  view = {};
}

// The events of both top banners; adaptive only chooses what replaces a first load that fails.
// Each call makes its own loaded flag, so a new view starts as not yet loaded whatever the
// previous one did.
AdMobBannerEvents AdmobAdsManager::TopBannerEvents(bool adaptive) {
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  // The view refreshes itself once loaded; a refresh that fails leaves its banner on screen,
  // so only the first load's failure falls over.
  auto loaded = std::make_shared<bool>(false);
  AdMobBannerEvents events;
  events.loaded = [self, loaded] {
    AdmobAdsManager* admob = self.get();
    if (admob == nullptr) return;
    *loaded = true;
    admob->AdmobLog("Banner ad loaded.");
    // The in-house banners go only once the AdMob one has arrived, so that until then they can
    // fill the place.
    HideUnit("TopBanner", &IH_AdsManager::TopBanner);
    HideUnit("SmartBanner", &IH_AdsManager::SmartBanner);
    admob->BannerShowing = true;
  };
  events.failed = [self, adaptive, loaded](const std::string& message) {
    AdmobAdsManager* admob = self.get();
    if (admob == nullptr) return;
    admob->AdmobLog("Banner ad failed to load with error: " + message);
    if (*loaded) return;  // a refresh's: the banner stays
    admob->BannerShowing = false;
    // A failed adaptive banner is replaced by the in-house task. A failed ordinary one is handed
    // to ironSource, and only if a facade exists and has ShowFailOverBanner set.
    if (adaptive) {
      admob->StartTask(admob->ShowInHouseAdaptiveBanner());
      return;
    }
    AddsCalling* facade = AddsCalling::Instance();
    if (facade && facade->ShowFailOverBanner)
      Reach<IronSourceAdsManager>(
          "IronSourceAdsManager.ShowBanner", kTraceName,
          [](IronSourceAdsManager& ironSource) { ironSource.ShowBanner(); });
  };
  events.opened = [self] {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog("Banner ad opening.");
  };
  events.closed = [self] {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog("Banner ad closed.");
  };
  return events;
}

void AdmobAdsManager::RequestBanner() {
  std::string unit = AddIds::AdmobBannerId;
  // The facade's hide destroys this adapter's top views and hides the other banners.
  ToFacade("HideBanner", [](AddsCalling& facade) { facade.HideBanner(); });
  DestroyBannerView(bannerView);  // without a facade, the old view still goes
  Adds* adds = Adds::Instance();
  AdMobBackend* sdk = RequestingSdk();
  // Tested after the hiding above, so a request that ends here still takes the old banner down:
  // with banner type None, without Adds, or with requests refused, no AdMob top banner is left.
  if (adds == nullptr || adds->Banner == Adds::BannerType::None || sdk == nullptr) return;
  const Device& device = engine().device();
  AdMobBannerSize size;
  // TopBanner has a fixed size by device type; every other type gets an adaptive size from the
  // screen's width in dp. The cast drops the fraction, so 411.4 dp becomes 411 and the banner is
  // never wider than the screen.
  if (adds->Banner == Adds::BannerType::TopBanner)
    size = DeviceTypeChecker::GetDeviceType(device) == ENUM_Device_Type::Tablet
               ? AdMobBannerSize::Custom(468, 90)
               : AdMobBannerSize::Standard();
  else
    size = AdMobBannerSize::AnchoredAdaptive(
        int(DpFromPixels(float(device.screenWidth), device.dpi)), device.orientation);
  bannerView = sdk->CreateBanner(unit, size, BannerPlace::TopCentre);
  // Events are attached before the load is asked for, so that a quick answer cannot arrive
  // unheard.
  sdk->SetBannerEvents(bannerView, TopBannerEvents(false));
  sdk->LoadBanner(bannerView);
}

// Differs from RequestBanner in three ways: it clears only this adapter's own top views and not
// the facade's other banners, it does not look at the banner type in Adds, and its size is
// adaptive in every case.
void AdmobAdsManager::RequestAdaptiveBanner() {
  std::string unit = AddIds::AdmobBannerId;
  ClearMemory();
  HideBanner();
  AdMobBackend* sdk = RequestingSdk();
  if (sdk == nullptr) return;
  const Device& device = engine().device();
  AdMobBannerSize size = AdMobBannerSize::AnchoredAdaptive(
      int(DpFromPixels(float(device.screenWidth), device.dpi)), device.orientation);
  AdaptivebannerView = sdk->CreateBanner(unit, size, BannerPlace::TopCentre);
  sdk->SetBannerEvents(AdaptivebannerView, TopBannerEvents(true));
  sdk->LoadBanner(AdaptivebannerView);
}

Task AdmobAdsManager::ShowInHouseAdaptiveBanner() {
  // This task is started from inside the failure callback; the wait lets that callback return
  // before any view is destroyed.
  co_await WaitRealSeconds(0.1);
  // The failed adaptive view itself stays until the next HideBanner.
  DestroyBannerView(bannerView);
  Adds* adds = Adds::Instance();
  // The in-house smart banner is shown only when Adds names the banner type None.
  if (adds && adds->Banner == Adds::BannerType::None)
    ShowUnit("SmartBanner", &IH_AdsManager::SmartBanner);
  BannerShowing = true;
}

void AdmobAdsManager::HideBanner() {
  DestroyBannerView(bannerView);
  DestroyBannerView(AdaptivebannerView);
  BannerShowing = false;
}

// The native banner here is an ordinary banner view in a rectangle or leaderboard size, kept apart
// from the top banners so that each can be shown and hidden alone.
void AdmobAdsManager::RequestNativeBanner() {
  std::string unit = AddIds::AdmobNativeBannerId;
  // The facade's hide destroys this adapter's rectangle and hides the in-house native unit.
  ToFacade("HideNativeBanner", [](AddsCalling& facade) { facade.HideNativeBanner(); });
  DestroyBannerView(NativebannerView);
  AdMobBackend* sdk = RequestingSdk();
  if (sdk == nullptr) return;
  const Device& device = engine().device();
  bool tablet = DeviceTypeChecker::GetDeviceType(device) == ENUM_Device_Type::Tablet;
  AdMobBannerSize size;
  BannerPlace place;
  // Only upright portrait puts the view at the bottom centre; any other orientation puts it at the
  // bottom left. Orientation is read once, here, so a later turn of the screen takes effect at the
  // next request.
  if (device.orientation == ScreenOrientation::Portrait) {
    size = tablet ? AdMobBannerSize::Leaderboard() : AdMobBannerSize::MediumRectangle();
    place = BannerPlace::BottomCentre;
  } else {  // upside down and both landscapes
    size = tablet ? AdMobBannerSize::Custom(360, 300) : AdMobBannerSize::MediumRectangle();
    place = BannerPlace::BottomLeft;
  }
  NativebannerView = sdk->CreateBanner(unit, size, place);

  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  // Shared by the two callbacks below: the loaded one sets it and the failed one reads it. A plain
  // bool captured by value would give each its own copy, and a failed refresh would look like a
  // failed first load.
  auto loaded = std::make_shared<bool>(false);  // as for the top banners
  AdMobBannerEvents events;
  events.loaded = [self, loaded] {
    if (AdmobAdsManager* admob = self.get()) {
      *loaded = true;
      admob->AdmobLog("Native Banner ad loaded.");
      HideUnit("Native", &IH_AdsManager::Native);
    }
  };
  events.failed = [self, loaded](const std::string& message) {
    AdmobAdsManager* admob = self.get();
    if (admob == nullptr) return;
    admob->AdmobLog("Native Banner ad failed to load with error: " + message);
    if (*loaded) return;  // a refresh's: the rectangle stays
    AddsCalling* facade = AddsCalling::Instance();
    // The in-house unit stands in only if the facade asks for it through ShowFailOverNativeBanner;
    // otherwise the place stays empty after a failed first load.
    if (facade && facade->ShowFailOverNativeBanner)
      ToFacade("ShowNativeInhouseAd", [](AddsCalling& live) { live.ShowNativeInhouseAd(); });
  };
  events.opened = [self] {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog("Native Banner ad opening.");
  };
  events.closed = [self] {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog("Native Banner ad closed.");
  };
  sdk->SetBannerEvents(NativebannerView, std::move(events));
  sdk->LoadBanner(NativebannerView);
}

void AdmobAdsManager::HideNativeBanner() {
  DestroyBannerView(NativebannerView);
}

// Swaps the AdMob rectangle for the in-house native unit after a tenth of a second of real time,
// so the wait does not depend on the game's speed.
Task AdmobAdsManager::ShowNativeInhouse() {
  co_await WaitRealSeconds(0.1);
  DestroyBannerView(NativebannerView);
  ShowUnit("Native", &IH_AdsManager::Native);
}

// --- Full-screen ads: readiness ------------------------------------------------------------

bool AdmobAdsManager::Showable(AdMobAd ad) const {
  // An empty slot skips the SDK and reads as not showable. A true result also proves that Sdk() is
  // not null, which the show methods rely on when they call it again without a test.
  AdMobBackend* sdk = ad ? Sdk() : nullptr;
  return sdk && sdk->CanShow(ad);
}

bool AdmobAdsManager::isInterstitialLoaded() const {
  return Showable(interstitial);
}

bool AdmobAdsManager::isSecondInterstitialLoaded() const {
  return Showable(secondinterstitial);
}

bool AdmobAdsManager::IsAppOpenAdAvailable() const {
  // The limit itself is excluded: with a timeout of 100 seconds, an ad that loaded at second 1000
  // is available through 1099 and no longer at 1100. Both times come from the local clock, so
  // changing the device's clock moves the result.
  return Showable(appOpenAd) && engine().localClock().NowSeconds() < appOpenExpireTime.ToSeconds();
}

// --- Full-screen ads: ownership ------------------------------------------------------------

void AdmobAdsManager::Retire(AdMobAd ad) {
  // Callers first take the ad out of its slot with std::exchange, so from here on nothing else
  // refers to it. Say ad 7 is on screen and its slot is loaded again: showing_ goes from {7:
  // false} to {7: true}, and Over destroys ad 7 when it closes.
  if (!ad) return;
  if (auto showing = showing_.find(ad.id); showing != showing_.end()) {
    showing->second = true;  // on screen: it goes once it closes or fails to show
    return;
  }
  if (AdMobBackend* sdk = Sdk()) sdk->Destroy(ad);
}

void AdmobAdsManager::Shown(AdMobAd ad) {
  // False means that the slot still owns the ad. emplace leaves an existing entry as it is, so
  // showing an ad again cannot clear a mark that says to destroy it. Call this before Show, so
  // that a failure reported at once finds the entry.
  showing_.emplace(ad.id, false);
}

void AdmobAdsManager::Over(AdMobAd ad) {
  auto showing = showing_.find(ad.id);
  if (showing == showing_.end()) return;
  // Copied out first, because erase makes the iterator invalid. An unmarked ad is not destroyed
  // here: it stays in its slot until a later load retires it.
  bool destroy = showing->second;
  showing_.erase(showing);
  if (AdMobBackend* sdk = Sdk(); destroy && sdk) sdk->Destroy(ad);
}

// Builds the callbacks for one ad. flag points to the member that says the format is loaded, and
// is null for interstitials and app-open ads, whose readiness is asked of the SDK. A pointer to
// member is used because it needs a live adapter to be applied, and the callbacks check for one
// first.
AdMobAdEvents AdmobAdsManager::FullScreenEvents(const AdmobSentences& say, AdMobAd ad,
                                                bool AdmobAdsManager::*flag) {
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  auto lower = [flag](AdmobAdsManager& admob) {
    if (flag) admob.*flag = false;
  };
  AdMobAdEvents events;
  events.opened = [self, say, lower] {
    if (AdmobAdsManager* admob = self.get()) {
      admob->AdmobLog(say.opened);
      // Lowered on opening already, so the flag stops counting an ad that is being used up as
      // ready for another show.
      lower(*admob);
    }
  };
  events.closed = [self, say, lower, ad] {
    if (AdmobAdsManager* admob = self.get()) {
      admob->AdmobLog(say.closed);
      lower(*admob);
      // Over comes before LoadAds: the refill retires the old ad, and if its entry were still in
      // showing_, Retire would only mark it and wait for a close that has already happened.
      admob->Over(ad);
      admob->LoadAds();
    }
  };
  events.impression = [self, say] {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog(say.impression);
  };
  events.click = [self, say] {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog(say.click);
  };
  // Ends the show just as a close does. Without this the entry would stay in showing_ and the slot
  // would not be refilled after a failed show.
  events.failedToShow = [self, say, lower, ad](const std::string& message) {
    if (AdmobAdsManager* admob = self.get()) {
      admob->AdmobLog(say.failedToShow + message);
      lower(*admob);
      admob->Over(ad);
      admob->LoadAds();
    }
  };
  events.paid = [self, say](const AdPaid& paid) {
    if (AdmobAdsManager* admob = self.get()) admob->AdmobLog(PaidLog(say.paid, paid));
  };
  return events;
}

std::string AdmobAdsManager::PaidLog(const std::string& sentence, const AdPaid& paid) {
  return fmt::format("{} (currency: {}, value: {}", sentence, paid.currency, paid.micros);
}

// --- Full-screen ads: loads ----------------------------------------------------------------

namespace {

// A load's completion for an adapter that may be gone by then: the ad it brought has no owner
// and is destroyed.
AdmobAdsManager* Receiver(const Handle<AdmobAdsManager>& self, const AdMobLoadResult& result) {
  // With the adapter gone its Sdk() cannot be called, so the backend is found through the current
  // engine instead. Null tells the completion to stop.
  AdmobAdsManager* admob = self.get();
  if (admob == nullptr && result.ad)
    if (Engine* engine = Engine::Current())
      if (auto* sdk = engine->backends().Get<AdMobBackend>()) sdk->Destroy(result.ad);
  return admob;
}

}  // namespace

void AdmobAdsManager::LoadInterstitial() {
  LoadInterstitialInto(Slot::First);
}

void AdmobAdsManager::LoadSecondInterstitial() {
  LoadInterstitialInto(Slot::Second);
}

void AdmobAdsManager::LoadInterstitialInto(Slot slot) {
  // When memory is short an interstitial is still requested, under the static unit id; the
  // rewarded formats are not requested at all then.
  std::string unit = HaveMemory() ? AddIds::AdmobInterstitialId : AddIds::AdmobInterstitialIdStatic;
  AdMobBackend* sdk = RequestingSdk();
  // Returns before the slot is touched, so a refused request leaves an ad that is already loaded
  // in place.
  if (sdk == nullptr) return;
  // The earlier ad goes now; the slot reads not loaded until a new one arrives.
  Retire(std::exchange(SlotAd(slot), {}));
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  // Captures which slot to fill and looks it up through the live adapter on arrival; a reference
  // into the adapter could dangle by then.
  sdk->LoadFullScreen(AdFormat::Interstitial, unit, [self, slot](const AdMobLoadResult& result) {
    AdmobAdsManager* admob = Receiver(self, result);
    if (admob == nullptr) return;
    if (result.error)
      return admob->AdmobLog("Interstitial ad failed to load with error: " + result.error->message);
    if (!result.ad) return admob->AdmobLog("Interstitial ad failed to load.");
    admob->AdmobLog("Interstitial ad loaded.");
    // If loads A and B overlap, A arrives first and fills the slot, then B replaces it and A is
    // retired: destroyed at once, or after its close if it is already on screen.
    admob->Retire(std::exchange(admob->SlotAd(slot), result.ad));  // two loads: the last wins
    if (AdMobBackend* live = admob->Sdk())
      live->SetAdEvents(result.ad, admob->FullScreenEvents(kInterstitial, result.ad, nullptr));
  });
}

void AdmobAdsManager::LoadRewardedAd() {
  if (!HaveMemory()) return;
  AdMobBackend* sdk = RequestingSdk();
  if (sdk == nullptr) return;
  // The old ad goes before the new one is requested, so ShowRewardedAd finds an empty slot and
  // does nothing until the load completes.
  Retire(std::exchange(rewardedAd, {}));
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  sdk->LoadFullScreen(AdFormat::Rewarded, AddIds::AdmobRVId, [self](const AdMobLoadResult& result) {
    AdmobAdsManager* admob = Receiver(self, result);
    if (admob == nullptr) return;
    if (result.error || !result.ad) {
      admob->AdmobLog(result.error
                          ? "Rewarded ad failed to load with error: " + result.error->message
                          : std::string("Rewarded ad failed to load."));
      // With the flag down, the next LoadingAds round asks for this format again.
      admob->RewardedAdLoaded = false;
      return;
    }
    admob->AdmobLog("Rewarded ad loaded.");
    admob->Retire(std::exchange(admob->rewardedAd, result.ad));
    admob->RewardedAdLoaded = true;
    if (AdMobBackend* live = admob->Sdk())
      live->SetAdEvents(result.ad, admob->FullScreenEvents(kRewarded, result.ad,
                                                           &AdmobAdsManager::RewardedAdLoaded));
  });
}

void AdmobAdsManager::LoadRewardedInterstitial() {
  if (!HaveMemory()) return;
  AdMobBackend* sdk = RequestingSdk();
  if (sdk == nullptr) return;
  // The slot keeps its ad meanwhile: ShowRewardedInterstitial may still show it.
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  sdk->LoadFullScreen(
      AdFormat::RewardedInterstitial, AddIds::AdmobRVInt, [self](const AdMobLoadResult& result) {
        AdmobAdsManager* admob = Receiver(self, result);
        if (admob == nullptr) return;
        if (result.error || !result.ad) {
          admob->AdmobLog(result.error ? "Rewarded intersitial ad failed to load with error: " +
                                             result.error->message
                                       : std::string("Rewarded intersitial ad failed to load."));
          // The ad already in the slot is kept after a failed load; only the flag falls, which
          // makes the next LoadingAds round try again.
          admob->RewardedInterstitialAdLoaded = false;
          return;
        }
        admob->AdmobLog("Rewarded interstitial ad loaded.");
        admob->Retire(std::exchange(admob->rewardedInterstitialAd, result.ad));
        admob->RewardedInterstitialAdLoaded = true;
        if (AdMobBackend* live = admob->Sdk())
          live->SetAdEvents(
              result.ad, admob->FullScreenEvents(kRewardedInterstitial, result.ad,
                                                 &AdmobAdsManager::RewardedInterstitialAdLoaded));
      });
}

// Unlike the interstitials, an ad that can no longer be used is dropped before consent is checked,
// so an expired one does not stay in the slot when the request is refused.
void AdmobAdsManager::LoadAppOpenAd() {
  ClearMemory();
  if (IsAppOpenAdAvailable()) return;  // a usable ad stays
  DestroyAppOpenAd();
  AdMobBackend* sdk = RequestingSdk();
  if (sdk == nullptr) return;
  std::string unit = HaveMemory() ? AddIds::AdmobAOId : AddIds::AdmobAOIdStatic;
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  sdk->LoadFullScreen(AdFormat::AppOpen, unit, [self](const AdMobLoadResult& result) {
    AdmobAdsManager* admob = Receiver(self, result);
    if (admob == nullptr) return;
    if (result.error)
      // The whole error, code and domain included, as the app-open load writes it.
      return admob->AdmobLog("App open ad failed to load with error: " + result.error->ToString());
    if (!result.ad) return admob->AdmobLog("App open ad failed to load.");
    admob->AdmobLog("App Open ad loaded. Please background the app and return.");
    admob->Retire(std::exchange(admob->appOpenAd, result.ad));
    // The lifetime runs from the ad's arrival, not from the request, so a slow load does not
    // shorten it.
    admob->appOpenExpireTime = LocalDateTime::FromSeconds(
        admob->engine().localClock().NowSeconds() +
        std::chrono::duration_cast<std::chrono::seconds>(APPOPEN_TIMEOUT).count());
    if (AdMobBackend* live = admob->Sdk())
      live->SetAdEvents(result.ad, admob->FullScreenEvents(kAppOpen, result.ad, nullptr));
  });
}

void AdmobAdsManager::DestroyAppOpenAd() {
  Retire(std::exchange(appOpenAd, {}));
}

// --- Full-screen ads: shows ----------------------------------------------------------------

void AdmobAdsManager::ShowInterstitial() {
  if (!Showable(interstitial)) return;
  // Recorded before Show, so that a load during the show marks this ad instead of destroying it
  // while it is on screen.
  Shown(interstitial);
  Sdk()->Show(interstitial);
}

void AdmobAdsManager::ShowSecondInterstitial() {
  if (!Showable(secondinterstitial)) return;
  Shown(secondinterstitial);
  Sdk()->Show(secondinterstitial);
}

void AdmobAdsManager::ShowRewardedAd() {
  if (!HaveMemory()) return;
  AdMobBackend* sdk = Sdk();
  // Both tests are needed. Opening an ad lowers the flag but leaves the ad in its slot, so the
  // flag keeps a used ad from being shown again; the slot itself can be empty while a reload is
  // under way.
  if (!rewardedAd || !RewardedAdLoaded || sdk == nullptr) return;
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  Shown(rewardedAd);
  // The ticket is read now, at the show, and travels with the callback. If it is 5 here and the
  // facade has moved on to 6 when the reward arrives, the reward still pays request 5.
  sdk->Show(rewardedAd, [self, ticket = RewardTicketNow()](const AdReward& reward) {
    if (AdmobAdsManager* admob = self.get())
      admob->AdmobLog("Rewarded ad granted a reward: " + Amount(reward.amount));
    // Outside the test for a live adapter: the player is paid even if the adapter was destroyed
    // during the ad, and only the log line is lost.
    ToFacade("ClaimReward", [ticket](AddsCalling& facade) { PayRequest(facade, ticket); });
  });
}

void AdmobAdsManager::ShowRewardedInterstitial() {
  if (!HaveMemory()) return;
  if (!rewardedInterstitialAd) {
    AdmobLog("Rewarded Interstitial ad is not ready yet.");
    return;
  }
  AdMobBackend* sdk = Sdk();
  if (sdk == nullptr) return;
  // Only presence counts here, not the flag: an ad shown once is asked to show again.
  Handle<AdmobAdsManager> self = handle<AdmobAdsManager>();
  Shown(rewardedInterstitialAd);
  // Ticket and payment work as in ShowRewardedAd: fixed at the show, and paid whether or not this
  // adapter still exists.
  sdk->Show(rewardedInterstitialAd, [self, ticket = RewardTicketNow()](const AdReward& reward) {
    if (AdmobAdsManager* admob = self.get())
      admob->AdmobLog("Rewarded Interstitial ad Rewarded : " + Amount(reward.amount));
    ToFacade("ClaimReward", [ticket](AddsCalling& facade) { PayRequest(facade, ticket); });
  });
}

void AdmobAdsManager::ShowAppOpenAd() {
  // Without a usable ad this call shows nothing; it starts a refill, so that a later call may find
  // one.
  if (!IsAppOpenAdAvailable()) {
    LoadAds();
    return;
  }
  Shown(appOpenAd);
  Sdk()->Show(appOpenAd);
}

// --- The loading task ----------------------------------------------------------------------

void AdmobAdsManager::LoadAds() {
  // Stopping the running task first keeps a single refill at a time. Ads that end within a second
  // of each other restart the wait and lead to one round of loads, not several.
  LoadingTask.Stop();
  LoadingTask = StartTask(LoadingAds());
  // The game clock runs again after every AdMob full-screen ad.
  SetGameSpeed(engine(), 1, "AdmobAdsManager.LoadAds");
}

Task AdmobAdsManager::LoadingAds() {
  ClearMemory();
  co_await WaitGameSeconds(1);
  // Each format is asked for only if it is missing, so usable ads survive the round. Interstitials
  // and the app-open ad are judged by the SDK, the rewarded formats by their flags. With little
  // memory the rewarded loads return at once and their flags stay down, so each later round tries
  // them again.
  if (!Showable(interstitial)) LoadInterstitial();
  if (!Showable(secondinterstitial)) LoadSecondInterstitial();
  if (!RewardedAdLoaded) LoadRewardedAd();
  if (!RewardedInterstitialAdLoaded) LoadRewardedInterstitial();
  if (!IsAppOpenAdAvailable()) LoadAppOpenAd();
  // Sent once the loads have been requested, not once they have finished; it says nothing about
  // whether an app-open ad is ready.
  ToFacade("AppOpenState", [](AddsCalling& facade) { facade.AppOpenState(true); });
}

// --- Utilities -----------------------------------------------------------------------------

void AdmobAdsManager::AdmobLog(const std::string& message) const {
  // Only the ad messages depend on ShowDebug. Start-up, consent and refused requests write to the
  // log directly and appear whatever its value.
  if (ShowDebug) Log::Info(message);
}

void AdmobAdsManager::ClearMemory() const {
  ReclaimMemory("AdmobAdsManager.ClearMemory");
}

}  // namespace mt
