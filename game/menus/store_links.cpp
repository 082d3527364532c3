/*
 * Asks for the current deployment on each call and returns the link as a new string, keeping no
 * copy.
 */
#include "game/menus/store_links.h"

#include "config/deployment.h"

namespace mt::links {

std::string StorePage() {
  return config::StoreDetailsLink(config::CurrentDeployment());
}
std::string DeveloperPage() {
  return config::DeveloperPageLink(config::CurrentDeployment());
}
std::string PrivacyPage() {
  return config::CurrentDeployment().privacyPage;
}

}  // namespace mt::links
