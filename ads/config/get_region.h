// GetRegion: finds out, once per scene start, whether the device's public address lies in the
// region, and stores the answer as "IsRussia" (1 inside, 0 outside).
//
// The detection task waits 2 s of real time, asks the what-is-my-IP service for the public
// address, checks that the reply is an IPv4 or IPv6 address (anything else ends the task, so
// no reply can change the second link), then asks the geolocation service for that address.
// Only a successful second reply changes the flag; failures are logged and keep the flag of
// the previous run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"

namespace mt {

class GetRegion : public Component {
 public:
  // The part of the geolocation reply that is read.
  struct GeoLookupData {
    std::optional<std::string> country_name;
    // A record from a JSON object by member name; nullopt when the text is not a JSON object.
    static std::optional<GeoLookupData> CreateFromJSON(const std::string& jsonString);
  };

  // The detection task, started when the scene starts.
  Task SetCountry();

  // Whether the text is an IP address in IPv4 dotted form or in IPv6 form (no zone, no port).
  static bool IsIpAddress(std::string_view text);

 protected:
  void OnSceneStart() override { StartTask(SetCountry()); }
};

}  // namespace mt
