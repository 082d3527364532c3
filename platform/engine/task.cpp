/*
 * Runs coroutines in slices, one suspension at a time, and keeps track of how each ended. Start
 * resumes a new task at once up to its first wait; Suspend records that wait in the shared
 * TaskState, and Enqueue then files the task in a clock's heap or in the polled list. ResumeDue
 * collects the candidates, checks their waits and steps those that are ready. Handles and the
 * scheduler's lists share the TaskState, which owns the coroutine frame, so a handle can still
 * read the outcome after the frame is gone. Stopping marks a task done, and the lists drop it
 * later.
 */
#include "platform/engine/task.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/engine/scene_object.h"
#include "platform/log/log.h"

namespace mt {

struct TaskState {
  Task::Coroutine coroutine;
  std::weak_ptr<Component> owner;
  TaskScheduler* scheduler = nullptr;
  Wait wait;
  WaitStart waitStart;
  std::vector<std::any> yielded;
  TaskStatus status = TaskStatus::Running;
  std::string reason;
  bool running = false;  // being resumed right now
  // Asked to stop while it runs: it ends at its next suspension.
  std::optional<std::string> stopRequested;
  bool done = false;
  uint64_t order = 0;  // when it started, among the scheduler's tasks

  // The first ending counts; the coroutine frame goes at once.
  void Finish(TaskStatus how, std::string why = {}) {
    if (!done) {
      done = true;
      status = how;
      reason = std::move(why);
    }
    // The member is emptied before destroy() runs, so a destructor of a local that gets back here
    // finds no handle and the frame is not destroyed twice.
    if (coroutine) std::exchange(coroutine, {}).destroy();
  }
  // Ends it as Stopped now, or at its next suspension when it is the one running.
  void Stop(std::string why) {
    if (done) return;
    // A coroutine frame may be destroyed only while suspended, so a task that stops itself,
    // directly or through a call it makes, only leaves a request for Step to act on.
    if (!running) return Finish(TaskStatus::Stopped, std::move(why));
    if (!stopRequested) stopRequested = std::move(why);
  }
  ~TaskState() { Finish(TaskStatus::Stopped, "its task list went away"); }
};

namespace {
// Forgives rounding in the subtraction of clock times, so a wait that misses its length by a hair
// does not last one frame more.
constexpr double kTimeEpsilon = 1e-9;
// A clock's queue hands over a task this much before its due time, so that rounding in the
// due time never delays it: the wait's own condition then decides, as for any polled task.
constexpr double kDueSlack = 1e-6;

bool SoonerLast(const auto& a, const auto& b) {
  return a.due > b.due;  // std::push_heap keeps the largest first; this puts the soonest first
}
const std::vector<std::any> kNoValues;
const std::string kNoReason;
}  // namespace

std::string_view TaskStatusName(TaskStatus status) {
  switch (status) {
    case TaskStatus::Running:
      return "running";
    case TaskStatus::Finished:
      return "finished";
    case TaskStatus::Stopped:
      return "stopped";
    case TaskStatus::Failed:
      return "failed";
  }
  return "running";
}

Wait WaitGameSeconds(double seconds) {
  return {[seconds](const FrameTime& now, const WaitStart& start) {
            return now.gameTime - start.gameTime + kTimeEpsilon >= seconds;
          },
          Wait::Clock::Game, seconds};
}

Wait WaitRealSeconds(double seconds) {
  return {[seconds](const FrameTime& now, const WaitStart& start) {
            return now.realTime - start.realTime + kTimeEpsilon >= seconds;
          },
          Wait::Clock::Real, seconds};
}

Wait NextFrame() {
  // Always true, because ResumeDue itself refuses to resume a task in the frame its wait began.
  return {[](const FrameTime&, const WaitStart&) { return true; }};
}

Wait WaitUntil(std::function<bool()> condition) {
  return {[condition = std::move(condition)](const FrameTime&, const WaitStart&) {
    return condition();
  }};
}

void TaskHandle::Stop() {
  if (state_) state_->Stop("stopped by its handle");
}

bool TaskHandle::Running() const {
  return state_ && !state_->done;
}

TaskStatus TaskHandle::status() const {
  return state_ ? state_->status : TaskStatus::Stopped;
}

const std::string& TaskHandle::reason() const {
  return state_ ? state_->reason : kNoReason;
}

const std::vector<std::any>& TaskHandle::Yielded() const {
  return state_ ? state_->yielded : kNoValues;
}

Task& Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    if (coroutine_) coroutine_.destroy();
    coroutine_ = std::exchange(other.coroutine_, {});
  }
  return *this;
}

// Start takes the coroutine out of the Task, so only one that was never started is destroyed here.
Task::~Task() {
  if (coroutine_) coroutine_.destroy();
}

