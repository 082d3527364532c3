// The links the menus open, from the deployment configuration: the app's store page, the
// maker's developer page and the privacy-policy page.
#pragma once

#include <string>

namespace mt::links {

std::string StorePage();
std::string DeveloperPage();
std::string PrivacyPage();

}  // namespace mt::links
