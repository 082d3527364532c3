/*
 * Holds the ad ids and app identity as static values filled from the deployment configuration, and
 * can put them all back later. Other code reads and overwrites the members directly, while Fields
 * gives a by-name view of the same storage. A new value has to be added to the definitions, to
 * Reset and to Fields alike: left out of Reset it keeps its remote value, and left out of Fields
 * it is not listed.
 */
#include "ads/config/add_ids.h"

#include "config/deployment.h"

namespace mt {
namespace {
// The definitions below call this during static initialisation, so CurrentDeployment must already
// work at that point. A static initialiser in another source file has no guaranteed order against
// these and may see them still empty.
const config::AdIdValues& BuiltIn() {
  return config::CurrentDeployment().ids;
}
}  // namespace

std::string AddIds::PrefKey = BuiltIn().PrefKey;
std::string AddIds::RussiaPrefKey = BuiltIn().RussiaPrefKey;
std::string AddIds::AdmobAOId = BuiltIn().AdmobAOId;
std::string AddIds::AdmobAOIdStatic = BuiltIn().AdmobAOIdStatic;
std::string AddIds::AdmobBannerId = BuiltIn().AdmobBannerId;
std::string AddIds::AdmobInterstitialId = BuiltIn().AdmobInterstitialId;
std::string AddIds::AdmobInterstitialIdStatic = BuiltIn().AdmobInterstitialIdStatic;
std::string AddIds::AdmobNativeBannerId = BuiltIn().AdmobNativeBannerId;
std::string AddIds::AdmobRVInt = BuiltIn().AdmobRVInt;
std::string AddIds::AdmobRVId = BuiltIn().AdmobRVId;
std::string AddIds::AdmobAppId = BuiltIn().AdmobAppId;
std::string AddIds::AppLovinInterstitialId = BuiltIn().AppLovinInterstitialId;
std::string AddIds::AppLovinRVId = BuiltIn().AppLovinRVId;
std::string AddIds::AppLovinAOId = BuiltIn().AppLovinAOId;
std::string AddIds::IronSourceAppKey = BuiltIn().IronSourceAppKey;
std::string AddIds::AppName = BuiltIn().AppName;
std::string AddIds::Package = BuiltIn().Package;
std::string AddIds::Version = BuiltIn().Version;
int AddIds::Bundle = BuiltIn().Bundle;
// The password comes through its own function and not from the id record, and stays a Secret from
// the start.
Secret AddIds::KeyPass = config::KeyPass();
std::string AddIds::KeyPath = BuiltIn().KeyPath;
std::string AddIds::AppleAppID = BuiltIn().AppleAppID;
std::string AddIds::JsonLink = BuiltIn().JsonLink;
int AddIds::AdsMissCount = BuiltIn().AdsMissCount;

// Assigns in place, so pointers handed out by Fields stay valid and show the restored values.
// Whatever the remote file wrote is lost. AdsProvider::Is_JsonLoaded is not touched, as it has a
// reset of its own.
void AddIds::Reset() {
  const config::AdIdValues& ids = BuiltIn();
  PrefKey = ids.PrefKey;
  RussiaPrefKey = ids.RussiaPrefKey;
  AdmobAOId = ids.AdmobAOId;
  AdmobAOIdStatic = ids.AdmobAOIdStatic;
  AdmobBannerId = ids.AdmobBannerId;
  AdmobInterstitialId = ids.AdmobInterstitialId;
  AdmobInterstitialIdStatic = ids.AdmobInterstitialIdStatic;
  AdmobNativeBannerId = ids.AdmobNativeBannerId;
  AdmobRVInt = ids.AdmobRVInt;
  AdmobRVId = ids.AdmobRVId;
  AdmobAppId = ids.AdmobAppId;
  AppLovinInterstitialId = ids.AppLovinInterstitialId;
  AppLovinRVId = ids.AppLovinRVId;
  AppLovinAOId = ids.AppLovinAOId;
  IronSourceAppKey = ids.IronSourceAppKey;
  AppName = ids.AppName;
  Package = ids.Package;
  Version = ids.Version;
  Bundle = ids.Bundle;
  KeyPass = config::KeyPass();
  KeyPath = ids.KeyPath;
  AppleAppID = ids.AppleAppID;
  JsonLink = ids.JsonLink;
  AdsMissCount = ids.AdsMissCount;
}

// The table is built at the first call and holds addresses, not copies, so one list stays current
// after a download or a Reset, and writing through a pointer changes the live value. The member's
// type picks the variant alternative: int for Bundle and AdsMissCount, Secret for KeyPass, string
// for the others.
const std::vector<AddIds::Field>& AddIds::Fields() {
  static const std::vector<Field> fields = {
      {"PrefKey", &PrefKey},
      {"RussiaPrefKey", &RussiaPrefKey},
      {"AdmobAOId", &AdmobAOId},
      {"AdmobAOIdStatic", &AdmobAOIdStatic},
      {"AdmobBannerId", &AdmobBannerId},
      {"AdmobInterstitialId", &AdmobInterstitialId},
      {"AdmobInterstitialIdStatic", &AdmobInterstitialIdStatic},
      {"AdmobNativeBannerId", &AdmobNativeBannerId},
      {"AdmobRVInt", &AdmobRVInt},
      {"AdmobRVId", &AdmobRVId},
      {"AdmobAppId", &AdmobAppId},
      {"AppLovinInterstitialId", &AppLovinInterstitialId},
      {"AppLovinRVId", &AppLovinRVId},
      {"AppLovinAOId", &AppLovinAOId},
      {"IronSourceAppKey", &IronSourceAppKey},
      {"AppName", &AppName},
      {"Package", &Package},
      {"Version", &Version},
      {"Bundle", &Bundle},
      {"KeyPass", &KeyPass},
      {"KeyPath", &KeyPath},
      {"AppleAppID", &AppleAppID},
      {"JsonLink", &JsonLink},
      {"AdsMissCount", &AdsMissCount},
  };
  return fields;
}

}  // namespace mt
