// Adds: the ad switches, the device's memory class and the ad kit's start-up sequence.
//
// A long-lived component. The first one created registers itself as Instance(); a later one
// destroys its whole object at creation (its memory class is still computed) and runs nothing
// else. The first eight fields are scene configuration; the remote ad-id file overwrites six of
// them at run time through the setters. Nothing here is saved, apart from the start-up task's
// three writes to the preference store.
//
// Hooks: OnCreated registers (or destroys the duplicate) and classifies the memory;
// OnSceneStart starts the start-up task (game time):
//   1. switch the platform log off for the rest of the run    5. store "LessAds" = 0
//   2. keep the screen awake                                 6. wait 7 s
//   3. survive scene loads                                   7. ask the facade for a banner
//   4. a player who made an interstitial request before       8. wait 2 s
//      ("Show_Ads" > 0, or "AdsEnabled" = 1) gets "Show_Ads" 9. ask for an app-open ad
//      and "Miss_Second_Ad" = 1
#pragma once

#include <optional>
#include <string>

#include "frame/singleton.h"
#include "platform/engine/engine.h"

namespace mt {

class Adds : public Component {
 public:
  // Scene configuration stores these integer values.
  enum class Status { Yes = 0, No = 1 };
  enum class BannerType { TopBanner = 0, SmartBanner = 1, None = 2 };
  enum class AdsPercentage { P100 = 0, P50 = 1 };
  enum class AdPrefKey { IronSource = 0, Max = 1 };
  enum class Memory { None = 0, _1GB = 1, _2GB = 2, _3GB = 3, _4GB = 4 };

  Status DisableAds = Status::No;      // Yes: every ad off except rewarded ones
  Status DisableInhouse = Status::No;  // Yes: in-house units off
  Status DisableIAP = Status::No;      // purchases switch (nothing acts on it)
  BannerType Banner = BannerType::None;
  AdsPercentage Ads = AdsPercentage::P100;          // P50: every other interstitial is skipped
  AdPrefKey PrefKey = AdPrefKey::IronSource;        // network asked first outside the region
  AdPrefKey RussiaPrefKey = AdPrefKey::IronSource;  // network asked first inside the region
  Memory LowMemoryDevice = Memory::_2GB;            // threshold class of the low-memory test

  // The registered component, or nullptr.
  static Adds* Instance() { return _instance.get(); }

  // A network word ("ironsource", "is", "max", "applovin", any letter case) into PrefKey or
  // RussiaPrefKey. No word changes nothing; an unknown word is logged and changes nothing.
  void SetPreference(const std::optional<std::string>& AdProvider);
  void SetRussiaPreference(const std::optional<std::string>& AdProvider);
  // P50 exactly for "50"; anything else P100.
  void SetAdsPercentage(const std::optional<std::string>& Percentage);
  // Yes for "yes" in any letter case, No for anything else. DisableAds becoming Yes hides
  // every ad on screen at once.
  void SetAdsStatus(const std::optional<std::string>& isActive);
  void SetInhouseAdsStatus(const std::optional<std::string>& isActive);
  void SetIAPStatus(const std::optional<std::string>& isActive);

  // The screen is in portrait (not upside down, not landscape).
  bool IsPortrait() const;
  // The device has at least the memory of LowMemoryDevice's class.
  bool HaveMemory() const { return deviceMem >= deviceMemNeeded; }

  // The threshold of a memory class in MB (1500, 2500, 3500, 4500; 0 for None and unknown).
  static int ThresholdMB(Memory memory);

 protected:
  void OnCreated() override;
  void OnSceneStart() override;

 private:
  static bool CheckStatus(const std::optional<std::string>& Status);
  void GetMemory();
  Task StartUp();

  int deviceMem = 0;        // the device's system memory, MB
  int deviceMemNeeded = 0;  // the threshold, MB
  bool duplicate_ = false;  // destroyed at creation: runs nothing

  static inline FirstInstance<Adds> _instance;
};

}  // namespace mt
