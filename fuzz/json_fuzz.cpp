// A remote JSON document from any bytes: the reader's tree, the remote ad-id file's reading of
// every element of its "Android" array, and the whole application of the body as the download
// task does it (within the ad-id file's limits).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ads/config/ads_provider.h"
#include "platform/json/json.h"
#include "platform/log/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mt::Log::SetEnabled(false);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  mt::AdsProvider::ApplyDocument(std::string(text));
  mt::Result<mt::JsonValue> document = mt::JsonValue::Parse(text);
  if (!document) return 0;
  if (const mt::JsonValue* android = document->Find(mt::AdsProvider::KEY_ANDROID))
    for (const mt::JsonValue& element : android->items()) mt::AdsProvider::parseIDs(element);
  return 0;
}
