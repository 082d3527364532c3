// The main-thread queue: the one way for another thread (the freeze watchdog's stand-in, a
// sandbox SDK answering from a thread of its own) to reach the game.
//
//   engine.Post(handle<Adapter>(), [result](Adapter& adapter) { adapter.OnLoaded(result); });
//
// Any thread may post; the engine drains the queue on the main thread in one fixed phase of every
// frame (after network polling, before the scene-start steps), running the calls in the order
// they were posted. A drain runs the calls posted before it began: a call posted by a call, or
// by a thread while the drain runs, waits for the next frame. The calls are kept in a vector
// behind a mutex and swapped out at the drain, so a poster never waits for a call to run.
// Once the engine shuts down the queue is closed: what is pending and whatever is posted later
// is dropped. A thread that may outlive its engine keeps the queue (Engine::mainQueue()), never
// the engine.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace mt {

class MainThreadQueue {
 public:
  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread. Dropped at once once the queue is closed.
  void Post(std::function<void()> call);
  // Main thread: runs the calls posted so far, in order. A call that throws is logged as an
  // error and the rest still run. Returns how many ran.
  size_t Drain();
  // Main thread: drops what is pending; later posts are dropped too.
  void Close();
  size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> calls_;
  bool closed_ = false;
};

}  // namespace mt
