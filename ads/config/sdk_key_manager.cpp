/*
 * Supplies the SDK key and a lookup table of account entries, both built from deployment settings.
 * The table is filled once at program start and again on Reset, and lookups return copies of its
 * entries. The single key is read from its asset file at each call, with a setting as fallback.
 */
#include "ads/config/sdk_key_manager.h"

#include <fstream>
#include <sstream>

#include "config/deployment.h"
#include "platform/json/json.h"
#include "platform/log/log.h"

namespace mt {
namespace {

constexpr const char* kAssetName = "ApplovinSdkKey";

std::vector<ApplovinSDKProperties> BuiltInKeys() {
  std::vector<ApplovinSDKProperties> keys;
  const auto& labels = config::CurrentDeployment().sdkAccountLabels;
  // Labels are indexed from 0 but key settings are numbered from 1, so labels[0] pairs with key 1.
  for (size_t i = 0; i < labels.size(); ++i)
    keys.push_back({labels[i], config::SdkAccountKey(static_cast<int>(i) + 1)});
  return keys;
}

}  // namespace

std::vector<ApplovinSDKProperties> SdkKeyManager::Sdk_Keys = BuiltInKeys();

void SdkKeyManager::Reset() {
  Sdk_Keys = BuiltInKeys();
}

Logins::Logins() : Username(config::LoginUsername()), Password(config::LoginPassword()) {}

std::optional<SdkKeyScriptable> SdkKeyManager::GetSdkObject() {
  std::filesystem::path file = config::AssetsFolder() / (std::string(kAssetName) + ".json");
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives nullopt without a log line; the warning below is for one
  // that opens but yields no key text.
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  Result<JsonValue> root = JsonValue::Parse(text.str());
  const JsonValue* field = root ? root->Find(kAssetName) : nullptr;
  std::optional<std::string> key = field ? field->AsText() : std::nullopt;
  if (!key) {
    // The parser's message may quote the file's text, which holds the key: it stays out.
    Log::Warning(std::string("The data asset '") + kAssetName + "' cannot be read: " +
                 (root ? "it has no text member \"ApplovinSdkKey\"" : "it is not a JSON document"));
    return std::nullopt;
  }
  SdkKeyScriptable asset;
  // An empty member falls back to the setting, while a filled one takes precedence over it.
  asset.ApplovinSdkKey = key->empty() ? config::ApplovinSdkKey() : Secret(*key);
  return asset;
}

std::optional<ApplovinSDKProperties> SdkKeyManager::GetSDKProperty(std::string_view StringToMatch) {
  for (const ApplovinSDKProperties& entry : Sdk_Keys) {
    if (entry.AccountName == StringToMatch) return entry;
    // The empty test keeps an unconfigured key from matching empty text. Label and key are tried
    // entry by entry, so an earlier entry's key wins over a later entry's label.
    if (!entry.sdkKey.empty() && entry.sdkKey.Matches(StringToMatch)) return entry;
  }
  return std::nullopt;
}

}  // namespace mt
