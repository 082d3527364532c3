/*
 * Works out in one coroutine whether the device's public address belongs to one country and stores
 * the answer as a preference. Two requests run in sequence, because the address from the first
 * becomes part of the second link. Every early exit comes before the single write at the end, so
 * an unfinished detection leaves the stored answer as it was.
 */
#include "ads/config/get_region.h"

#include <arpa/inet.h>

#include "config/deployment.h"
#include "frame/pref_keys.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/net.h"

namespace mt {
namespace {

constexpr const char* kRegionCountry = "Russia";

// What-is-my-IP services often end the address with a line break.
std::string_view TrimSpace(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool GetRegion::IsIpAddress(std::string_view text) {
  // 45 characters is the longest text form of an IPv6 address, the one with an embedded IPv4 tail.
  if (text.empty() || text.size() > 45) return false;
  std::string address(text);
  if (address.find('\0') != std::string::npos) return false;
  unsigned char buffer[16];
  return inet_pton(AF_INET, address.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, address.c_str(), buffer) == 1;
}

std::optional<GetRegion::GeoLookupData> GetRegion::GeoLookupData::CreateFromJSON(
    const std::string& jsonString) {
  Result<JsonValue> root = JsonValue::Parse(jsonString);
  if (!root || !root->IsObject()) return std::nullopt;
  GeoLookupData data;
  if (const JsonValue* name = root->Find("country_name")) data.country_name = name->AsText();
  return data;
}

Task GetRegion::SetCountry() {
  co_await WaitRealSeconds(2);
  // Read afresh at every detection, so that a changed setting applies from the next scene start.
  const config::Deployment deployment = config::ReadDeployment();

  HttpRequest ipRequest = Http::Get(engine(), deployment.ipLookupUrl);
  co_await ipRequest.Completion();
  if (ipRequest.result() != HttpResult::Success) {
    Log::Error("Failed to get IP address");
    co_return;
  }
  // Copied into a string because TrimSpace returns only a view and the request is released next.
  std::string address(TrimSpace(ipRequest.text()));
  ipRequest.Release();
  if (!IsIpAddress(address)) co_return;

  HttpRequest geoRequest = Http::Get(engine(), deployment.geoLookupBase + address + "/json/");
  co_await geoRequest.Completion();
  if (geoRequest.result() != HttpResult::Success) {
    Log::Error("Failed to get country data");
    geoRequest.Release();
    co_return;
  }
  std::optional<GeoLookupData> data = GeoLookupData::CreateFromJSON(geoRequest.text());
  geoRequest.Release();
  if (!data) co_return;
  // The comparison is exact, including letter case. A JSON object without "country_name" leaves
  // the optional empty, which equals no text, so 0 is stored.
  engine().prefs().SetInt(pref::kIsRussia, data->country_name == kRegionCountry ? 1 : 0);
}

}  // namespace mt
