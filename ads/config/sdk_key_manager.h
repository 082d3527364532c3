// The AppLovin MAX SDK key and the registry of account labels with their SDK keys.
//
// The key the adapter starts the SDK with comes from the data asset "ApplovinSdkKey" among the
// app's resources (assets/ApplovinSdkKey.json: {"ApplovinSdkKey": "..."}). The tracked asset
// leaves the key empty; the setting MIROTALE_APPLOVIN_SDK_KEY fills it, so that no key lives in
// the repository. The registry's five account labels are deployment configuration and their
// keys come from the settings MIROTALE_SDK_KEY_1 ... _5. Keys are Secrets: never logged, never
// traced, never shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/secret.h"

namespace mt {

// The data asset type "ApplovinSdkKey" is loaded as.
struct SdkKeyScriptable {
  Secret ApplovinSdkKey;
};

struct ApplovinSDKProperties {
  std::string AccountName;  // a short account label, 4 to 12 characters
  Secret sdkKey;            // 86 characters of letters, digits, '-' and '_'
};

// Username and Password filled from the settings MIROTALE_LOGIN_USERNAME and
// MIROTALE_LOGIN_PASSWORD when created. Nothing in the game reads one.
struct Logins {
  Logins();
  std::string Username;
  Secret Password;
};

class SdkKeyManager {
 public:
  SdkKeyManager() = delete;

  // The five built-in entries, in their fixed order.
  static std::vector<ApplovinSDKProperties> Sdk_Keys;

  // The "ApplovinSdkKey" asset; nullopt when it is missing or unreadable (logged).
  static std::optional<SdkKeyScriptable> GetSdkObject();
  // The first entry whose label, or else whose key, equals the text exactly; nullopt if none.
  // An entry whose key is not configured matches by label only.
  static std::optional<ApplovinSDKProperties> GetSDKProperty(std::string_view StringToMatch);

  // Rebuilds the registry from the configuration (tests change settings between cases).
  static void Reset();
};

}  // namespace mt
