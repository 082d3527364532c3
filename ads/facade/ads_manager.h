// AdsManager: how the game's screens reach the ad kit and the screen analytics.
//
// A holder of class-level functions, never instantiated. Each call forwards to the registered
// ad facade (AddsCalling::Instance()) or analytics component (TWAnalytics::Instance()) inside
// a guard: a missing or failing component never interrupts a game screen, and nothing is
// logged. Every forwarded call is also recorded in the trace (kind "ad", with "call", "from"
// "AdsManager" and "delivered": whether a component took it), so a run shows each request the
// game made even where no ad kit answered.
#pragma once

#include <functional>
#include <string>

namespace mt {

class AdsManager {
 public:
  AdsManager() = delete;

  // An interstitial request, with the facade's switches and skip counters.
  static void Interstitial_Ad();
  // A rewarded request; m_Reward runs if the ad is watched (never without a facade).
  static void Rewarded_Ad(std::function<void()> m_Reward);
  // A screen name for the analytics log.
  static void Analytics(const std::string& str);
  static void Rate_Us();
  // Always when hasProbility is false; with probability one half when it is true.
  static void ShowNativeRating(bool hasProbility);
  static void MoreGames();
  // Gives memory back: the heap's free pages return to the system.
  static void Unload_Resources();
  // True when a uniform draw from 0 to 1 is below val.
  static bool ProbabilityCheck(float val);
};

}  // namespace mt
