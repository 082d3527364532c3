// The main-thread queue: posts from many threads at once, the phase the calls run in, and calls
// aimed at components that went away meanwhile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using ::testing::ElementsAre;

// Stands for an adapter whose SDK answers from a thread of its own.
class Listener : public Component {
 public:
  std::vector<std::string>* journal = nullptr;
  std::vector<int> answers;
  void Answer(int value) {
    answers.push_back(value);
    if (journal) journal->push_back("answer " + std::to_string(value));
  }

 protected:
  void OnFrame() override {
    if (journal) journal->push_back("frame");
  }
};

class MainQueue : public ::testing::Test {
 protected:
  Engine engine;
  SceneObject& object = engine.CreateObject("Adapter");
  Listener& listener = object.Add<Listener>();
  const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(MainQueue, ManyThreadsPostAtOnceWhileTheMainThreadRunsFrames) {
  constexpr int kThreads = 8;
  constexpr int kPostsEach = 2000;
  // Written only on the main thread, by the posted calls; read after every thread is joined.
  std::vector<std::vector<int>> received(kThreads);
  std::atomic<int> offMain = 0;
  std::atomic<int> finished = 0;
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t, target = listener.handle<Listener>()] {
      start.arrive_and_wait();
      for (int i = 0; i < kPostsEach; ++i) {
        // Half untargeted, half aimed at the component, as sandboxes do both.
        if (i % 2 == 0)
          engine.Post([&, t, i] {
            if (std::this_thread::get_id() != mainThread) ++offMain;
            received[t].push_back(i);
          });
        else
          engine.Post(target, std::function<void(Listener&)>([&, t, i](Listener&) {
                        if (std::this_thread::get_id() != mainThread) ++offMain;
                        received[t].push_back(i);
                      }));
      }
      ++finished;
    });
  }
  start.arrive_and_wait();
  int frames = 0;
  // Drains race the posts; at least one frame runs while they may still come, even when a
  // loaded machine lets every thread finish before the main thread gets here.
  do {
    engine.Frame();
    ++frames;
  } while (finished < kThreads);
  for (auto& thread : threads) thread.join();
  engine.Frame();  // whatever came after the last drain

  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(engine.mainQueue()->pending(), 0u);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(received[t].size(), size_t(kPostsEach)) << "thread " << t;
    for (int i = 0; i < kPostsEach; ++i)
      ASSERT_EQ(received[t][i], i) << "thread " << t << " out of order";  // each in its order
  }
  EXPECT_GE(frames, 1);
}

TEST_F(MainQueue, AThreadsAnswerReachesTheGameOnlyOnTheMainThreadInTheQueuePhase) {
  std::vector<std::string> journal;
  listener.journal = &journal;
  engine.AddPhaseHook(FramePhase::Network, [&] { journal.push_back("network"); });
  engine.AddPhaseHook(FramePhase::Tweens, [&] { journal.push_back("tweens"); });
  engine.Frame();
  journal.clear();

  std::thread::id answeredOn;
  std::thread sdk([&, target = listener.handle<Listener>()] {
    engine.Post(target, std::function<void(Listener&)>([&](Listener& l) {
                  answeredOn = std::this_thread::get_id();
                  l.Answer(7);
                }));
  });
  sdk.join();
  // The thread is done, yet nothing reached the game: that waits for the main thread's frame.
  EXPECT_TRUE(listener.answers.empty());
  EXPECT_THAT(journal, ::testing::IsEmpty());

  engine.Frame();
  EXPECT_EQ(answeredOn, mainThread);
  EXPECT_THAT(listener.answers, ElementsAre(7));
  // After network polling, before the per-frame steps: the component sees it in the same frame.
  EXPECT_THAT(journal, ElementsAre("network", "answer 7", "frame", "tweens"));
}

TEST_F(MainQueue, CallsRunInOrderAndACallPostedByACallWaitsForTheNextFrame) {
  std::vector<std::string> order;
  testing::LogCapture log;
  engine.Post([&] {
    order.push_back("first");
    engine.Post([&] { order.push_back("posted by first"); });
  });
  engine.Post([] { throw std::runtime_error("broken answer"); });
  engine.Post([&] { order.push_back("second"); });
  engine.Frame();
  EXPECT_THAT(order, ElementsAre("first", "second"));
  EXPECT_TRUE(log.Has("error: A call posted to the main thread threw: broken answer"))
      << ::testing::PrintToString(log.lines);
  engine.Frame();
  EXPECT_THAT(order, ElementsAre("first", "second", "posted by first"));
}

// When the target goes between the post and the drain.
enum class Fate { StaysAlive, Inactive, Destroyed, MarkedForDestruction, ParentMarked, Removed };

struct FateCase {
  const char* name;
  Fate fate;
  bool delivered;
};

class MainQueueTargets : public MainQueue, public ::testing::WithParamInterface<FateCase> {};

TEST_P(MainQueueTargets, ACallAimedAtAComponentThatWentAwayIsDropped) {
  SceneObject& parent = engine.CreateObject("Parent");
  object.SetParent(&parent);
  engine.Frame();
  Handle<Listener> target = listener.handle<Listener>();
  bool ran = false;
  auto post = [&] {
    std::thread([&] {
      engine.Post(target, std::function<void(Listener&)>([&](Listener&) { ran = true; }));
    }).join();
  };
  switch (GetParam().fate) {
    case Fate::StaysAlive:
      post();
      break;
    case Fate::Inactive:  // still there: an inactive component hears its answers
      post();
      object.SetActive(false);
      break;
    case Fate::Destroyed: {
      // Posted after this frame's drain, destroyed at its end: gone when the next one drains.
      int hook = engine.AddPhaseHook(FramePhase::Tweens, [&] {
        post();
        engine.Destroy(object);
      });
      engine.Frame();
      engine.RemovePhaseHook(hook);
      EXPECT_FALSE(target);
      break;
    }
    case Fate::MarkedForDestruction:
      post();
      engine.Destroy(object);
      break;
    case Fate::ParentMarked:
      post();
      engine.Destroy(parent);
      break;
    case Fate::Removed:
      engine.Destroy(listener);
      engine.Frame();  // the component is gone at the end of this frame
      post();
      break;
  }
  engine.Frame();
  EXPECT_EQ(ran, GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(Fates, MainQueueTargets,
                         ::testing::Values(FateCase{"StaysAlive", Fate::StaysAlive, true},
                                           FateCase{"Inactive", Fate::Inactive, true},
                                           FateCase{"Destroyed", Fate::Destroyed, false},
                                           FateCase{"MarkedForDestruction",
                                                    Fate::MarkedForDestruction, false},
                                           FateCase{"ParentMarked", Fate::ParentMarked, false},
                                           FateCase{"Removed", Fate::Removed, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MainQueueLifetime, AThreadHoldingTheQueuePostsIntoNothingOnceTheEngineIsGone) {
  std::shared_ptr<MainThreadQueue> queue;
  auto held = std::make_shared<int>(0);
  {
    Engine engine;
    queue = engine.mainQueue();
    engine.Post([held] {});  // pending at shutdown: dropped, and what it holds let go
  }
  EXPECT_EQ(held.use_count(), 1);
  std::thread([&] { queue->Post([held] {}); }).join();
  EXPECT_EQ(queue->pending(), 0u);
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace mt
