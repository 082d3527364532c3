// Named operations: delayed invocation in game time, hook lists and their failure paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

using ::testing::ElementsAre;

class Door : public Component {
 public:
  static void RegisterOperations() {
    Operations::Register<Door>("Open", &Door::Open);
    Operations::Register<Door>("OpenBy", &Door::OpenBy);
  }
  void Open() { log.push_back("open"); }
  void OpenBy(int amount) { log.push_back("open by " + std::to_string(amount)); }
  std::vector<std::string> log;
};

class Operations_ : public ::testing::Test {
 protected:
  Engine engine;
  SceneObject& object = engine.CreateObject("Door");
  Door& door = object.Add<Door>();
  TraceMemory trace;
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }

  int Warnings() const {
    int count = 0;
    for (const auto& event : trace.events)
      count += event["kind"] == "log" && event["level"] == "warning";
    return count;
  }
};

TEST_F(Operations_, DelayedCallRunsAfterItsGameTimeAndFollowsTheTimeScale) {
  door.CallLater("Open", 0.5);
  for (int i = 0; i < 29; ++i) engine.Frame();
  EXPECT_TRUE(door.log.empty());
  engine.Frame();
  EXPECT_THAT(door.log, ElementsAre("open"));

  engine.SetTimeScale(0.0001);
  door.CallLater("Open", 0.5);
  for (int i = 0; i < 120; ++i) engine.Frame();
  EXPECT_EQ(door.log.size(), 1u);
}

TEST_F(Operations_, DelayedCallsAreCancelledAndDroppedWithTheirComponent) {
  door.CallLater("Open", 0.1);
  door.CancelCalls("Open");
  for (int i = 0; i < 10; ++i) engine.Frame();
  EXPECT_TRUE(door.log.empty());

  SceneObject& other = engine.CreateObject("Other");
  Door& doomed = other.Add<Door>();
  doomed.CallLater("Open", 0.1);
  engine.Destroy(other);
  for (int i = 0; i < 10; ++i) engine.Frame();  // nothing to call, nothing crashes
}

TEST_F(Operations_, UnknownOperationIsAWarningNotACall) {
  door.CallLater("Slam", 0);
  engine.Frame();
  EXPECT_EQ(Warnings(), 1);
}

TEST_F(Operations_, HookListRunsBindingsInOrderAndSkipsBrokenOnes) {
  SceneObject& gone = engine.CreateObject("Gone");
  gone.Add<Door>();
  HookList hooks;
  hooks.Add({object.handle(), "Open", {}});
  hooks.Add({gone.handle(), "Open", {}});
  hooks.Add({object.handle(), "Slam", {}});
  hooks.Add({object.handle(), "OpenBy", 3});
  hooks.AddListener([&] { door.log.push_back("listener"); });
  engine.Destroy(gone);
  engine.Frame();

  hooks.Invoke();
  EXPECT_THAT(door.log, ElementsAre("open", "open by 3", "listener"));
  EXPECT_EQ(Warnings(), 2);  // the vanished target and the unknown operation
}

TEST_F(Operations_, EmptyHookListDoesNothing) {
  HookList hooks;
  EXPECT_TRUE(hooks.empty());
  hooks.Invoke();
  EXPECT_EQ(Warnings(), 0);
}

}  // namespace
}  // namespace mt
