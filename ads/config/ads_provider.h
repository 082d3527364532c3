// AdsProvider: downloads the remote ad-id file once per scene start and applies it to AddIds
// and to the switches of Adds.
//
// Document: a JSON object whose member "Android" is an array of objects; each object may carry
// the keys of AdIdsData below (case-sensitive; every value is read as text, a number in its
// written form, also one out of a double's range). Elements are applied in array order, each in
// full, and the AppLovin adapter is asked once per document to reload its ids.
//
// The built-in network words are applied instead when there is no link (no request, the flag
// stays false) or when the request fails (main word only). Is_JsonLoaded turns true once an
// attempt is over, whatever its outcome, so that components waiting for it never wait for ever.
//
// A body is remote input, so what it can cost is bounded: only the first kMaxElements elements
// are read and the others are named once in the log and ignored; elements that are not objects
// are skipped, the first kMaxWarnedElements with a warning each and the rest in one line; a
// document that would keep more than kMaxValues values in its tree is refused whole (a warning).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace mt {

class JsonValue;

class AdsProvider : public Component {
 public:
  static constexpr const char* KEY_ANDROID = "Android";
  static constexpr const char* KEY_IOS = "iOS";  // for an iOS build; not read here

  // Elements of the "Android" array that are read; a real file has one.
  static constexpr size_t kMaxElements = 16;
  // Elements that are not objects warned about one by one; the others are counted in one line.
  static constexpr size_t kMaxWarnedElements = 3;
  // Values (scalars, arrays, objects) the parsed document may keep, elements past kMaxElements
  // not counted: a real file has some fifty.
  static constexpr size_t kMaxValues = 4096;

  // One element of the document. A field is nullopt when its key is absent (or not a scalar).
  struct AdIdsData {
    std::optional<std::string> AdmobAOId;
    std::optional<std::string> AdmobBannerId;
    std::optional<std::string> AdmobInterstitialId;
    std::optional<std::string> AdmobNativeBannerId;
    std::optional<std::string> AdmobRVInt;
    std::optional<std::string> AdmobRVId;
    std::optional<std::string> AdmobAppId;
    std::optional<std::string> AppLovinInterstitialId;
    std::optional<std::string> AppLovinRVId;
    std::optional<std::string> AppLovinAOId;
    std::optional<std::string> IronSourceAppKey;
    std::optional<std::string> ad_provider;
    std::optional<std::string> ad_provider_Russia;
    std::optional<std::string> ad_miss_count;
    std::optional<std::string> AdsPercentage;
    std::optional<std::string> DisableInhouse;
    std::optional<std::string> DisableAds;
    std::optional<std::string> DisableIAP;
    std::optional<std::string> AdmobAOIdStatic;
    std::optional<std::string> AdmobInterstitialIdStatic;
  };

  // The attempt to read the remote file is over (successfully or not). Never reset in a run.
  static bool Is_JsonLoaded;

  // Reads one element of the "Android" array into a new record.
  static AdIdsData parseIDs(const JsonValue& element);
  // The "ad_miss_count" text as a 32-bit decimal integer (surrounding white space and one
  // leading sign allowed); 0 when absent or not such an integer.
  static int ParseMissCount(const std::optional<std::string>& text);

  // Puts the flag back as at the start of a run (for tests that run many starts in one process).
  static void ResetForNewRun() { Is_JsonLoaded = false; }

  // Applies a downloaded body to AddIds and to Adds::Instance(), as the download task does when
  // the request succeeds. A body that cannot be applied is logged and changes nothing.
  static void ApplyDocument(const std::string& body);

 protected:
  void OnSceneStart() override;

 private:
  Task Download();
  static void AssignIds(const AdIdsData& data);

  std::string AdIdsJson;  // the link, copied from AddIds.JsonLink at scene start
};

}  // namespace mt
