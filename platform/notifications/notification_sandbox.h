// Stand-in for the system's local-notification facility (NotificationBackend, notifications.h).
//
// It keeps the pending notifications of its engine and delivers each once the engine's local
// clock (Engine::localClock(), which scripts set and move with `clock`) has passed its delay from
// the moment it was sent, checked once per frame in the network phase (a DueList, due_calls.h);
// notifications due together are delivered in the order they fall due, then of sending. Delivered
// notifications go to the display when there is one (the desktop's notification service on the
// desktop) and are kept in delivered() for tests. A negative or not-a-number delay is a warning and
// counts as 0.
//
// Unlike the system's facility it keeps nothing across runs (a notification pending when the
// game ends is dropped), knows no channels, and never opens the app from a notification.
// Every call and every delivery is recorded in the trace as kind "notification" (docs/headless.md).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/due_calls.h"
#include "platform/notifications/notifications.h"

namespace mt {

class NotificationSandbox : public NotificationBackend {
 public:
  struct Scheduled {
    int id = 0;
    LocalNotification notification;
    double dueLocalSeconds = 0;  // the local clock's seconds since 1970 at which it is delivered
  };

  explicit NotificationSandbox(std::shared_ptr<NotificationDisplay> display = nullptr)
      : display_(std::move(display)) {}
  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  void Initialise(const NotificationSetup& setup) override;
  int Send(const LocalNotification& notification) override;
  void Cancel(int id) override;
  void CancelAll() override;

  // The notifications waiting, in the order they were sent.
  std::vector<Scheduled> pending() const;
  const std::vector<Scheduled>& delivered() const { return delivered_; }

 private:
  void DeliverDue();

  std::shared_ptr<NotificationDisplay> display_;
  Engine* engine_ = nullptr;
  int hook_ = 0;
  int nextId_ = 1;
  DueList<Scheduled> pending_;  // due at the local clock's seconds
  std::vector<Scheduled> delivered_;
};

}  // namespace mt
