// Tasks: waits in game and real time, one frame, conditions, other tasks and their values;
// ending by stopping the handle, by deactivation and by destruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/engine.h"
#include "tests/support/capture.h"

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

// Tasks waiting on the clocks sit in queues ordered by due time; those due in the same frame
// as polled ones still resume in the order the tasks started, whatever order their waits end in.
TEST_F(Tasks, TasksDueInOneFrameResumeInTheOrderTheyStarted) {
  auto timed = [](Host& h, std::string name, double seconds, bool real) -> Task {
    if (real)
      co_await WaitRealSeconds(seconds);
    else
      co_await WaitGameSeconds(seconds);
    h.notes.push_back(name);
    co_await WaitGameSeconds(1.0 / 60);  // back into the queue, due the very next frame
    h.notes.push_back(name + " again");
  };
  auto polled = [](Host& h, std::string name, int frames) -> Task {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    h.notes.push_back(name);
    co_await NextFrame();
    h.notes.push_back(name + " again");
  };
  host.StartTask(timed(host, "a", 0.5, false));
  host.StartTask(polled(host, "b", 30));
  host.StartTask(timed(host, "c", 0.25 + 0.25, true));
  host.StartTask(timed(host, "d", 0.5 - 1e-12, false));  // due first, started last
  Frames(29);
  EXPECT_TRUE(host.notes.empty());
  engine.Frame();  // 30 frames: half a second
  EXPECT_THAT(host.notes, ElementsAre("a", "b", "c", "d"));
  engine.Frame();
  EXPECT_THAT(host.notes,
              ElementsAre("a", "b", "c", "d", "a again", "b again", "c again", "d again"));
}

// A stopped task's entry in a clock's queue is never resumed, and many of them, stopped long
// before they are due, do not keep their frames: each ends (releasing its locals) at once.
TEST_F(Tasks, StoppedTimedWaitsEndAtOnceAndNeverResume) {
  auto local = std::make_shared<int>(0);
  auto wait = [](Host& h, std::shared_ptr<int> held) -> Task {
    co_await WaitGameSeconds(0.1);
    h.notes.push_back("resumed " + std::to_string(*held));
  };
  std::vector<TaskHandle> handles;
  for (int i = 0; i < 500; ++i) handles.push_back(host.StartTask(wait(host, local)));
  for (auto& handle : handles) handle.Stop();
  EXPECT_EQ(local.use_count(), 1);
  for (const auto& handle : handles) EXPECT_EQ(handle.status(), TaskStatus::Stopped);
  Frames(30);
  EXPECT_TRUE(host.notes.empty());
  EXPECT_EQ(engine.tasks().RunningCount(), 0u);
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
    case Ending::DestroyObject:  // asked for inside the next frame, before task resumption
      engine.Post([&] { engine.Destroy(object); });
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

// Every way a task ends, and what its handle says afterwards. The task body runs a frame, then
// ends itself as the case asks (return, throw, report a failure) or waits to be ended from
// outside; the code after its ending point must never run.
enum class Outcome {
  Returns,
  Throws,
  ReportsFailure,
  HandleStopped,
  ComponentStopsItsTasks,
  ObjectDeactivated,
  ParentDeactivated,
  ObjectDestroyed,
  EngineShutDown,
};

struct OutcomeCase {
  const char* name;
  Outcome outcome;
  TaskStatus status;
  const char* reason;  // a part of reason(); "" means it must be empty
  bool loggedAsError = false;
};

class TaskOutcomes : public Tasks, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TaskOutcomes, TheHandleTellsHowTheTaskEnded) {
  testing::LogCapture log;
  SceneObject& parent = engine.CreateObject("Parent");
  object.SetParent(&parent);
  const Outcome outcome = GetParam().outcome;
  bool pastTheEnd = false;
  auto body = [&]() -> Task {
    co_await NextFrame();
    if (outcome == Outcome::Returns) co_return;
    if (outcome == Outcome::Throws) throw std::runtime_error("the fill broke");
    if (outcome == Outcome::ReportsFailure) throw TaskFailure("no fill");
    if (outcome <= Outcome::ReportsFailure) {
      pastTheEnd = true;
      co_return;
    }
    for (;;) co_await NextFrame();  // until ended from outside
  };
  TaskHandle handle = host.StartTask(body());
  EXPECT_EQ(handle.status(), TaskStatus::Running);
  EXPECT_EQ(handle.reason(), "");
  Frames(2);

