// The desktop notifier of a build without libnotify: there is none.
#include "platform/notifications/desktop/desktop_notifier.h"

namespace mt {

std::shared_ptr<NotificationDisplay> OpenDesktopNotifier(const std::string&, std::string* why) {
  *why = "this build has no libnotify";
  return nullptr;
}

}  // namespace mt