void Task::promise_type::Yield(std::any value) {
  state->yielded.push_back(std::move(value));
  Suspend(NextFrame());
}

void Task::promise_type::Suspend(Wait wait) {
  // The wait counts from the current frame's time, not from the moment of the call. Filing the
  // task is left to whoever called Step, once resume() has returned.
  const FrameTime& now = state->scheduler->time_;
  state->wait = std::move(wait);
  state->waitStart = {now.gameTime, now.realTime, now.frame};
}

Task::promise_type::Awaiter Task::promise_type::await_transform(TaskHandle handle) {
  // The lambda's copy of the handle keeps the awaited state alive. The awaiter's child stays
  // empty, so this co_await gives no values; they are read from the handle.
  return {this, WaitUntil([handle] { return handle.Done(); }), {}};
}

Task::promise_type::Awaiter Task::promise_type::await_transform(Task task) {
  auto owner = state->owner.lock();
  // With the component gone the child is never started; the parent suspends, and the next pass
  // ends it because its owner has expired.
  if (!owner) return {this, NextFrame(), {}};
  // The child runs to its first wait inside this call, before the parent suspends. Even if it ends
  // there, the parent goes on in the next frame at the earliest.
  TaskHandle child = state->scheduler->Start(*owner, std::move(task));
  return {this, WaitUntil([child] { return child.Done(); }), child};
}

std::vector<std::any> Task::promise_type::Awaiter::await_resume() const {
  return child.Yielded();
}

TaskScheduler::~TaskScheduler() {
  StopAll();
}

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
  auto state = std::make_shared<TaskState>();
  state->scheduler = this;
  state->owner = owner.weakSelf();
  state->coroutine = std::exchange(task.coroutine_, {});
  if (!state->coroutine) {
    state->Finish(TaskStatus::Stopped, "there was no task to start");
    return TaskHandle(state);
  }
  // Must be set before the first resume, since Yield, Suspend and co_await on a task all reach the
  // scheduler through it.
  state->coroutine.promise().state = state.get();
  if (!owner.object().ActiveInHierarchy()) {
    Log::Warning("A task cannot start on '" + owner.object().name() +
                 "' because the object is inactive");
    state->Finish(TaskStatus::Stopped, "its object is inactive");
    return TaskHandle(state);
  }
  state->order = nextOrder_++;
  if (resuming_) {
    // Listed before it runs, so that StopOwnedByAny, StopAll and RunningCount see it during its
    // first step. ResumeDue files it once the pass is over.
    started_.push_back(state);
    Step(state);
  } else {
    tasks_.push_back(state);
    Step(state);
    if (!state->done) Enqueue(state);
  }
  return TaskHandle(state);
}

