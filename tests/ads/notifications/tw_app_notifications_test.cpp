// The reminder: scheduled three hours ahead at each focus loss with a text drawn anew, cancelled
// at each focus gain, delivered only to a player who stayed away.
#include "ads/notifications/tw_app_notifications.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ads/config/add_ids.h"
#include "platform/engine/engine.h"
#include "platform/notifications/notification_sandbox.h"

namespace mt {
namespace {

// Drives the reminder and its controller through a real engine with a notification sandbox as
// backend, so each test reads what is pending or delivered instead of waiting. The fixture puts
// both components on one object, gives the reminder three texts and runs one frame so that they
// start. Tests then change the focus and move the local clock by hand. The last two tests build
// their own engine, because they need a different set-up before the first frame.
class Reminder : public ::testing::Test {
 protected:
  Reminder() : engine(Settings()) {
    AddIds::Reset();
    SceneObject& object = engine.CreateObject("Notifications");
    object.Add<NotificationController>();
    reminder = &object.Add<TWAppNotifications>();
    reminder->messeges.Notifications = {"Come back", "Your picture waits", "Paint with us"};
    engine.Frame();
  }
  EngineSettings Settings() {
    EngineSettings settings;
    settings.backends.Set<NotificationBackend>(sandbox);
    return settings;
  }
  // The order matters: the frame after the clock moves runs while the focus is still lost, so a
  // due reminder is delivered before the return cancels what is pending. With 3.1 hours the clock
  // moves 11,160 s, past the 10,800 s delay; with 2.9 it stops about 360 s short.
  void Away(double hours) {
    engine.SetAppFocus(false);
    engine.localClock().Move(int64_t(hours * 3600));
    engine.Frame();
    engine.SetAppFocus(true);
    engine.Frame();
  }

  // Must stay declared above engine: members are built in this order, and engine's initialiser
  // calls Settings(), which reads this pointer.
  std::shared_ptr<NotificationSandbox> sandbox = std::make_shared<NotificationSandbox>();
  Engine engine;
  TWAppNotifications* reminder = nullptr;
};

TEST_F(Reminder, LeavingSchedulesOneReminderThreeHoursAheadTitledWithTheAppsName) {
  engine.SetAppFocus(false);
  ASSERT_EQ(sandbox->pending().size(), 1u);
  const LocalNotification sent = sandbox->pending().front().notification;
  EXPECT_EQ(sent.title, AddIds::AppName);
  EXPECT_EQ(sent.text, reminder->chosen());
  EXPECT_EQ(sent.text, reminder->messeges.Notifications[size_t(reminder->chosenIndex())]);
  EXPECT_DOUBLE_EQ(sent.delaySeconds, 3 * 3600);
  EXPECT_TRUE(sent.smallIcon.empty() && sent.largeIcon.empty() && sent.customData.empty());
}

TEST_F(Reminder, ReturningWithinThreeHoursShowsNothingAndStayingAwayShowsIt) {
  Away(2.9);
  EXPECT_TRUE(sandbox->delivered().empty());
  EXPECT_TRUE(sandbox->pending().empty()) << "the return cancelled it";
  Away(3.1);
  ASSERT_EQ(sandbox->delivered().size(), 1u);
  EXPECT_TRUE(sandbox->pending().empty());
}

TEST_F(Reminder, EachAbsenceDrawsItsTextAnew) {
  std::set<std::string> texts;
  for (int i = 0; i < 30; ++i) {
    Away(0.1);
    texts.insert(reminder->chosen());
  }
  // With even, independent draws, the chance of missing one of the texts is about 3 × (2/3)^30,
  // roughly 1 in 60,000.
  EXPECT_EQ(texts.size(), 3u) << "thirty draws from three texts reach every one";
}

TEST_F(Reminder, AnEmptyListSchedulesNothingButAReturnStillCancels) {
  sandbox->Send({.title = "earlier", .text = "left from before", .delaySeconds = 60});
  reminder->messeges.Notifications.clear();
  engine.SetAppFocus(false);
  // The one left is the notification sent above, still pending because the clock has not moved.
  EXPECT_EQ(sandbox->pending().size(), 1u);
  engine.SetAppFocus(true);
  EXPECT_TRUE(sandbox->pending().empty());
}

TEST(ReminderStart, TheControllerCancelsWhatIsPendingWhenItsSceneStarts) {
  auto sandbox = std::make_shared<NotificationSandbox>();
  EngineSettings settings;
  settings.backends.Set<NotificationBackend>(sandbox);
  Engine engine(std::move(settings));
  // Sent before the first frame, with no reminder component and no focus change, so only the
  // controller's start can clear it.
  sandbox->Send({.title = "t", .text = "from an earlier run", .delaySeconds = 60});
  SceneObject& setup = engine.CreateObject("Channel");
  setup.SetActive(false);
  SceneObject& holder = engine.CreateObject("Notifications");
  holder.Add<NotificationController>().NotificationsTemplate = setup.handle();
  engine.Frame();
  EXPECT_TRUE(sandbox->pending().empty());
  ASSERT_EQ(holder.children().size(), 1u) << "the set-up object is copied under the controller";
  EXPECT_EQ(holder.children().front()->name(), "Channel");
}

TEST(ReminderAlone, WithoutAFacilityFocusChangesDoNothing) {
  Engine engine;
  SceneObject& object = engine.CreateObject("Notifications");
  object.Add<NotificationController>();
  object.Add<TWAppNotifications>().messeges.Notifications = {"Come back"};
  engine.Frame();
  engine.SetAppFocus(false);
  engine.SetAppFocus(true);
  // The list holds a text, so an empty chosen() shows that not even the draw took place.
  EXPECT_TRUE(object.Get<TWAppNotifications>()->chosen().empty());
}

}  // namespace
}  // namespace mt
