// The desktop's notification service as the display of delivered local notifications, through
// libnotify where the build found it (pkg-config "libnotify"); without it, or without a running
// notification service, there is no desktop display and notifications are only traced.
//
// Showing talks to the session's notification service over D-Bus on the main thread; the driver
// opens it only for runs in a window, where a desktop session is there to answer.
#pragma once

#include <memory>
#include <string>

#include "platform/notifications/notifications.h"

namespace mt {

// The display, or nullptr with the reason (not built with libnotify, no notification service).
std::shared_ptr<NotificationDisplay> OpenDesktopNotifier(const std::string& appName,
                                                         std::string* why);

}  // namespace mt