  switch (outcome) {
    case Outcome::HandleStopped:
      handle.Stop();
      break;
    case Outcome::ComponentStopsItsTasks:
      host.StopAllTasks();
      break;
    case Outcome::ObjectDeactivated:
      object.SetActive(false);
      break;
    case Outcome::ParentDeactivated:
      parent.SetActive(false);
      break;
    case Outcome::ObjectDestroyed:
      engine.Destroy(object);
      break;
    case Outcome::EngineShutDown:
      engine.Shutdown();
      break;
    default:
      break;
  }
  Frames(2);
  EXPECT_FALSE(handle.Running());
  EXPECT_FALSE(pastTheEnd);
  EXPECT_EQ(handle.status(), GetParam().status) << TaskStatusName(handle.status());
  if (*GetParam().reason == '\0')
    EXPECT_EQ(handle.reason(), "");
  else
    EXPECT_NE(handle.reason().find(GetParam().reason), std::string::npos) << handle.reason();
  bool error = !log.lines.empty() && log.lines[0].rfind("error:", 0) == 0;
  EXPECT_EQ(error, GetParam().loggedAsError) << ::testing::PrintToString(log.lines);
  // The first ending is the one that counts: a later stop changes nothing.
  handle.Stop();
  EXPECT_EQ(handle.status(), GetParam().status);
  EXPECT_EQ(engine.tasks().RunningCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TaskOutcomes,
    ::testing::Values(
        OutcomeCase{"Returns", Outcome::Returns, TaskStatus::Finished, ""},
        OutcomeCase{"Throws", Outcome::Throws, TaskStatus::Failed, "the fill broke", true},
        OutcomeCase{"ReportsFailure", Outcome::ReportsFailure, TaskStatus::Failed, "no fill"},
        OutcomeCase{"HandleStopped", Outcome::HandleStopped, TaskStatus::Stopped, "handle"},
        OutcomeCase{"ComponentStopsItsTasks", Outcome::ComponentStopsItsTasks, TaskStatus::Stopped,
                    "component"},
        OutcomeCase{"ObjectDeactivated", Outcome::ObjectDeactivated, TaskStatus::Stopped,
                    "deactivated"},
        OutcomeCase{"ParentDeactivated", Outcome::ParentDeactivated, TaskStatus::Stopped,
                    "deactivated"},
        OutcomeCase{"ObjectDestroyed", Outcome::ObjectDestroyed, TaskStatus::Stopped, "destroyed"},
        OutcomeCase{"EngineShutDown", Outcome::EngineShutDown, TaskStatus::Stopped, "destroyed"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Tasks, AWaiterLearnsHowTheTaskItWaitedForEnded) {
  // A consent refresh waits for an ad load: it goes on after a finished load, and hears of a
  // failed or stopped one as such.
  auto load = [](int ending) -> Task {
    co_await WaitRealSeconds(0.1);
    if (ending == 1) throw TaskFailure("no fill");
    if (ending == 2) co_await WaitUntil([] { return false; });
  };
  std::vector<std::string> heard;
  auto refresh = [&](TaskHandle loading) -> Task {
    co_await loading;
    heard.push_back(std::string(TaskStatusName(loading.status())) + " " + loading.reason());
  };
  TaskHandle finished = host.StartTask(load(0));
  TaskHandle failed = host.StartTask(load(1));
  TaskHandle stopped = host.StartTask(load(2));
  host.StartTask(refresh(finished));
  host.StartTask(refresh(failed));
  host.StartTask(refresh(stopped));
  Frames(10);
  stopped.Stop();
  Frames(2);
  EXPECT_THAT(heard, ElementsAre("finished ", "failed no fill", "stopped stopped by its handle"));
}

TEST_F(Tasks, AnEmptyHandleAndATaskThatCouldNotStartReadStopped) {
  EXPECT_EQ(TaskHandle().status(), TaskStatus::Stopped);
  object.SetActive(false);
  auto task = []() -> Task { co_return; };
  TaskHandle handle = host.StartTask(task());
  EXPECT_EQ(handle.status(), TaskStatus::Stopped);
  EXPECT_NE(handle.reason().find("inactive"), std::string::npos) << handle.reason();
}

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