// Needs a suspended coroutine that has not ended. An exception from the body does not leave
// resume(): the promise stores it, and it is sorted out here.
void TaskScheduler::Step(const std::shared_ptr<TaskState>& state) {
  state->running = true;
  state->coroutine.resume();
  state->running = false;
  // Ending comes before a stop request: a task that asks to be stopped and then returns without
  // another wait is Finished, not Stopped.
  if (state->coroutine.done()) {
    if (auto error = state->coroutine.promise().error) {
      std::string what = "an unknown exception";
      try {
        std::rethrow_exception(error);
      } catch (const TaskFailure& failure) {
        state->Finish(TaskStatus::Failed, failure.what());
        return;
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      Log::Error("A task ended with an exception: " + what);
      state->Finish(TaskStatus::Failed, what);
    } else {
      state->Finish(TaskStatus::Finished);
    }
  } else if (state->stopRequested) {
    state->Finish(TaskStatus::Stopped, std::move(*state->stopRequested));
  }
}

void TaskScheduler::Enqueue(std::shared_ptr<TaskState> state) {
  const Wait& wait = state->wait;
  // A NaN due time would break the heap's ordering, so waits without a finite length are polled
  // instead.
  if (wait.clock == Wait::Clock::None || !std::isfinite(wait.seconds)) {
    polled_.push_back(std::move(state));
    return;
  }
  const bool game = wait.clock == Wait::Clock::Game;
  const double start = game ? state->waitStart.gameTime : state->waitStart.realTime;
  std::vector<Timed>& queue = game ? gameQueue_ : realQueue_;
  queue.push_back({start + wait.seconds, std::move(state)});
  std::push_heap(queue.begin(), queue.end(), SoonerLast<Timed, Timed>);
}

void TaskScheduler::TakeDue(std::vector<Timed>& queue, double now, TaskList& due) {
  // A task due at 2.5 is taken from 2.499999 on. If its condition still says no, ResumeDue moves
  // it to the polled list, where it is checked each frame.
  while (!queue.empty() && queue.front().due <= now + kDueSlack) {
    std::pop_heap(queue.begin(), queue.end(), SoonerLast<Timed, Timed>);
    // Tasks stopped while queued are dropped here, as Stop does not search the heaps.
    if (!queue.back().state->done) due.push_back(std::move(queue.back().state));
    queue.pop_back();
  }
}

void TaskScheduler::ResumeDue() {
  // The tasks to visit this frame: the polled ones and those whose clock reached their due
  // time, in the order they started.
  due_.clear();
  TakeDue(gameQueue_, time_.gameTime, due_);
  TakeDue(realQueue_, time_.realTime, due_);
  auto byOrder = [](const auto& a, const auto& b) { return a->order < b->order; };
  // The heaps give tasks by due time, so start order has to be restored before the merge: timed
  // tasks 2 and 7 with polled tasks 1 and 5 are visited as 1, 2, 5, 7.
  std::sort(due_.begin(), due_.end(), byOrder);
  const size_t timedCount = due_.size();
  due_.insert(due_.end(), std::make_move_iterator(polled_.begin()),
              std::make_move_iterator(polled_.end()));
  polled_.clear();
  std::inplace_merge(due_.begin(), due_.begin() + std::ptrdiff_t(timedCount), due_.end(), byOrder);

  resuming_ = true;
  for (auto& state : due_) {
    // A task visited earlier in this pass may have stopped this one.
    if (state->done) continue;
    // Checked before the wait's condition, which may use the component and must not be called once
    // it is gone.
    if (state->owner.expired()) {
      state->Finish(TaskStatus::Stopped, "its component was destroyed");
      continue;
    }
    // A wait begun in frame 10 is looked at from frame 11 on, even one of zero seconds. A wait
    // without a condition counts as ready.
    const bool ready = time_.frame > state->waitStart.frame &&
                       (!state->wait.ready || state->wait.ready(time_, state->waitStart));
    if (!ready) {
      polled_.push_back(std::move(state));  // still in order: the list is walked in order
      continue;
    }
    Step(state);
    if (!state->done) Enqueue(std::move(state));
  }
  resuming_ = false;
  due_.clear();
  for (auto& state : started_) {
    if (state->done) continue;
    tasks_.push_back(state);
    Enqueue(std::move(state));  // started last, so they go last in the polled list
  }
  started_.clear();
  if (tasks_.size() >= sweepAt_) Sweep();
}

// Drops ended tasks from the lists that keep them; often enough that no list grows past twice
// the tasks still running, rarely enough that a frame does not walk them all.
void TaskScheduler::Sweep() {
  std::erase_if(tasks_, [](const auto& state) { return state->done; });
  for (auto* queue : {&gameQueue_, &realQueue_}) {
    std::erase_if(*queue, [](const Timed& timed) { return timed.state->done; });
    // Erasing from the middle breaks the heap order that TakeDue relies on, so it is rebuilt.
    std::make_heap(queue->begin(), queue->end(), SoonerLast<Timed, Timed>);
  }
  // With 100 tasks left, the next sweep comes when the list reaches 264; the 64 keeps short lists
  // from being swept all the time.
  sweepAt_ = 2 * tasks_.size() + 64;
}

void TaskScheduler::StopOwnedBy(const Component& owner, const std::string& reason) {
  StopOwnedByAny([&owner](const Component& current) { return &current == &owner; }, reason);
}

void TaskScheduler::StopOwnedByAny(const std::function<bool(const Component&)>& owned,
                                   const std::string& reason) {
  auto stop = [&](std::vector<std::shared_ptr<TaskState>>& tasks) {
    for (auto& state : tasks) {
      if (state->done) continue;
      // The lock keeps the component alive while the predicate looks at it. Tasks whose component
      // is already gone are ended too, whatever the predicate.
      auto current = state->owner.lock();
      if (!current)
        state->Stop("its component was destroyed");
      else if (owned(*current))
        state->Stop(reason);
    }
  };
  stop(tasks_);
  stop(started_);
}

void TaskScheduler::StopAll() {
  for (auto& state : tasks_) state->Stop("the engine shut down");
  for (auto& state : started_) state->Stop("the engine shut down");
  // During a pass ResumeDue is still walking these lists, so they are left in place; it skips the
  // tasks now done, and the running one ends at its next suspension.
  if (!resuming_) {
    tasks_.clear();
    started_.clear();
    polled_.clear();
    gameQueue_.clear();
    realQueue_.clear();
  }
}

size_t TaskScheduler::RunningCount() const {
  size_t count = 0;
  // Ended tasks stay listed until a sweep, so the size alone would count too many. A task is in
  // one of the two lists, not both.
  for (const auto& state : tasks_) count += !state->done;
  for (const auto& state : started_) count += !state->done;
  return count;
}

}  // namespace mt
