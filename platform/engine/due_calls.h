// Calls that fall due at a time of a clock, run from a frame phase: how a stand-in for an outside
// service (the consent service, an ad network, the notification scheduler) answers after its
// latency on the main thread, following the engine's clocks, so that headless runs stay
// repeatable.
//
//   DueCalls answers;
//   DueCalls::Id id = answers.At(engine.time().realTime + 0.2, [done] { done(std::nullopt); });
//   engine.AddPhaseHook(FramePhase::Network, [&] { answers.RunDue(engine.time().realTime); });
//   answers.Cancel(id);  // it will not run
//
// Calls run in the order of their times, calls of one time in the order they were added. The
// list keeps the rule of Event<> (event.h): a call cancelled (or cleared) while others run is not
// run if its turn has not come, even when it was already due; a call added while others run
// waits for the next RunDue, even when it is already due; and a list destroyed by one of its own
// calls runs none of the rest.
//
// DueList<Item> is the same list of any item, for an owner that takes what is due and handles
// it itself, and lists what is waiting (the notification sandbox's pending notifications).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mt {

template <class Item>
class DueList {
 public:
  using Id = uint64_t;  // never 0
  struct Entry {
    double time = 0;
    Id id = 0;
    Item item;
  };

  DueList() = default;
  ~DueList() {
    for (Run* run = running_.get(); run; run = run->outer.get()) run->gone = true;
    Clear();
  }
  DueList(const DueList&) = delete;
  DueList& operator=(const DueList&) = delete;

  Id At(double time, Item item) {
    entries_.push_back({time, ++lastId_, std::move(item)});
    return lastId_;
  }
  // Takes the entry out without handling it; false when the id names none waiting (handled,
  // cancelled, or 0).
  bool Cancel(Id id) {
    return CancelIf([id](const Entry& entry) { return entry.id == id; }) > 0;
  }
  // Takes out every waiting entry that `test` holds for; how many.
  template <class Test>
  size_t CancelIf(Test test) {
    size_t count = std::erase_if(entries_, test);
    for (Run* run = running_.get(); run; run = run->outer.get())
      count += std::erase_if(run->waiting, test);
    return count;
  }
  // Drops every waiting entry without handling it.
  void Clear() {
    std::vector<Entry> gone = std::move(entries_);  // an item's end may reach the list again
    entries_.clear();
    for (Run* run = running_.get(); run; run = run->outer.get()) {
      std::vector<Entry> waiting = std::move(run->waiting);
      run->waiting.clear();
    }
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The entries not yet due at the last HandleDue, in the order they were added.
  const std::vector<Entry>& entries() const { return entries_; }

  // Hands every entry due at `now` to `handle`, in order, by the rule above.
  template <class Handle>
  void HandleDue(double now, Handle handle) {
    auto run = std::make_shared<Run>();
    std::erase_if(entries_, [&](Entry& entry) {
      if (entry.time > now) return false;
      run->waiting.push_back(std::move(entry));
      return true;
    });
    if (run->waiting.empty()) return;
    std::stable_sort(run->waiting.begin(), run->waiting.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
    run->outer = std::exchange(running_, run);
    while (!run->gone && !run->waiting.empty()) {
      Entry entry = std::move(run->waiting.front());
      run->waiting.erase(run->waiting.begin());
      handle(entry);
    }
    if (!run->gone) running_ = std::move(run->outer);  // else the list went with a call
  }

  // Runs every call due at `now`, for a list of calls.
  void RunDue(double now) requires std::invocable<Item&> {
    HandleDue(now, [](Entry& entry) { entry.item(); });
  }

 private:
  // The due entries of a HandleDue in progress that have not had their turn.
  struct Run {
    std::vector<Entry> waiting;
    std::shared_ptr<Run> outer;  // a HandleDue that this one runs inside
    bool gone = false;
  };

  std::vector<Entry> entries_;
  std::shared_ptr<Run> running_;
  Id lastId_ = 0;
};

using DueCalls = DueList<std::function<void()>>;

}  // namespace mt
