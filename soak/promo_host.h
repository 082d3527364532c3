// The in-house units' promotions for a soak run, served from this machine: the sample descriptor
// and pictures of the assets (assets/promo), their links pointed at a loopback server on a port
// of its own, so that the units download, cache and show them as they would the real ones.
#pragma once

#include <memory>
#include <string>

namespace mt::soak {

class PromoHost {
 public:
  PromoHost();
  ~PromoHost();
  PromoHost(const PromoHost&) = delete;
  PromoHost& operator=(const PromoHost&) = delete;

  // The descriptor's link; empty when the server could not start or the assets are missing
  // (why() says which).
  const std::string& descriptorLink() const { return link_; }
  const std::string& why() const { return why_; }

 private:
  struct Server;
  std::unique_ptr<Server> server_;
  std::string link_, why_;
};

}  // namespace mt::soak
