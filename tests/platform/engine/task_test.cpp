// Tasks: waits in game and real time, one frame, conditions, other tasks and their values;
// ending by stopping the handle, by deactivation and by destruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/engine.h"

namespace mt {
namespace {

using ::testing::ElementsAre;

// A component that runs whatever task a test hands it and notes how far it got.
class Host : public Component {
 public:
  std::vector<std::string> notes;
};

class Tasks : public ::testing::Test {
 protected:
  Engine engine;  // fixed step of 1/60 s
  SceneObject& object = engine.CreateObject("Host");
  Host& host = object.Add<Host>();

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame();
  }
};

TEST_F(Tasks, RunAtOnceUpToTheFirstWaitThenOncePerFrame) {
  auto task = [](Host& h) -> Task {
    h.notes.push_back("began");
    co_await NextFrame();
    h.notes.push_back("second frame");
    co_await NextFrame();
    h.notes.push_back("third frame");
  };
  TaskHandle handle = host.StartTask(task(host));
  EXPECT_THAT(host.notes, ElementsAre("began"));
  engine.Frame();
  EXPECT_THAT(host.notes, ElementsAre("began", "second frame"));
  engine.Frame();
  EXPECT_FALSE(handle.Running());
  EXPECT_EQ(host.notes.size(), 3u);
}

TEST_F(Tasks, GameTimeWaitsStallUnderATinyTimeScaleWhileRealTimeWaitsGoOn) {
  auto wait = [](Host& h, bool game) -> Task {
    if (game)
      co_await WaitGameSeconds(0.5);
    else
      co_await WaitRealSeconds(0.5);
    h.notes.push_back(game ? "game done" : "real done");
  };
  engine.SetTimeScale(0.0001);
  host.StartTask(wait(host, true));
  host.StartTask(wait(host, false));
  Frames(29);
  EXPECT_TRUE(host.notes.empty());
  engine.Frame();  // 30 frames of 1/60 s: half a real second
  EXPECT_THAT(host.notes, ElementsAre("real done"));
  Frames(600);  // ten real seconds are a millisecond of game time
  EXPECT_THAT(host.notes, ElementsAre("real done"));

  engine.SetTimeScale(1);
  Frames(30);
  EXPECT_THAT(host.notes, ElementsAre("real done", "game done"));
}

TEST_F(Tasks, GameTimeWaitEndsOnTheFrameItsTimeIsReached) {
  auto wait = [](Host& h) -> Task {
    co_await WaitGameSeconds(1.5);
    h.notes.push_back("done");
  };
  host.StartTask(wait(host));
  Frames(89);
  EXPECT_TRUE(host.notes.empty());
  engine.Frame();  // 90 * 1/60 = 1.5
  EXPECT_THAT(host.notes, ElementsAre("done"));
}

TEST_F(Tasks, ConditionIsCheckedOncePerFrame) {
  int checks = 0;
  bool open = false;
  auto task = [&]() -> Task {
    co_await WaitUntil([&] {
      ++checks;
      return open;
    });
    host.notes.push_back("open");
  };
  host.StartTask(task());
  Frames(3);
  EXPECT_EQ(checks, 3);
  open = true;
  engine.Frame();
  EXPECT_THAT(host.notes, ElementsAre("open"));
  EXPECT_EQ(checks, 4);
}

TEST_F(Tasks, WaiterReadsTheValuesAnotherTaskYielded) {
  auto producer = []() -> Task {
    co_yield std::string("first");
    co_yield 42;
  };
  TaskHandle produced = host.StartTask(producer());
  auto consumer = [&]() -> Task {
    co_await produced;
    host.notes.push_back("after producer");
    std::vector<std::any> nested = co_await producer();
    host.notes.push_back("nested gave " + std::to_string(nested.size()));
  };
  TaskHandle consumed = host.StartTask(consumer());
  Frames(10);
  EXPECT_FALSE(consumed.Running());
  ASSERT_EQ(produced.Yielded().size(), 2u);
  EXPECT_EQ(std::any_cast<std::string>(produced.Yielded()[0]), "first");
  ASSERT_NE(produced.LastYielded<int>(), nullptr);
  EXPECT_EQ(*produced.LastYielded<int>(), 42);
  EXPECT_EQ(produced.LastYielded<std::string>(), nullptr);
  EXPECT_THAT(host.notes, ElementsAre("after producer", "nested gave 2"));
}

// The three ways a running task is ended from outside, with a guard whose destructor proves
// that the coroutine frame (and its locals) went away.
enum class Ending { StopHandle, DeactivateObject, DeactivateParent, DestroyObject };

class TaskEnding : public Tasks, public ::testing::WithParamInterface<Ending> {};

TEST_P(TaskEnding, EndsTheTaskAndReleasesItsLocals) {
  SceneObject& parent = engine.CreateObject("Parent");
  object.SetParent(&parent);
  struct Guard {
    bool* released;
    ~Guard() { *released = true; }
  };
  bool released = false;
  int resumed = 0;
  auto task = [&]() -> Task {
    Guard guard{&released};
    while (true) {
      co_await NextFrame();
      ++resumed;
    }
  };
  TaskHandle handle = host.StartTask(task());
  Frames(2);
  ASSERT_EQ(resumed, 2);

  switch (GetParam()) {
    case Ending::StopHandle:
      handle.Stop();
      break;
    case Ending::DeactivateObject:
      object.SetActive(false);
      break;
    case Ending::DeactivateParent:
      parent.SetActive(false);
      break;
    case Ending::DestroyObject:
      engine.Destroy(object);
      break;
  }
  Frames(3);
  // Destruction waits for the end of the frame, so the task gets that frame's resumption.
  EXPECT_EQ(resumed, GetParam() == Ending::DestroyObject ? 3 : 2);
  EXPECT_FALSE(handle.Running());
  EXPECT_TRUE(released);
  EXPECT_EQ(engine.tasks().RunningCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Endings, TaskEnding,
                         ::testing::Values(Ending::StopHandle, Ending::DeactivateObject,
                                           Ending::DeactivateParent, Ending::DestroyObject));

TEST_F(Tasks, ReactivationDoesNotRestartEndedTasks) {
  int resumed = 0;
  auto task = [&]() -> Task {
    while (true) {
      co_await NextFrame();
      ++resumed;
    }
  };
  host.StartTask(task());
  object.SetActive(false);
  object.SetActive(true);
  Frames(3);
  EXPECT_EQ(resumed, 0);
}

TEST_F(Tasks, TaskThatStopsItsOwnHandleEndsAtItsNextWait) {
  TaskHandle self;
  int after = 0;
  auto task = [&]() -> Task {
    co_await NextFrame();
    self.Stop();
    ++after;  // the rest of this step still runs
    co_await NextFrame();
    ++after;
  };
  self = host.StartTask(task());
  Frames(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(self.Running());
}

TEST_F(Tasks, TaskCannotStartOnAnInactiveObject) {
  object.SetActive(false);
  bool ran = false;
  auto task = [&]() -> Task {
    ran = true;
    co_return;
  };
  TaskHandle handle = host.StartTask(task());
  EXPECT_FALSE(ran);
  EXPECT_FALSE(handle.Running());
}

TEST_F(Tasks, AnEscapingExceptionEndsOnlyThatTask) {
  auto failing = []() -> Task {
    co_await NextFrame();
    throw std::runtime_error("broken");
  };
  int ticks = 0;
  auto healthy = [&]() -> Task {
    for (;;) {
      co_await NextFrame();
      ++ticks;
    }
  };
  TaskHandle bad = host.StartTask(failing());
  host.StartTask(healthy());
  Frames(3);
  EXPECT_FALSE(bad.Running());
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace mt
