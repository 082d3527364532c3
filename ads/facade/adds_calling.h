// The ad facade's entry points as the rest of the game reaches them.
//
// The mediating facade itself is not part of this build yet. Until it is, this stand-in has its
// name and the operations its callers use, and Instance() finds nothing: every caller checks
// for an instance and goes on quietly without one, exactly as in a scene that holds no facade.
// When the facade lands, it replaces this class and the callers stay as they are.
#pragma once

#include <functional>
#include <string>

#include "platform/trace/trace.h"

namespace mt {

class AddsCalling {
 public:
  static AddsCalling* Instance() { return nullptr; }

  void ShowAds() {}                                                   // interstitial request
  void ShowRewardedAds(const std::function<void()>& /*m_Reward*/) {}  // rewarded request
  void ShowRating() {}
  void ShowNativeRating() {}
  void MoreGames() {}
  void HideAllAds() {}
  void ShowBanner() {}
  void ShowAppOpenAd() {}
};

// Runs `forward` on the registered facade, if there is one, and records the call in the trace
// (kind "ad": "call", "from", and "delivered": whether a facade took it). True when delivered.
template <class Forward>
bool CallFacade(const std::string& call, const std::string& from, Forward forward) {
  AddsCalling* facade = AddsCalling::Instance();
  Trace::Emit("ad", {{"call", call}, {"from", from}, {"delivered", facade != nullptr}});
  if (facade) forward(*facade);
  return facade != nullptr;
}

}  // namespace mt
