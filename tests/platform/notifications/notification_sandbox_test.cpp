// The local-notification stand-in: a notification is delivered once the local clock has passed
// its delay, not before, and not at all once cancelled; initialising with the cancel flag drops
// what is pending.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/notifications/notification_sandbox.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using testing::RunFrames;
using testing::TraceCapture;

// The tests queue notifications through the backend given to an Engine, set or move that engine's
// local clock by hand, and run frames so that what has fallen due is delivered. ShownOnDesktop
// records the titles that the sandbox passes on to its display, while the sandbox's own lists and
// the captured trace show the rest. Changing the clock delivers nothing by itself here: a frame
// has to run before delivery is checked. The fixture starts the clock at 09:00:00 on 1 January
// 2027, and due times are worked out from there.
struct ShownOnDesktop : NotificationDisplay {
  void Show(const LocalNotification& notification) override {
    titles.push_back(notification.title);
  }
  std::vector<std::string> titles;
};

class Notifications : public ::testing::Test {
 protected:
  TraceCapture trace;
  std::shared_ptr<ShownOnDesktop> desktop = std::make_shared<ShownOnDesktop>();
  // Declared after `desktop` because its initialiser uses that member; the fixture keeps both
  // pointers to look inside them later.
  std::shared_ptr<NotificationSandbox> sandbox = std::make_shared<NotificationSandbox>(desktop);
  std::unique_ptr<Engine> engine;

  void SetUp() override {
    EngineSettings settings;
    // The engine gets the same sandbox object that the fixture holds, so what Facility() sends
    // shows up in `sandbox`.
    settings.backends.Set<NotificationBackend>(sandbox);
    engine = std::make_unique<Engine>(std::move(settings));
    engine->localClock().Set({2027, 1, 1, 9, 0, 0});
  }
  NotificationBackend& Facility() { return *engine->backends().Get<NotificationBackend>(); }
  std::vector<int> DeliveredIds() const {
    std::vector<int> ids;
    for (const auto& s : sandbox->delivered()) ids.push_back(s.id);
    return ids;
  }
};

TEST_F(Notifications, DeliveredOnceTheLocalClockPassesTheDelay) {
  Facility().Initialise({.cancelPending = true});
  int reminder =
      Facility().Send({.title = "Mirotale", .text = "Come back", .delaySeconds = 3 * 3600});
  EXPECT_EQ(reminder, 1);
  RunFrames(*engine, 60);
  EXPECT_TRUE(sandbox->delivered().empty());

  // The delay is 3 * 3600 = 10800 seconds, so the notification falls due at 12:00:00 and this is
  // one second short.
  engine->localClock().Set({2027, 1, 1, 11, 59, 59});  // sent at 09:00:00
  RunFrames(*engine, 1);
  EXPECT_TRUE(sandbox->delivered().empty()) << "a second early";
  engine->localClock().Set({2027, 1, 1, 12, 0, 0});
  RunFrames(*engine, 1);
  EXPECT_EQ(DeliveredIds(), std::vector<int>{reminder});
  EXPECT_EQ(desktop->titles, std::vector<std::string>{"Mirotale"});
  EXPECT_TRUE(sandbox->pending().empty());
  // A delivered notification must have left the pending list, or these later frames would deliver
  // it again.
  RunFrames(*engine, 10);
  EXPECT_EQ(sandbox->delivered().size(), 1u) << "delivered once";

  auto events = trace.OfKind("notification");
  ASSERT_EQ(events.size(), 4u);  // init, its cancel, send, deliver
  EXPECT_EQ(events[0]["op"], "init");
  EXPECT_EQ(events[0]["cancel_pending"], true);
  EXPECT_EQ(events[2]["op"], "send");
  EXPECT_EQ(events[2]["delay_s"], 10800.0);
  EXPECT_EQ(events[3]["op"], "deliver");
  EXPECT_EQ(events[3]["title"], "Mirotale");
  EXPECT_EQ(events[3]["text"], "Come back");
}

TEST_F(Notifications, CancelledOnesAreNeverDelivered) {
  int first = Facility().Send({.title = "first", .delaySeconds = 60});
  int second = Facility().Send({.title = "second", .delaySeconds = 60});
  int third = Facility().Send({.title = "third", .delaySeconds = 30});
  Facility().Cancel(second);
  Facility().Cancel(second);  // no longer pending: ignored
  Facility().Cancel(99);
  // One jump puts both remaining notifications past their time, so a single frame delivers them:
  // `third` was due after 30 seconds and comes before `first`, due after 60, although it was sent
  // last.
  engine->localClock().Move(3600);
  RunFrames(*engine, 1);
  EXPECT_EQ(DeliveredIds(), (std::vector<int>{third, first})) << "in the order they fell due";

  Facility().Send({.title = "later", .delaySeconds = 60});
  Facility().Send({.title = "later still", .delaySeconds = 120});
  Facility().Initialise({.cancelPending = true});  // the player came back
  Facility().Initialise({.cancelPending = false});
  EXPECT_TRUE(sandbox->pending().empty());
  Facility().Send({.title = "kept", .delaySeconds = 60});
  Facility().Initialise({.cancelPending = false});
  EXPECT_EQ(sandbox->pending().size(), 1u) << "without the flag nothing is cancelled";
  Facility().CancelAll();
  engine->localClock().Move(3600);
  RunFrames(*engine, 1);
  // Still the two from the first half: everything sent since then was cancelled before the clock
  // moved.
  EXPECT_EQ(sandbox->delivered().size(), 2u);
}

TEST_F(Notifications, SettingTheClockBackDelaysDelivery) {
  Facility().Send({.title = "reminder", .delaySeconds = 600});
  engine->localClock().Set({2026, 12, 31, 9, 0, 0});
  // The notification is due at 09:10 on 1 January. The clock now reads 09:10 on 31 December, so
  // 600 seconds have been added since the change, yet the due time is a day away.
  engine->localClock().Move(600);
  RunFrames(*engine, 1);
  EXPECT_TRUE(sandbox->delivered().empty());
  engine->localClock().Set({2027, 1, 1, 9, 10, 0});
  RunFrames(*engine, 1);
  EXPECT_EQ(sandbox->delivered().size(), 1u);
}

TEST_F(Notifications, ADelayThatIsNoTimeFromNowIsDeliveredAtOnceWithAWarning) {
  testing::LogCapture log;
  // The negative delay and the NaN log one line each; the plain zero below logs none, which makes
  // two lines for three notifications.
  for (double bad : {-5.0, std::nan("")}) Facility().Send({.title = "odd", .delaySeconds = bad});
  Facility().Send({.title = "now", .delaySeconds = 0});
  EXPECT_EQ(log.lines.size(), 2u);
  RunFrames(*engine, 1);
  EXPECT_EQ(sandbox->delivered().size(), 3u);
  // The stored delay is replaced by 0, not merely treated as due; a NaN left in place would fail
  // this comparison.
  for (const auto& s : sandbox->delivered()) EXPECT_EQ(s.notification.delaySeconds, 0);
}

}  // namespace
}  // namespace mt
