/*
 * Builds the table of identifiers and links from built-in values, then lays settings over a few of
 * them. CurrentDeployment hands out one shared copy, made at the first call and overwritten in
 * place by ReloadDeployment, while ReadDeployment gives an independent one. The link builders work
 * only from the deployment passed to them. Secrets, the developer switch and the folders bypass
 * the shared copy and look up their settings on each call, so a changed setting reaches them
 * without a reload.
 */
#include "config/deployment.h"

#include <cctype>

#include "config/settings.h"

namespace mt::config {
namespace {

// Makes a fresh copy on every call, so a reload starts from these values again and an override
// that has since been unset falls back to the built-in one.
Deployment BuiltIn() {
  Deployment d;
  AdIdValues& ids = d.ids;
  ids.PrefKey = "IronSource";
  ids.RussiaPrefKey = "IronSource";
  ids.AdmobAOId = "ca-app-pub-4826301957203348/6120459037";
  ids.AdmobAOIdStatic = "ca-app-pub-4826301957203348/2593170468";
  ids.AdmobBannerId = "ca-app-pub-4826301957203348/8471032956";
  ids.AdmobInterstitialId = "ca-app-pub-4826301957203348/3905612784";
  ids.AdmobInterstitialIdStatic = "ca-app-pub-4826301957203348/7340298151";
  ids.AdmobNativeBannerId = "ca-app-pub-4826301957203348/1658047329";
  ids.AdmobRVInt = "ca-app-pub-4826301957203348/5062813974";
  ids.AdmobRVId = "ca-app-pub-4826301957203348/9217640583";
  ids.AdmobAppId = "ca-app-pub-4826301957203348~4730196825";
  ids.AppLovinInterstitialId = "3f9a1c7e52d8b064";
  ids.AppLovinRVId = "a47e0d2b9c18f635";
  ids.AppLovinAOId = "6d02b8f4e1a3c975";
  ids.IronSourceAppKey = "1c9e4a7b2";
  ids.AppName = "Mirotale";
  ids.Package = "com.mirotale.colouring";
  ids.Version = "1.0.2";
  ids.Bundle = 2;
  ids.KeyPath = "Keystore/mirotale.keystore";  // inside the application's data folder
  ids.AppleAppID = "";
  ids.JsonLink = "https://share.mirotale-files.net/s/q7Lm2xVb/ad_ids.json?dl=1";
  ids.AdsMissCount = 1;
  d.ipLookupUrl = "https://api.ipify.org/";
  d.geoLookupBase = "https://ipapi.co/";
  d.sdkAccountLabels = {"Mirotale", "StudioMain", "Backup", "Publisher", "Legacy"};
  d.storeHost = "https://play.google.com";
  d.developerName = "Mirotale Studio";
  d.privacyPage = "https://mirotale.app/privacy-policy";
  d.promoDescriptorLink = "https://share.mirotale-files.net/promo/more_apps.json";
  return d;
}

// Setting never returns an empty string, so an override can replace a value but cannot blank it.
void Override(std::string& value, std::string_view setting) {
  if (auto set = Setting(setting)) value = *set;
}

}  // namespace

Deployment ReadDeployment() {
  Deployment d = BuiltIn();
  // Unset or empty reads as "0"; any other text, even "false", turns the loopback links on.
  if (Setting(kLoopbackLinksSetting).value_or("0") != "0") {
    // Every link the game fetches goes to a loopback port where nothing listens: a test run
    // that forgets a link fails that fetch at once instead of reaching a host outside.
    d.ids.JsonLink = std::string(kRefusedLink) + "/ad_ids.json";
    d.ipLookupUrl = std::string(kRefusedLink) + "/";
    d.geoLookupBase = std::string(kRefusedLink) + "/";
    d.promoDescriptorLink = std::string(kRefusedLink) + "/more_apps.json";
  }
  Override(d.ids.JsonLink, "MIROTALE_AD_IDS_LINK");
  // An empty setting counts as unset (the built-in link stays), so a deployment without a
  // remote ad-id file says so with the word "none".
  if (d.ids.JsonLink == kNoAdIdsFile) d.ids.JsonLink.clear();
  Override(d.ipLookupUrl, "MIROTALE_IP_LOOKUP_URL");
  Override(d.geoLookupBase, "MIROTALE_GEO_LOOKUP_URL");
  Override(d.ids.KeyPath, "MIROTALE_KEY_PATH");
  Override(d.promoDescriptorLink, "MIROTALE_PROMO_LINK");
  return d;
}

namespace {
Deployment& Current() {
  // A function-local static is built at the first call, so code running during the start-up of
  // other files' statics still gets a complete deployment.
  static Deployment deployment = ReadDeployment();
  return deployment;
}
}  // namespace

const Deployment& CurrentDeployment() {
  return Current();
}

void ReloadDeployment() {
  // Assigns into the existing object, so references to it stay valid, but a pointer or view into
  // one of its old strings may not.
  Current() = ReadDeployment();
}

std::string EncodeQueryValue(const std::string& value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string encoded;
  // The unsigned type matters: a negative char would be invalid for isalnum and would index kHex
  // out of range. A space (0x20) becomes "%20", so "Mirotale Studio" gives "Mirotale%20Studio"; a
  // UTF-8 character is encoded byte by byte.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += char(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string StoreDetailsLink(const Deployment& deployment) {
  return StoreDetailsLink(deployment, deployment.ids.Package);
}

std::string StoreDetailsLink(const Deployment& deployment, const std::string& package) {
  return deployment.storeHost + "/store/apps/details?id=" + EncodeQueryValue(package);
}

std::string DeveloperPageLink(const Deployment& deployment) {
  return deployment.storeHost +
         "/store/apps/developer?id=" + EncodeQueryValue(deployment.developerName);
}

// Unset and empty look the same to the caller: both give a Secret whose empty() is true.
Secret KeyPass() {
  return Secret(Setting("MIROTALE_KEY_PASS").value_or(""));
}
std::string LoginUsername() {
  return Setting("MIROTALE_LOGIN_USERNAME").value_or("");
}
Secret LoginPassword() {
  return Secret(Setting("MIROTALE_LOGIN_PASSWORD").value_or(""));
}
Secret ApplovinSdkKey() {
  return Secret(Setting("MIROTALE_APPLOVIN_SDK_KEY").value_or(""));
}
// The number goes straight into the setting's name, so 1 reads MIROTALE_SDK_KEY_1; a number with
// no such setting gives an empty Secret.
Secret SdkAccountKey(int n) {
  return Secret(Setting("MIROTALE_SDK_KEY_" + std::to_string(n)).value_or(""));
}

bool DeveloperTools() {
#ifdef MIROTALE_DEVELOPER_BUILD
  return true;
#else
  // Only the exact text "1" opens the tools; "true" or "yes" leaves them closed.
  return Setting("MIROTALE_DEVELOPER_TOOLS").value_or("") == "1";
#endif
}

std::filesystem::path AssetsFolder() {
  // Returned as given, without checking that the folder exists.
  if (auto folder = Setting("MIROTALE_ASSETS_DIR")) return *folder;
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // For /opt/bin/mirotale this is /opt/bin/../share/mirotale/assets, which lexically_normal
    // shortens to /opt/share/mirotale/assets.
    std::filesystem::path installed = executable.parent_path() / kInstalledAssets;
    if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
  }
  // Reached when the link cannot be read or no installed folder exists; a config folder
  // /src/config gives /src/assets.
  return std::filesystem::path(MIROTALE_CONFIG_DIR).parent_path() / "assets";
}

std::filesystem::path LevelsFolder() {
  if (auto folder = Setting("MIROTALE_LEVELS_DIR")) return *folder;
  return AssetsFolder() / "levels";
}

}  // namespace mt::config
