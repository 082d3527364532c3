/*
 * The vector and the closed flag are touched only under the mutex, while calls run and are
 * destroyed outside it, so a call may itself post without deadlocking.
 */
#include "platform/engine/main_queue.h"

#include <exception>
#include <string>

#include "platform/log/log.h"

namespace mt {

void MainThreadQueue::Post(std::function<void()> call) {
  if (!call) return;
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return;  // `call` and whatever it holds go here, outside the lock
  }
  calls_.push_back(std::move(call));
}

size_t MainThreadQueue::Drain() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(calls_);
  }
  for (auto& call : due) {
    try {
      call();
    } catch (const std::exception& e) {
      Log::Error(std::string("A call posted to the main thread threw: ") + e.what());
    } catch (...) {
      Log::Error("A call posted to the main thread threw an unknown exception");
    }
  }
  // Calls that threw are counted too.
  return due.size();
}

void MainThreadQueue::Close() {
  // Declared before the lock and so destroyed after its release: a captured object's destructor
  // may post.
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(calls_);
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

}  // namespace mt
