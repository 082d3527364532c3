// NetworkAdapter<Self, Sdk>: what every ad network's adapter shares, so that an adapter is only
// its network's rules. Self is the adapter class, Sdk its SDK's interface among the engine's
// backends (AdMobBackend, MaxBackend, IronSourceBackend); Self names itself in the trace with a
// `static constexpr const char* kTraceName`.
//
//   Instance()     the registered adapter: the first one created registers in its creation step
//                  (FirstInstance, frame/singleton.h); a later one is neither registered nor
//                  destroyed, and IsInstance() tells it that it must start nothing. A subclass
//                  with a creation or destruction step of its own calls these first.
//   Sdk()          the network's SDK, or nullptr where the engine has none (every call then does
//                  nothing)
//   HaveMemory()   the device's memory class: true when it meets the ad settings' memory
//                  requirement (Adds::HaveMemory), and without ad settings (nothing says it is
//                  short of memory); a low-memory device gets the networks' reduced paths
//   ToFacade, ShowUnit, HideUnit
//                  calls into the facade and the in-house units, recorded with kTraceName as
//                  their `from` (kit_calls.h)
//   FollowConsent()
//                  for an SDK that takes the consent signals (SetHasConsent, SetDoNotSell,
//                  SetAgeRestricted): tells it the consent service's answer now (before the
//                  SDK's start) and again whenever the answer changes, while the adapter lives;
//                  a refused or unknown answer asks for non-personalised ads
//                  (ads/consent/consent_signals.h)
//
// MediatedAdapter<Self, Sdk> is the same for a network the facade mediates through
// IAdsInterface, and gives the interface its name: the facade's trace names the adapter it
// asked by Name(), whatever class answers (a test's fake derived from an adapter keeps the
// adapter's name).
//
// A new network, sketched (tests/ads/networks/silent_adapter_test.cpp has it whole):
//
//   class QuietAdsManager : public MediatedAdapter<QuietAdsManager, QuietBackend> {
//    public:
//     static constexpr const char* kTraceName = "QuietAdsManager";
//     bool IsInterstitialLoaded() override { return Sdk() && Sdk()->Ready(); }
//     void ShowInterstitial() override { if (IsInterstitialLoaded()) Sdk()->Show(); }
//     bool IsRewardedLoaded() override { return false; }
//     void ShowRewarded() override {}
//   };
//
// Main thread only, like everything an adapter does.
#pragma once

#include <optional>
#include <string_view>

#include "ads/config/adds.h"
#include "ads/consent/consent_signals.h"
#include "ads/facade/kit_calls.h"
#include "ads/networks/ads_interface.h"
#include "frame/singleton.h"
#include "platform/engine/engine.h"

namespace mt {

template <class Self, class SdkInterface>
class NetworkAdapter : public Component {
 public:
  // The registered adapter, or nullptr.
  static Self* Instance() { return instance_.get(); }

 protected:
  void OnCreated() override { instance_.Register(*this); }
  void OnDestroying() override {
    if (consentListener_ != 0)
      if (auto* consent = engine().backends().template Get<ConsentBackend>())
        consent->RemoveChangeListener(consentListener_);
    consentListener_ = 0;
    instance_.Release(*this);
  }

  // This adapter is the registered one: only it starts the SDK and hears its events.
  bool IsInstance() const { return static_cast<const Component*>(instance_.get()) == this; }

  SdkInterface* Sdk() const { return engine().backends().template Get<SdkInterface>(); }

  bool HaveMemory() const {
    Adds* adds = Adds::Instance();
    return adds == nullptr || adds->HaveMemory();
  }

  template <class Forward>
  static void ToFacade(std::string_view call, Forward forward) {
    mt::ToFacade(Self::kTraceName, call, forward);
  }
  static void ShowUnit(std::string_view name, InHouseUnit unit) {
    mt::ShowUnit(Self::kTraceName, name, unit);
  }
  static void HideUnit(std::string_view name, InHouseUnit unit) {
    mt::HideUnit(Self::kTraceName, name, unit);
  }

  void FollowConsent() {
    ConsentBackend* consent = engine().backends().template Get<ConsentBackend>();
    PassConsent(consent ? ConsentSignals::From(consent->Status(), consent->CanRequestAds())
                        : ConsentSignals{});
    if (consent == nullptr || consentListener_ != 0) return;
    Handle<Self> self = this->template handle<Self>();
    consentListener_ = consent->AddChangeListener([self](ConsentStatus status, bool canRequest) {
      if (Self* adapter = self.get())
        adapter->PassConsent(ConsentSignals::From(status, canRequest));
    });
  }

 private:
  void PassConsent(const ConsentSignals& signals) {
    SdkInterface* sdk = Sdk();
    if (sdk == nullptr || toldConsent_ == signals) return;  // the SDK has them already
    toldConsent_ = signals;
    sdk->SetHasConsent(signals.hasConsent);
    sdk->SetDoNotSell(signals.doNotSell);
    sdk->SetAgeRestricted(signals.ageRestricted);
  }

  uint64_t consentListener_ = 0;
  std::optional<ConsentSignals> toldConsent_;  // what the SDK was told last
  static inline FirstInstance<Self> instance_;
};

template <class Self, class SdkInterface>
class MediatedAdapter : public NetworkAdapter<Self, SdkInterface>, public IAdsInterface {
 public:
  const char* Name() const override { return Self::kTraceName; }
};

}  // namespace mt
