#include "ads/facade/ads_manager.h"

#include "ads/facade/adds_calling.h"
#include "ads/facade/reach.h"
#include "platform/engine/engine.h"
#include "platform/engine/memory_reclaim.h"
#include "services/analytics/tw_analytics.h"

namespace mt {
namespace {

// Runs `forward` on the facade if there is one; swallows whatever fails underneath.
template <class Forward>
void ToFacade(const std::string& call, Forward forward) {
  try {
    Reach<AddsCalling>(call, "AdsManager", forward);
  } catch (...) {
    // The ad kit must never stop a game screen; the failure is deliberately dropped.
  }
}

float Draw() {
  Engine* engine = Engine::Current();
  return engine ? engine->random().Range(0.0f, 1.0f) : 0.0f;
}

}  // namespace

void AdsManager::Interstitial_Ad() {
  ToFacade("AddsCalling.ShowAds", [](AddsCalling& facade) { facade.ShowAds(); });
}

void AdsManager::Rewarded_Ad(std::function<void()> m_Reward) {
  ToFacade("AddsCalling.ShowRewardedAds",
           [&](AddsCalling& facade) { facade.ShowRewardedAds(m_Reward); });
}

void AdsManager::Analytics(const std::string& str) {
  try {
    if (TWAnalytics* analytics = TWAnalytics::Instance()) analytics->LogScreen(str);
  } catch (...) {
    // Analytics never interrupts the game.
  }
}

void AdsManager::Rate_Us() {
  ToFacade("AddsCalling.ShowRating", [](AddsCalling& facade) { facade.ShowRating(); });
}

void AdsManager::ShowNativeRating(bool hasProbility) {
  if (hasProbility && !(Draw() < 0.5f)) return;
  ToFacade("AddsCalling.ShowNativeRating", [](AddsCalling& facade) { facade.ShowNativeRating(); });
}

void AdsManager::MoreGames() {
  ToFacade("AddsCalling.MoreGames", [](AddsCalling& facade) { facade.MoreGames(); });
}

void AdsManager::Unload_Resources() {
  ReclaimMemory("AdsManager.Unload_Resources");
}

bool AdsManager::ProbabilityCheck(float val) {
  return Draw() < val;
}

}  // namespace mt
