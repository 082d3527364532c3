// Calls that fall due at a time of a clock, run from a frame phase: how a stand-in for an outside
// service (the consent service, the notification scheduler) answers after its latency on the main
// thread, following the engine's clocks, so that headless runs stay repeatable.
//
//   DueCalls answers;
//   answers.At(engine.time().realTime + 0.2, [done] { done(std::nullopt); });
//   engine.AddPhaseHook(FramePhase::Network, [&] { answers.RunDue(engine.time().realTime); });
//
// Calls run in the order of their times, calls of one time in the order they were added. A call
// added while others run waits for the next RunDue, even when it is already due.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace mt {

class DueCalls {
 public:
  void At(double time, std::function<void()> call) {
    calls_.push_back({time, sequence_++, std::move(call)});
  }
  // Runs every call due at `now`.
  void RunDue(double now) {
    std::vector<Call> due;
    std::erase_if(calls_, [&](Call& call) {
      if (call.time > now) return false;
      due.push_back(std::move(call));
      return true;
    });
    std::stable_sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
      return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
    });
    for (Call& call : due) call.run();
  }
  // Drops every waiting call without running it.
  void Clear() { calls_.clear(); }
  size_t size() const { return calls_.size(); }

 private:
  struct Call {
    double time;
    uint64_t sequence;
    std::function<void()> run;
  };
  std::vector<Call> calls_;
  uint64_t sequence_ = 0;
};

}  // namespace mt
