// The AppLovin MAX adapter, as far as this build has it: a stand-in with the adapter's name and
// the members the ad configuration calls. Instance() finds nothing, so every call finds no
// adapter and returns quietly, exactly as in a scene that holds none. The real adapter replaces
// this class here, and its callers stay as they are.
#pragma once

namespace mt {

class AppLovinAdsManager {
 public:
  static AppLovinAdsManager* Instance() { return nullptr; }
  // Starts (or restarts) the adapter's reload cycle.
  void LoadAds() {}
};

}  // namespace mt
