// The deployment configuration: the app's identity, every ad identifier with its built-in
// value, the links and hosts the ad kit talks to, and the accounts of the SDK key registry.
//
// Identifiers, links and hosts are built in (deployment.cpp). Secrets are not: the signing
// keystore's password, the login and the SDK keys come from settings (settings.h), and read as
// empty when not set. A few links can be pointed elsewhere by a setting for a local run:
//   MIROTALE_AD_IDS_LINK     the remote ad-id file
//   MIROTALE_PROMO_LINK      the cross-promotion descriptor of the in-house ad units
//   MIROTALE_IP_LOOKUP_URL   the what-is-my-IP service (answers with the address as text)
//   MIROTALE_GEO_LOOKUP_URL  the geolocation service's base; the address and "/json/" follow
//   MIROTALE_KEY_PATH        the signing keystore
//   MIROTALE_ASSETS_DIR      the folder of the app's data assets
// and MIROTALE_DEVELOPER_TOOLS=1 opens the developer's tools to the game's screens.
// MIROTALE_LINKS_LOOPBACK=1 points every link the game fetches (the four above) at kRefusedLink,
// a loopback port where nothing listens, before those four settings apply: every test, the
// soak, the benchmarks and the demo under test set it, so that a link a run forgot to set fails
// at once instead of reaching a host outside the machine. The store and privacy pages are not
// fetched: the player's browser opens them, and a headless run only records them.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "config/secret.h"

namespace mt::config {

struct AdIdValues {
  std::string PrefKey;
  std::string RussiaPrefKey;
  std::string AdmobAOId;
  std::string AdmobAOIdStatic;
  std::string AdmobBannerId;
  std::string AdmobInterstitialId;
  std::string AdmobInterstitialIdStatic;
  std::string AdmobNativeBannerId;
  std::string AdmobRVInt;
  std::string AdmobRVId;
  std::string AdmobAppId;
  std::string AppLovinInterstitialId;
  std::string AppLovinRVId;
  std::string AppLovinAOId;
  std::string IronSourceAppKey;
  std::string AppName;
  std::string Package;
  std::string Version;
  int Bundle = 0;
  std::string KeyPath;
  std::string AppleAppID;
  std::string JsonLink;
  int AdsMissCount = 0;
};

struct Deployment {
  AdIdValues ids;
  std::string ipLookupUrl;    // what-is-my-IP service, at its root
  std::string geoLookupBase;  // geolocation service; the address and "/json/" are appended
  std::array<std::string, 5> sdkAccountLabels;
  std::string storeHost;            // the app store's web address, scheme included, no final slash
  std::string developerName;        // the maker's name in the store (its developer page's id)
  std::string privacyPage;          // the privacy-policy web page
  std::string promoDescriptorLink;  // the in-house units' cross-promotion descriptor
};

inline constexpr const char* kLoopbackLinksSetting = "MIROTALE_LINKS_LOOPBACK";
inline constexpr const char* kRefusedLink = "http://127.0.0.1:1";

// The store's details page of the app: storeHost + "/store/apps/details?id=" + package id.
std::string StoreDetailsLink(const Deployment& deployment);
// The store's details page of any package: storeHost + "/store/apps/details?id=" + the
// package id, percent-encoded.
std::string StoreDetailsLink(const Deployment& deployment, const std::string& package);
// The maker's developer page: storeHost + "/store/apps/developer?id=" + developer name.
std::string DeveloperPageLink(const Deployment& deployment);
// A query value with every byte outside the unreserved set (letters, digits, "-._~")
// percent-encoded, so that no value can add a parameter or end the link.
std::string EncodeQueryValue(const std::string& value);

// The value of MIROTALE_AD_IDS_LINK for a deployment that has no remote ad-id file.
inline constexpr const char* kNoAdIdsFile = "none";

// Read at first use (AddIds's values start from it as the program's statics start): the built-in
// values with the settings that override links applied. The same object for the whole program.
const Deployment& CurrentDeployment();
// Reads the settings again into CurrentDeployment(), for a program that sets them itself before
// it runs the game (the simulator's sessions); AddIds::Reset() then takes the new values up.
// Only while no engine runs and on the main thread: every reference to CurrentDeployment() sees
// the new values.
void ReloadDeployment();
// The same, read afresh (tests change settings between cases).
Deployment ReadDeployment();

// Secrets, from settings every time they are asked for.
Secret KeyPass();             // MIROTALE_KEY_PASS: the signing keystore's 6-digit password
std::string LoginUsername();  // MIROTALE_LOGIN_USERNAME
Secret LoginPassword();       // MIROTALE_LOGIN_PASSWORD
Secret ApplovinSdkKey();      // MIROTALE_APPLOVIN_SDK_KEY: fills an asset that leaves it empty
Secret SdkAccountKey(int n);  // MIROTALE_SDK_KEY_1 ... MIROTALE_SDK_KEY_5

// Whether the developer's tools are reached from the game's screens (the ad test panel from the
// settings panel): in a build configured with MIROTALE_DEVELOPER_BUILD=ON, or with the setting
// MIROTALE_DEVELOPER_TOOLS=1. Players' builds show them nowhere.
bool DeveloperTools();

// The folder of the app's assets (level pictures, data assets, the demo, the sounds): the one
// place they are looked up. MIROTALE_ASSETS_DIR when set; else an installed copy beside the
// executable (PREFIX/share/mirotale/assets for PREFIX/bin/mirotale); else the source tree's.
std::filesystem::path AssetsFolder();
// The folder of the level pictures: MIROTALE_LEVELS_DIR when set (the `--pictures` option sets
// it), else "levels" in AssetsFolder(). It holds levels.json, or only SVG files
// (game/level_list.h).
std::filesystem::path LevelsFolder();
// Where an installed copy's assets sit relative to the executable's folder.
inline constexpr const char* kInstalledAssets = "../share/mirotale/assets";

}  // namespace mt::config
