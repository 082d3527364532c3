// The sample promotions (assets/promo) on a loopback server, with their picture links pointed at
// it, for the runs that show the in-house units as a player sees them.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/http_server.h"

namespace mt::testing {

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PromoServer {
  PromoServer() {
    const std::filesystem::path promo = std::filesystem::path(MIROTALE_SOURCE_DIR) / "assets/promo";
    const std::string host = "https://share.mirotale-files.net";
    std::string descriptor = ReadAll(promo / "more_apps.json");
    for (size_t at; (at = descriptor.find(host)) != std::string::npos;)
      descriptor.replace(at, host.size(), server.Url(""));
    server.Serve("/promo/more_apps.json", descriptor);
    for (const auto& entry : std::filesystem::directory_iterator(promo))
      if (entry.path().extension() == ".png")
        server.Serve("/promo/" + entry.path().filename().string(), ReadAll(entry.path()), 200,
                     "image/png");
  }
  std::string Descriptor() const { return server.Url("/promo/more_apps.json"); }
  TestHttpServer server;
};

}  // namespace mt::testing
