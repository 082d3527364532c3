// The engine's callback lists (Event<>, the phase hooks) and due lists (DueCalls) keep one rule:
// an entry removed before its turn is not called, one added while the list runs waits for its
// next run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/due_calls.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"

namespace mt {
namespace {

// Three entries a, b, c of one list, added in that order; `a` removes `c` and, the first time,
// adds `d`. Each list is run twice: the first run calls a and b, the second a, b and d.
struct Removal {
  const char* list;
  // Adds the entries, each calling `called` with its name; gives what runs the list once.
  std::function<std::function<void()>(std::vector<std::string>& called)> make;
};

class RemovedDuringARun : public ::testing::TestWithParam<Removal> {};

TEST_P(RemovedDuringARun, IsNotCalledAndAnAddedEntryWaitsForTheNextRun) {
  std::vector<std::string> called;
  std::function<void()> run = GetParam().make(called);
  run();
  EXPECT_EQ(called, (std::vector<std::string>{"a", "b"}));
  called.clear();
  run();
  EXPECT_EQ(called, (std::vector<std::string>{"a", "b", "d"}));
}

// The lists, each wired the same way through its own add and remove.
std::function<void()> EventList(std::vector<std::string>& called) {
  auto event = std::make_shared<Event<>>();
  auto c = std::make_shared<EventToken>(0);
  auto added = std::make_shared<bool>(false);
  event->Add([&called, event = event.get(), c, added] {
    called.push_back("a");
    event->Remove(*c);
    if (!*added) event->Add([&called] { called.push_back("d"); });
    *added = true;
  });
  event->Add([&called] { called.push_back("b"); });
  *c = event->Add([&called] { called.push_back("c"); });
  return [event] { event->Raise(); };
}

std::function<void()> PhaseHooks(std::vector<std::string>& called) {
  auto engine = std::make_shared<Engine>();
  auto c = std::make_shared<int>(0);
  auto added = std::make_shared<bool>(false);
  Engine* e = engine.get();
  e->AddPhaseHook(FramePhase::Tweens, [&called, e, c, added] {
    called.push_back("a");
    e->RemovePhaseHook(*c);
    if (!*added) e->AddPhaseHook(FramePhase::Tweens, [&called] { called.push_back("d"); });
    *added = true;
  });
  // A hook of another phase is not called in this one.
  e->AddPhaseHook(FramePhase::Draw, [&called] { called.push_back("draw"); });
  e->AddPhaseHook(FramePhase::Tweens, [&called] { called.push_back("b"); });
  *c = e->AddPhaseHook(FramePhase::Tweens, [&called] { called.push_back("c"); });
  // Only the tween phase's hooks are listed: drawing's come after them in the frame.
  return [engine, &called] {
    engine->Frame();
    std::erase(called, "draw");
  };
}

INSTANTIATE_TEST_SUITE_P(Lists, RemovedDuringARun,
                         ::testing::Values(Removal{"event", EventList},
                                           Removal{"phase_hooks", PhaseHooks}),
                         [](const auto& test) { return std::string(test.param.list); });

// The rule holds through a clear, a raise inside a raise and a copy made during a raise: a
// callback removed in any of them is called by no raise after its removal, the copy holds only
// the callbacks not removed, and the removed ones leave the list once the raises are over.
TEST(EventDuringARaise, ClearNestedRaiseAndCopyKeepTheRule) {
  std::vector<std::string> called;
  Event<int> event;
  EventToken c = 0;
  std::unique_ptr<Event<int>> copy;
  event.Add([&](int depth) {
    called.push_back("a" + std::to_string(depth));
    if (depth == 0) event.Raise(1);  // the nested raise removes c
  });
  event.Add([&](int depth) {
    called.push_back("b" + std::to_string(depth));
    if (depth == 1) event.Remove(c);
    if (depth == 0) copy = std::make_unique<Event<int>>(event);
  });
  c = event.Add([&](int depth) { called.push_back("c" + std::to_string(depth)); });
  event.Raise(0);
  EXPECT_EQ(called, (std::vector<std::string>{"a0", "a1", "b1", "b0"}));
  EXPECT_EQ(event.size(), 2u);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->size(), 2u);
  EXPECT_FALSE(copy->Remove(c));

  // A callback that clears its event: none of the rest is called, and a callback added after
  // the clear waits for the next raise.
  Event<> cleared;
  std::vector<std::string> ran;
  cleared.Add([&] {
    ran.push_back("clear");
    cleared.Clear();
    cleared.Add([&] { ran.push_back("after"); });
  });
  cleared.Add([&] { ran.push_back("never"); });
  cleared.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"clear"}));
  EXPECT_EQ(cleared.size(), 1u);
  cleared.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"clear", "after"}));
}

// The same rule for due calls, which run once: a cancelled call does not run, even when it was
// due in the same run; one added due at once runs at the next.
TEST(DueCalls, ACallCancelledDuringARunIsNotRunAndAnAddedOneWaitsForTheNextRun) {
  DueCalls calls;
  std::vector<std::string> called;
  DueCalls::Id c = 0;
  calls.At(1, [&] {
    called.push_back("a");
    EXPECT_TRUE(calls.Cancel(c));
    calls.At(0, [&] { called.push_back("d"); });
  });
  calls.At(1, [&] { called.push_back("b"); });
  c = calls.At(1, [&] { called.push_back("c"); });
  calls.RunDue(1);
  EXPECT_EQ(called, (std::vector<std::string>{"a", "b"}));
  calls.RunDue(1);
  EXPECT_EQ(called, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_TRUE(calls.empty());
}

TEST(DueCalls, RunInTheOrderOfTheirTimesAndCancelByTheirIds) {
  DueCalls calls;
  std::vector<int> ran;
  calls.At(2, [&] { ran.push_back(2); });
  DueCalls::Id gone = calls.At(1, [&] { ran.push_back(-1); });
  calls.At(1, [&] { ran.push_back(1); });
  calls.At(5, [&] { ran.push_back(5); });
  EXPECT_TRUE(calls.Cancel(gone));
  EXPECT_FALSE(calls.Cancel(gone));
  EXPECT_FALSE(calls.Cancel(0));
  calls.RunDue(2);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(calls.size(), 1u);
}

TEST(DueCalls, AListClearedOrDestroyedByItsOwnCallRunsNoneOfTheRest) {
  std::vector<int> ran;
  DueCalls cleared;
  cleared.At(0, [&] {
    ran.push_back(1);
    cleared.Clear();
  });
  cleared.At(0, [&] { ran.push_back(2); });
  cleared.RunDue(0);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_TRUE(cleared.empty());

  auto owned = std::make_unique<DueCalls>();
  owned->At(0, [&] {
    ran.push_back(3);
    owned.reset();
  });
  owned->At(0, [&] { ran.push_back(4); });
  owned->RunDue(0);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace mt
