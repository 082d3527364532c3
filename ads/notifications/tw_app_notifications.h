// The reminder that asks an absent player back.
//
// TWAppNotifications: each time the application loses focus it schedules one local
// notification three hours ahead, titled with the application's name (AddIds::AppName), its
// text drawn anew at random from the configured list; each time the application gains focus it
// cancels every notification still pending. So a player who returns within three hours sees no
// reminder. An empty list schedules nothing (focus gain still cancels).
//
// NotificationController: when its scene starts, copies the notification facility's set-up
// object under its own object and initialises the facility, cancelling whatever is pending.
//
// Both reach the facility through the engine's NotificationBackend
// (platform/notifications/notifications.h); without one they do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace mt {

// The reminder texts, configuration of the game.
struct AppNotifications {
  std::vector<std::string> Notifications;
};

class TWAppNotifications : public Component {
 public:
  static constexpr double kDelaySeconds = 180 * 60;

  AppNotifications messeges;  // the reminder texts

  // The text and index chosen at the last focus loss (empty and -1 before the first).
  const std::string& chosen() const { return messege; }
  int32_t chosenIndex() const { return index; }

 protected:
  void OnAppFocus(bool focused) override;

 private:
  std::string messege;
  int32_t index = -1;
};

class NotificationController : public Component {
 public:
  Handle<SceneObject> NotificationsTemplate;  // the facility's set-up object

 protected:
  void OnSceneStart() override;
};

}  // namespace mt
