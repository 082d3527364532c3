// Every key the game and the ad kit keep in the preference store. Integers unless noted; an
// absent key reads 0 (0.0 for floats). Keys are case-sensitive and stored exactly as written.
#pragma once

namespace mt::pref {

// Game progress, coins and sound.
inline constexpr const char* kActivity = "Activity";        // level to play in "GamePlay"
inline constexpr const char* kUnlockLevel = "UnlockLevel";  // highest unlocked level number
inline constexpr const char* kCoins = "Coins";              // the player's coins
inline constexpr const char* kVolume = "Volume";            // float: level-list click volume

// Advertising switches and counters.
inline constexpr const char* kShowAds = "Show_Ads";             // first interstitial request made
inline constexpr const char* kMissSecondAd = "Miss_Second_Ad";  // early skipped requests used
inline constexpr const char* kLessAds = "LessAds";              // skip the next interstitial
inline constexpr const char* kAdsEnabled = "AdsEnabled";        // 1 acts like Show_Ads at start
inline constexpr const char* kIsRussia = "IsRussia";            // player's region
inline constexpr const char* kAdsPurchased = "adspur";          // ads removed on this device
inline constexpr const char* kSubscriptionOffer =
    "SubscriptionOffer";  // ads removed, no offline note

// The rating and offline popups.
inline constexpr const char* kCanShowRate = "CanShowRate";  // 0: the first rate-now only stores 1
inline constexpr const char* kAmazonAds = "AmazonAds";      // rating links to the other store

}  // namespace mt::pref
