/*
 * Queues local notifications by due time on the engine's local clock and passes them on from a
 * hook in the network phase. Send files a copy under a fresh id, the cancel calls take entries out
 * of the same list, and DeliverDue moves what has fallen due to the display and the delivered
 * record. Without an attached engine, Send still queues but nothing is delivered.
 */
#include "platform/notifications/notification_sandbox.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {

// The hook holds a bare pointer to this object, so Detach must remove it before the object goes
// away.
void NotificationSandbox::Attach(Engine& engine) {
  engine_ = &engine;
  hook_ = engine.AddPhaseHook(FramePhase::Network, [this] { DeliverDue(); });
}

void NotificationSandbox::Detach(Engine& engine) {
  engine.RemovePhaseHook(hook_);
  engine_ = nullptr;
}

void NotificationSandbox::Initialise(const NotificationSetup& setup) {
  Trace::Emit("notification", {{"op", "init"}, {"cancel_pending", setup.cancelPending}});
  if (setup.cancelPending) CancelAll();
}

int NotificationSandbox::Send(const LocalNotification& notification) {
  Scheduled scheduled{.id = nextId_++, .notification = notification};
  // A reference into the stored copy, so the correction below reaches the queue, the due time and
  // the trace alike.
  double& delay = scheduled.notification.delaySeconds;
  // Negated so that NaN, which fails every ordered comparison, is caught along with negative
  // delays.
  if (!(delay >= 0)) {
    Log::Warning("Notifications: the delay " + std::to_string(delay) + " s of '" +
                 notification.title + "' is not a time from now; it is delivered at once");
    delay = 0;
  }
  double now = engine_ ? double(engine_->localClock().NowSeconds()) : 0;
  scheduled.dueLocalSeconds = now + delay;
  pending_.At(scheduled.dueLocalSeconds, scheduled);
  Trace::Emit("notification", {{"op", "send"},
                               {"id", scheduled.id},
                               {"title", notification.title},
                               {"text", notification.text},
                               {"delay_s", delay},
                               {"small_icon", notification.smallIcon},
                               {"large_icon", notification.largeIcon},
                               {"data", notification.customData}});
  return scheduled.id;
}

void NotificationSandbox::Cancel(int id) {
  // An id already delivered or never given out matches nothing, and the trace then shows 0
  // cancelled.
  size_t cancelled = pending_.CancelIf(
      [id](const DueList<Scheduled>::Entry& entry) { return entry.item.id == id; });
  Trace::Emit("notification", {{"op", "cancel"}, {"id", id}, {"cancelled", cancelled}});
}

void NotificationSandbox::CancelAll() {
  // Taken before Clear, after which the size would be 0.
  size_t count = pending_.size();
  pending_.Clear();
  Trace::Emit("notification", {{"op", "cancel"}, {"all", true}, {"cancelled", count}});
}

std::vector<NotificationSandbox::Scheduled> NotificationSandbox::pending() const {
  std::vector<Scheduled> waiting;
  for (const auto& entry : pending_.entries()) waiting.push_back(entry.item);
  return waiting;
}

void NotificationSandbox::DeliverDue() {
  if (!engine_ || pending_.empty()) return;
  pending_.HandleDue(double(engine_->localClock().NowSeconds()),
                     [this](DueList<Scheduled>::Entry& due) {
                       Scheduled& s = due.item;
                       Trace::Emit("notification", {{"op", "deliver"},
                                                    {"id", s.id},
                                                    {"title", s.notification.title},
                                                    {"text", s.notification.text},
                                                    {"delay_s", s.notification.delaySeconds}});
                       if (display_) display_->Show(s.notification);
                       // The move comes last because the trace and the display still read the
                       // item.
                       delivered_.push_back(std::move(s));
                     });
}

}  // namespace mt
