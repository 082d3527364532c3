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
//     if (!found) throw TaskFailure("nothing to blink");   // ends the task as failed
//   }
//
// A task runs at once up to its first wait. Every wait lasts at least until the next frame.
// Its handle tells how it stands (TaskStatus):
//   Running   started and not yet over
//   Finished  its body returned
//   Stopped   ended from outside before its end: its handle was stopped, its component stopped
//             its tasks, its object was deactivated or destroyed, its engine shut down, or it
//             could not start (inactive object)
//   Failed    it threw a TaskFailure (an expected failure), or another exception escaped it
//             (also logged as an error)
// Ending destroys the coroutine frame (its locals), never resumes it. A waiter that needs to
// know how another task ended reads its handle's status() once `co_await handle` is over.
#pragma once

#include <any>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
// A wait on a clock also says which clock and how long, so that the scheduler keeps it in a
// queue ordered by when it is due and does not check it before then.
struct Wait {
  enum class Clock { None, Game, Real };
  WaitCondition ready;
  Clock clock = Clock::None;
  double seconds = 0;
};

Wait WaitGameSeconds(double seconds);
Wait WaitRealSeconds(double seconds);
Wait NextFrame();
Wait WaitUntil(std::function<bool()> condition);

// How a task stands; every state but Running is final.
enum class TaskStatus { Running, Finished, Stopped, Failed };
std::string_view TaskStatusName(TaskStatus status);  // "running", "finished", ...

// `throw TaskFailure("why")` from a task ends it with the status Failed and this reason: an
// expected failure (no fill, a refused consent) that a waiter handles, so it is not logged as an
// error the way any other escaping exception is. (A throw, not an awaitable: GCC 12 frees a
// string temporary of a co_await wrongly when the coroutine is destroyed while suspended there.)
class TaskFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The caller's view of a started task. Copies share the same task.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

  // Ends the task as Stopped (at its next wait, when it is the task that is running now).
  void Stop();
  bool Running() const;
  bool Done() const { return !Running(); }
  // A handle that names no task reads Stopped: nothing ran to its end.
  TaskStatus status() const;
  // Why the task stopped or failed ("its object was deactivated", an exception's message...);
  // empty while it runs and once it finished.
  const std::string& reason() const;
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
// Tasks waiting on a clock sit in a queue of that clock ordered by when they are due and are
// visited only from then on; the others (a condition, a frame, another task) are checked each
// frame.
class TaskScheduler {
 public:
  explicit TaskScheduler(const FrameTime& time) : time_(time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  TaskHandle Start(Component& owner, Task task);
  void ResumeDue();
  // Ends the owner's tasks as Stopped, giving `reason` as why.
  void StopOwnedBy(const Component& owner, const std::string& reason = "stopped by its component");
  // The same for every owner that `owned` answers true for, in one pass over the tasks.
  void StopOwnedByAny(const std::function<bool(const Component&)>& owned,
                      const std::string& reason);
  void StopAll();  // the engine shuts down
  size_t RunningCount() const;

 private:
  friend struct Task::promise_type;
  struct Timed {
    double due = 0;
    std::shared_ptr<TaskState> state;
  };
  using TaskList = std::vector<std::shared_ptr<TaskState>>;
  void Step(const std::shared_ptr<TaskState>& state);
  // Puts a suspended task where its wait is checked: a clock's queue or the polled list.
  void Enqueue(std::shared_ptr<TaskState> state);
  // Moves the tasks of a clock's queue that may be due by `now` into `due`.
  void TakeDue(std::vector<Timed>& queue, double now, TaskList& due);
  void Sweep();

  const FrameTime& time_;
  TaskList tasks_;                            // every task not yet swept, in the order they started
  TaskList polled_;                           // checked every frame, in the order they started
  std::vector<Timed> gameQueue_, realQueue_;  // heaps, soonest first
  TaskList started_;                          // started during the current pass
  TaskList due_;                              // scratch list of a pass
  uint64_t nextOrder_ = 0;
  size_t sweepAt_ = 64;
  bool resuming_ = false;
};

}  // namespace mt
