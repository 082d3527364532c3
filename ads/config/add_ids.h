// AddIds: the app's identity and what each ad network needs (ad-unit ids, app ids and keys),
// the link of the remote ad-id file, the two built-in network words and how many early
// interstitial requests are skipped.
//
// Class-level values only, one copy per process. They start from the deployment configuration
// (config/deployment.h) in the order below; the remote ad-id file replaces most of them once per
// run. Nothing here is saved. KeyPass comes from a setting and is a Secret: it has no text form
// for the log, the trace or a screen.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "config/secret.h"

namespace mt {

class AddIds {
 public:
  AddIds() = delete;

  static std::string PrefKey;        // network word outside the region ("IronSource")
  static std::string RussiaPrefKey;  // network word inside the region ("IronSource")
  static std::string AdmobAOId;
  static std::string AdmobAOIdStatic;
  static std::string AdmobBannerId;
  static std::string AdmobInterstitialId;
  static std::string AdmobInterstitialIdStatic;
  static std::string AdmobNativeBannerId;
  static std::string AdmobRVInt;
  static std::string AdmobRVId;
  static std::string AdmobAppId;
  static std::string AppLovinInterstitialId;
  static std::string AppLovinRVId;
  static std::string AppLovinAOId;
  static std::string IronSourceAppKey;
  static std::string AppName;
  static std::string Package;
  static std::string Version;
  static int Bundle;
  static Secret KeyPass;  // the signing keystore's password, from the setting MIROTALE_KEY_PASS
  static std::string KeyPath;
  static std::string AppleAppID;
  static std::string JsonLink;  // empty: there is no remote file
  // Early interstitial requests skipped: 1 skips only the first, 0 the first two, any other
  // value only the first.
  static int AdsMissCount;

  // Puts every value back to its built-in value, as at the start of a run.
  static void Reset();

  // Every value above by its name, in the order of declaration, for the ad test panel's list.
  struct Field {
    const char* name;
    std::variant<std::string*, int*, Secret*> value;
  };
  static const std::vector<Field>& Fields();
};

}  // namespace mt
