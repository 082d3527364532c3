/*
 * Shows notifications through libnotify, which stays initialised for the life of the notifier.
 * OpenDesktopNotifier starts the library and returns a notifier only after a notification service
 * has answered. Show then sends each notification and turns a failure into a logged warning, so
 * the caller sees no error.
 */
#include "platform/notifications/desktop/desktop_notifier.h"

#include <libnotify/notify.h>

#include "platform/log/log.h"

namespace mt {
namespace {

class DesktopNotifier : public NotificationDisplay {
 public:
  ~DesktopNotifier() override { notify_uninit(); }

  void Show(const LocalNotification& notification) override {
    const char* icon = notification.smallIcon.empty() ? nullptr : notification.smallIcon.c_str();
    NotifyNotification* shown =
        notify_notification_new(notification.title.c_str(), notification.text.c_str(), icon);
    GError* error = nullptr;
    if (!notify_notification_show(shown, &error)) {
      Log::Warning(std::string("Notifications: the desktop did not show '") + notification.title +
                   "': " + (error ? error->message : "no reason given"));
      if (error) g_error_free(error);
    }
    g_object_unref(G_OBJECT(shown));
  }
};

}  // namespace

std::shared_ptr<NotificationDisplay> OpenDesktopNotifier(const std::string& appName,
                                                         std::string* why) {
  if (!notify_init(appName.c_str())) {
    *why = "libnotify could not start";
    return nullptr;
  }
  char *name = nullptr, *vendor = nullptr, *version = nullptr, *protocol = nullptr;
  // A successful notify_init does not prove that a service is running; this query needs a reply
  // from one.
  if (!notify_get_server_info(&name, &vendor, &version, &protocol)) {
    // No notifier exists yet whose destructor would undo notify_init.
    notify_uninit();
    *why = "no notification service answers on this desktop";
    return nullptr;
  }
  g_free(name);
  g_free(vendor);
  g_free(version);
  g_free(protocol);
  return std::make_shared<DesktopNotifier>();
}

}  // namespace mt
