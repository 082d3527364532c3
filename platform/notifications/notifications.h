// Local notifications: reminders the system shows at a later time, even when the game is not in
// front. An engine backend (EngineSettings::backends, interface NotificationBackend); an engine
// without one has no notification facility, and the game's calls do nothing.
//
//   if (auto* notices = engine.backends().Get<NotificationBackend>()) {
//     notices->Initialise({.cancelPending = true});
//     int id = notices->Send({.title = "Mirotale", .text = "Your picture waits", .delaySeconds = 3
//     * 3600});
//   }
//
// NotificationSandbox (notification_sandbox.h) stands in for the system's facility.
#pragma once

#include <string>

#include "platform/engine/services.h"

namespace mt {

struct NotificationSetup {
  bool cancelPending = false;  // cancel every notification still pending
};

struct LocalNotification {
  std::string title{};
  std::string text{};
  double delaySeconds = 0;   // from now; typically minutes to hours
  std::string smallIcon{};   // icon names among the app's resources; empty: the app's icon
  std::string largeIcon{};   // empty: none
  std::string customData{};  // handed back to the app when the player taps the notification
};

class NotificationBackend : public Backend {
 public:
  virtual void Initialise(const NotificationSetup& setup) = 0;
  // Schedules the notification; returns its id (1, 2, ...), by which it can be cancelled.
  virtual int Send(const LocalNotification& notification) = 0;
  // Cancels a pending notification; an id that is not pending is ignored.
  virtual void Cancel(int id) = 0;
  virtual void CancelAll() = 0;
};

// Where delivered notifications are shown: the desktop's notification service, or nowhere.
class NotificationDisplay {
 public:
  virtual ~NotificationDisplay() = default;
  virtual void Show(const LocalNotification& notification) = 0;
};

}  // namespace mt
