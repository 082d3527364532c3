/*
 * Fetches the remote ad-id document and spreads its values over the static ids of AddIds and the
 * switches of the registered Adds. Control runs from the scene start to the download task, then to
 * ApplyDocument, which parses the body, turns each array element into a record and applies it
 * before reading the next. Later elements therefore win over earlier ones. Ids are written even
 * when no Adds is registered; only the switches need one. The finished flag is raised last, after
 * the values are in place.
 */
#include "ads/config/ads_provider.h"

#include <cctype>
#include <charconv>

#include "ads/config/ad_calls.h"
#include "ads/config/add_ids.h"
#include "ads/config/adds.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/net.h"

namespace mt {

bool AdsProvider::Is_JsonLoaded = false;

namespace {

// An absent key and a value with no text form both give nullopt, so callers treat them alike; an
// empty string is still a value.
std::optional<std::string> TextOf(const JsonValue& element, const char* key) {
  const JsonValue* value = element.Find(key);
  return value ? value->AsText() : std::nullopt;
}

// Absent text keeps the current id, but present and empty text overwrites it with nothing.
void Replace(std::string& field, const std::optional<std::string>& value) {
  if (value) field = *value;
}

bool IsSpace(char c) {
  // The range from '\t' to '\r' covers codes 9 to 13: tab, line feed, vertical tab, form feed and
  // carriage return.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// Some keys are spelled differently from their fields, such as "Ads_Percentage" for AdsPercentage,
// so renaming a field must leave its key string alone.
AdsProvider::AdIdsData AdsProvider::parseIDs(const JsonValue& element) {
  AdIdsData data;
  data.AdmobAOId = TextOf(element, "AdmobAOId");
  data.AdmobBannerId = TextOf(element, "AdmobBannerId");
  data.AdmobInterstitialId = TextOf(element, "AdmobInterstitialId");
  data.AdmobNativeBannerId = TextOf(element, "AdmobNativeBannerId");
  data.AdmobRVInt = TextOf(element, "AdmobRVInt");
  data.AdmobRVId = TextOf(element, "AdmobRVId");
  data.AdmobAppId = TextOf(element, "AdmobAppId");
  data.AppLovinInterstitialId = TextOf(element, "AppLovinInterstitialId");
  data.AppLovinRVId = TextOf(element, "AppLovinRVId");
  data.AppLovinAOId = TextOf(element, "AppLovinAOId");
  data.IronSourceAppKey = TextOf(element, "IronSourceAppKey");
  data.ad_provider = TextOf(element, "ad_provider");
  data.ad_provider_Russia = TextOf(element, "ad_provider_Russia");
  data.ad_miss_count = TextOf(element, "ad_miss_count");
  data.AdsPercentage = TextOf(element, "Ads_Percentage");
  data.DisableInhouse = TextOf(element, "Disable_Inhouse_Ads");
  data.DisableAds = TextOf(element, "Disable_Ads");
  data.DisableIAP = TextOf(element, "Disable_IAP");
  data.AdmobAOIdStatic = TextOf(element, "AdmobAOIdStatic");
  data.AdmobInterstitialIdStatic = TextOf(element, "AdmobInterstitialIdStatic");
  return data;
}

// The whole trimmed text must be one integer: " +2 " gives 2 and "-1" gives -1, while "2.5", "+-2"
// and "99999999999" give 0. A result of 0 can therefore mean a written zero, a missing key or bad
// text.
int AdsProvider::ParseMissCount(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::string_view digits(*text);
  while (!digits.empty() && IsSpace(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && IsSpace(digits.back())) digits.remove_suffix(1);
  // from_chars takes a leading '-' but not '+'; a second sign is not a number.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    // Without this test "+-2" would be read as -2, because the plus is already removed and
    // from_chars accepts the minus.
    if (!digits.empty() && digits.front() == '-') return 0;
  }
  if (digits.empty()) return 0;
  int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
  // from_chars stops at the first character it cannot use and still reports success, so the end
  // position must be checked too: "2.5" stops after the 2. A value beyond 32 bits sets the error
  // instead.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

void AdsProvider::OnSceneStart() {
  AdIdsJson = AddIds::JsonLink;
  if (AdIdsJson.empty()) {
    if (Adds* adds = Adds::Instance()) {
      adds->SetPreference(AddIds::PrefKey);
      adds->SetRussiaPreference(AddIds::RussiaPrefKey);
    }
    return;
  }
  StartTask(Download());
}

Task AdsProvider::Download() {
  HttpRequest request = Http::Get(engine(), AdIdsJson);
  co_await request.Completion();
  if (request.result() == HttpResult::Success) {
    // The body is applied while the request is still held; Release comes after its text has been
    // used.
    ApplyDocument(request.text());
  } else if (Adds* adds = Adds::Instance()) {
    adds->SetPreference(AddIds::PrefKey);
  }
  request.Release();
  // Set after the values are applied, so a component that waits for the flag does not read the
  // built-in ids while a good document is still being processed.
  Is_JsonLoaded = true;
}

void AdsProvider::ApplyDocument(const std::string& body) {
  // The limits are enforced during parsing, so an oversized array is cut before the loop below
  // sees it.
  Result<JsonValue> root =
      JsonValue::Parse(body, JsonLimits{.maxArrayItems = kMaxElements, .maxValues = kMaxValues});
  if (!root) {
    Log::Warning("The ad-id file cannot be read (" + root.error() + "); nothing was applied");
    return;
  }
  const JsonValue* section = root->Find(KEY_ANDROID);
  if (!section) return;  // no section: nothing to apply
  if (!section->IsArray()) {
    Log::Warning(std::string("The ad-id file's \"") + KEY_ANDROID +
                 "\" member is not an array; nothing was applied");
    return;
  }
  const std::string array = std::string("\"") + KEY_ANDROID + "\" array";
  size_t index = 0;
  size_t skipped = 0;
  bool applied = false;
  for (const JsonValue& element : section->items()) {
    // Counted before the type test, so warnings number elements from 1 and skipped ones keep their
    // place in the count.
    ++index;
    if (!element.IsObject()) {
      if (++skipped <= kMaxWarnedElements)
        Log::Warning("Element " + std::to_string(index) + " of the ad-id file's " + array +
                     " is not an object; it was skipped");
      continue;
    }
    AdIdsData data = parseIDs(element);
    // Ids add up over elements, since an absent key keeps the previous id. The miss count and the
    // switches below do not: if the first element has "Disable_Ads" as "yes" and the second lacks
    // the key, DisableAds ends as No.
    AssignIds(data);
    applied = true;
    if (Adds* adds = Adds::Instance()) {
      adds->SetPreference(data.ad_provider);
      adds->SetRussiaPreference(data.ad_provider_Russia);
      adds->SetAdsPercentage(data.AdsPercentage);
      adds->SetInhouseAdsStatus(data.DisableInhouse);
      adds->SetAdsStatus(data.DisableAds);
      adds->SetIAPStatus(data.DisableIAP);
    }
  }
  // With five bad elements, three have had their own warning and this line reports "2 more
  // elements".
  if (skipped > kMaxWarnedElements) {
    size_t more = skipped - kMaxWarnedElements;
    Log::Warning(std::to_string(more) + (more == 1 ? " more element" : " more elements") +
                 " of the ad-id file's " + array +
                 (more == 1 ? " is not an object; it was skipped too"
                            : " are not objects; they were skipped too"));
  }
  // Here index equals the number of elements read: with 16 read and 4 omitted, the message gives a
  // total of 20.
  if (size_t ignored = section->omittedItems()) {
    Log::Warning("The ad-id file's " + array + " has " + std::to_string(index + ignored) +
                 " elements; the first " + std::to_string(index) + " were read and the other " +
                 std::to_string(ignored) + " ignored");
  }
  // The AppLovin ids are final now: one reload takes them all.
  if (applied) adcalls::ReloadAppLovin("AdsProvider.ApplyDocument");
}

void AdsProvider::AssignIds(const AdIdsData& data) {
  Replace(AddIds::AdmobAOId, data.AdmobAOId);
  Replace(AddIds::AdmobBannerId, data.AdmobBannerId);
  Replace(AddIds::AdmobInterstitialId, data.AdmobInterstitialId);
  Replace(AddIds::AdmobNativeBannerId, data.AdmobNativeBannerId);
  Replace(AddIds::AdmobRVInt, data.AdmobRVInt);
  Replace(AddIds::AdmobRVId, data.AdmobRVId);
  Replace(AddIds::AdmobAppId, data.AdmobAppId);
  Replace(AddIds::AppLovinInterstitialId, data.AppLovinInterstitialId);
  Replace(AddIds::AppLovinRVId, data.AppLovinRVId);
  Replace(AddIds::AppLovinAOId, data.AppLovinAOId);
  Replace(AddIds::IronSourceAppKey, data.IronSourceAppKey);
  // Unlike the ids, this is assigned every time, so an element without "ad_miss_count" sets it to
  // 0 instead of keeping the earlier value.
  AddIds::AdsMissCount = ParseMissCount(data.ad_miss_count);
  Replace(AddIds::AdmobAOIdStatic, data.AdmobAOIdStatic);
  Replace(AddIds::AdmobInterstitialIdStatic, data.AdmobInterstitialIdStatic);
}

}  // namespace mt
