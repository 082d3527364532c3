/*
 * Schedules a randomly chosen reminder when the application loses focus and clears pending ones on
 * focus gain or scene start, through whichever NotificationBackend the engine holds.
 */
#include "ads/notifications/tw_app_notifications.h"

#include "ads/config/add_ids.h"
#include "platform/notifications/notifications.h"

namespace mt {

void TWAppNotifications::OnAppFocus(bool focused) {
  NotificationBackend* notices = engine().backends().Get<NotificationBackend>();
  if (notices == nullptr) return;
  if (focused) {
    notices->Initialise({.cancelPending = true});
    return;
  }
  int count = int(messeges.Notifications.size());
  if (count == 0) return;
  // The draw indexes the list directly, so three texts need 0, 1 or 2; the return above keeps the
  // range from being empty.
  index = engine().random().Range(0, count);
  messege = messeges.Notifications[size_t(index)];
  notices->Send({.title = AddIds::AppName,
                 .text = messege,
                 .delaySeconds = kDelaySeconds,
                 .smallIcon = "",
                 .largeIcon = "",
                 .customData = ""});
}

void NotificationController::OnSceneStart() {
  if (const SceneObject* setup = NotificationsTemplate.get()) engine().CopyTree(*setup, &object());
  if (NotificationBackend* notices = engine().backends().Get<NotificationBackend>())
    notices->Initialise({.cancelPending = true});
}

}  // namespace mt
