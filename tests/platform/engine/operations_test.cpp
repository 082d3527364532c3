// Named operations: delayed invocation in game time, hook lists and their failure paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/engine.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

using ::testing::ElementsAre;

// Checks operations called by name, both after a delay through a component and at once through a
// HookList. Door registers two methods under text names and writes each call to its log, so a test
// reads there what ran and in which order. Delayed calls need engine.Frame() to come due, while
// Invoke() runs its list before it returns. A call that cannot be made shows up only as a warning
// in the trace, which the fixture counts.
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
  // Declared first because object and door are references obtained from it.
  Engine engine;
  SceneObject& object = engine.CreateObject("Door");
  Door& door = object.Add<Door>();
  TraceMemory trace;
  // The sink is registered by address, so TearDown must take it out before trace is destroyed with
  // the fixture.
  void SetUp() override { Trace::AddSink(&trace); }
  void TearDown() override { Trace::RemoveSink(&trace); }

  // Counts from SetUp onwards, not since the previous call.
  int Warnings() const {
    int count = 0;
    for (const auto& event : trace.events)
      count += event["kind"] == "log" && event["level"] == "warning";
    return count;
  }
};

TEST_F(Operations_, DelayedCallRunsAfterItsGameTimeAndFollowsTheTimeScale) {
  door.CallLater("Open", 0.5);
  // At 1/60 s a frame, 0.5 s is 30 frames: 29 must leave the log empty and the next one makes the
  // call.
  for (int i = 0; i < 29; ++i) engine.Frame();
  EXPECT_TRUE(door.log.empty());
  engine.Frame();
  EXPECT_THAT(door.log, ElementsAre("open"));

  engine.SetTimeScale(0.0001);
  door.CallLater("Open", 0.5);
  // Two real seconds at this scale are 0.0002 s of game time, far short of 0.5, so the log keeps
  // its single entry.
  for (int i = 0; i < 120; ++i) engine.Frame();
  EXPECT_EQ(door.log.size(), 1u);
}

TEST_F(Operations_, DelayedCallsAreCancelledAndDroppedWithTheirComponent) {
  door.CallLater("Open", 0.1);
  door.CancelCalls("Open");
  // The call would be due after about 6 frames, so 10 are enough to show that it was cancelled.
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
  // A binding is a target handle, an operation name and an argument; the empty braces suit Open,
  // which takes none.
  hooks.Add({object.handle(), "Open", {}});
  hooks.Add({gone.handle(), "Open", {}});
  hooks.Add({object.handle(), "Slam", {}});
  hooks.Add({object.handle(), "OpenBy", 3});
  hooks.AddListener([&] { door.log.push_back("listener"); });
  engine.Destroy(gone);
  // Destruction waits for the end of a frame, so without this one the target would still exist
  // when the list runs.
  engine.Frame();

  hooks.Invoke();
  EXPECT_THAT(door.log, ElementsAre("open", "open by 3", "listener"));
  EXPECT_EQ(Warnings(), 2);  // the vanished target and the unknown operation
}

TEST_F(Operations_, AddReturnsAnIdThatRemovesThatBindingOrListener) {
  HookList hooks;
  HookList::Id open = hooks.Add({object.handle(), "Open", {}});
  HookList::Id openBy = hooks.Add({object.handle(), "OpenBy", 2});
  HookList::Id first = hooks.AddListener([&] { door.log.push_back("first"); });
  HookList::Id second = hooks.AddListener([&] { door.log.push_back("second"); });
  // Bindings and listeners draw on one set of ids, so Remove needs no hint about which kind it is
  // given.
  EXPECT_EQ(std::set<HookList::Id>({open, openBy, first, second}).size(), 4u);
  EXPECT_TRUE(hooks.Remove(open));
  EXPECT_TRUE(hooks.Remove(first));
  EXPECT_FALSE(hooks.Remove(first));  // already out
  EXPECT_FALSE(hooks.Remove(0));
  hooks.Invoke();
  EXPECT_THAT(door.log, ElementsAre("open by 2", "second"));
  EXPECT_EQ(hooks.size(), 2u);

  // A copy (a component copied from a template) is a list of its own under the same ids.
  HookList copy = hooks;
  EXPECT_TRUE(copy.Remove(second));
  door.log.clear();
  hooks.Invoke();
  copy.Invoke();
  // The first two entries come from the original list, the last from the copy, which lost only its
  // own listener.
  EXPECT_THAT(door.log, ElementsAre("open by 2", "second", "open by 2"));
}

// What a listener does to its own list while the list runs, as an ad kit's reward listener that
// lets go of itself does. Listeners are A, B, C in that order; B acts.
enum class During {
  RemovesItself,
  RemovesALaterOne,
  RemovesAnEarlierOne,
  Clears,
  AddsOne,
  DestroysTheList
};

struct DuringCase {
  const char* name;
  During action;
  // Calls expected from the Invoke in which B first acts; secondRun holds those of the Invoke
  // after it.
  std::vector<std::string> firstRun;
  std::vector<std::string> secondRun;
};

class HookListDispatch : public ::testing::TestWithParam<DuringCase> {};

TEST_P(HookListDispatch, ChangesMadeWhileTheListRunsAreSafe) {
  auto hooks = std::make_unique<HookList>();
  std::vector<std::string> calls;
  HookList::Id a = hooks->AddListener([&] { calls.push_back("A"); });
  // Declared before the listener, which captures it by reference and reads the real id only when
  // it runs.
  HookList::Id b = 0;
  b = hooks->AddListener([&, action = GetParam().action] {
    calls.push_back("B");
    switch (action) {
      case During::RemovesItself:
        hooks->Remove(b);
        break;
      case During::RemovesALaterOne:
        // C's id is not kept, so this relies on ids being handed out consecutively.
        hooks->Remove(b + 1);
        break;
      case During::RemovesAnEarlierOne:
        hooks->Remove(a);
        break;
      case During::Clears:
        hooks->Clear();
        break;
      case During::AddsOne:
        // D waits for the next Invoke. The second run adds another D, which waits in turn, so that
        // run shows just one.
        hooks->AddListener([&] { calls.push_back("D"); });
        break;
      case During::DestroysTheList:
        hooks.reset();  // its owner went: the rest of this run must not touch it
        break;
    }
  });
  hooks->AddListener([&] { calls.push_back("C"); });

  hooks->Invoke();
  EXPECT_EQ(calls, GetParam().firstRun);
  calls.clear();
  // The pointer is null once B has destroyed the list; calls then stays empty, as that case
  // expects.
  if (hooks) hooks->Invoke();
  EXPECT_EQ(calls, GetParam().secondRun);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HookListDispatch,
    ::testing::Values(
        DuringCase{"RemovesItself", During::RemovesItself, {"A", "B", "C"}, {"A", "C"}},
        DuringCase{"RemovesALaterOne", During::RemovesALaterOne, {"A", "B"}, {"A", "B"}},
        DuringCase{"RemovesAnEarlierOne", During::RemovesAnEarlierOne, {"A", "B", "C"}, {"B", "C"}},
        DuringCase{"Clears", During::Clears, {"A", "B"}, {}},
        DuringCase{"AddsOne", During::AddsOne, {"A", "B", "C"}, {"A", "B", "C", "D"}},
        DuringCase{"DestroysTheList", During::DestroysTheList, {"A", "B"}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Operations_, EmptyHookListDoesNothing) {
  HookList hooks;
  EXPECT_TRUE(hooks.empty());
  hooks.Invoke();
  EXPECT_EQ(Warnings(), 0);
}

}  // namespace
}  // namespace mt
