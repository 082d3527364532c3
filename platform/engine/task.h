// Tasks: C++20 coroutines started on a component and resumed by the engine once per frame.
//
//   Task Blink::Run() {
//     co_await WaitGameSeconds(0.5);       // game time: follows the time scale
//     co_await WaitRealSeconds(0.5);       // real time: does not
//     co_await NextFrame();
//     co_await WaitUntil([this] { return ready_; });   // checked once per frame
//     TaskHandle load = StartTask(Load());
//     co_await load;                        // until that task ends; load.Yielded() has its values
//     co_yield 3;                           // hand a value to a waiter, then wait one frame
//   }
//
// A task runs at once up to its first wait. Every wait lasts at least until the next frame.
// A task ends when it returns, when its handle is stopped, or when its component's object is
// deactivated or destroyed; ending destroys the coroutine frame (its locals), never resumes it.
// An exception that escapes a task ends it and is logged as an error.
#pragma once

#include <any>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/time.h"

namespace mt {

class Component;
struct TaskState;

// When a wait began; a wait condition compares it with the current frame's time.
struct WaitStart {
  double gameTime = 0;
  double realTime = 0;
  int64_t frame = 0;
};
using WaitCondition = std::function<bool(const FrameTime& now, const WaitStart& start)>;

// Something a task can co_await: a condition checked once per frame from the next frame on.
struct Wait {
  WaitCondition ready;
};

Wait WaitGameSeconds(double seconds);
Wait WaitRealSeconds(double seconds);
Wait NextFrame();
Wait WaitUntil(std::function<bool()> condition);

// The caller's view of a started task. Copies share the same task.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

  void Stop();
  bool Running() const;
  bool Done() const { return !Running(); }
  // Every value the task yielded so far, in order.
  const std::vector<std::any>& Yielded() const;
  // The last yielded value as a V, or nullptr when there is none or it is of another type.
  template <class V>
  const V* LastYielded() const {
    const auto& values = Yielded();
    return values.empty() ? nullptr : std::any_cast<V>(&values.back());
  }

 private:
  std::shared_ptr<TaskState> state_;
};

class Task {
 public:
  struct promise_type;
  using Coroutine = std::coroutine_handle<promise_type>;

  struct promise_type {
    TaskState* state = nullptr;
    std::exception_ptr error;

    Task get_return_object() { return Task(Coroutine::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    template <class V>
    std::suspend_always yield_value(V&& value) {
      Yield(std::any(std::forward<V>(value)));
      return {};
    }
    void Yield(std::any value);

    // The things a task may wait for.
    struct Awaiter {
      promise_type* promise;
      Wait wait;
      TaskHandle child;  // set when waiting for a task started by co_await
      bool await_ready() const noexcept { return false; }
      void await_suspend(Coroutine) { promise->Suspend(std::move(wait)); }
      std::vector<std::any> await_resume() const;
    };
    Awaiter await_transform(Wait wait) { return {this, std::move(wait), {}}; }
    Awaiter await_transform(TaskHandle handle);
    // Starts the task on the same component, then waits for it; co_await gives its yielded values.
    Awaiter await_transform(Task task);

    void Suspend(Wait wait);
  };

  Task(Task&& other) noexcept : coroutine_(std::exchange(other.coroutine_, {})) {}
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

 private:
  friend class TaskScheduler;
  explicit Task(Coroutine coroutine) : coroutine_(coroutine) {}
  Coroutine coroutine_;
};

// Owns every running task; the engine resumes them once per frame in the order they started.
class TaskScheduler {
 public:
  explicit TaskScheduler(const FrameTime& time) : time_(time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  TaskHandle Start(Component& owner, Task task);
  void ResumeDue();
  void StopOwnedBy(const Component& owner);
  void StopAll();
  size_t RunningCount() const;

 private:
  friend struct Task::promise_type;
  void Step(const std::shared_ptr<TaskState>& state);
  const FrameTime& time_;
  std::vector<std::shared_ptr<TaskState>> tasks_;
  std::vector<std::shared_ptr<TaskState>> started_;  // started during the current pass
  bool resuming_ = false;
};

}  // namespace mt
