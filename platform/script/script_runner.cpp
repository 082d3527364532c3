/*
 * Plays parsed steps against the engine, a stretch before each frame. The constructor prepares the
 * steps, which is when trace watches are set up; BeforeFrame then runs steps until one waits or
 * the run ends, with next_, waiting_ and state_ keeping the place between calls. Fail and Finish
 * only change the state, which the loop tests. Trace events come in through TraceWatch::Record,
 * and TraceSeen reads what it noted.
 */
#include "platform/script/script_runner.h"

#include "platform/log/log.h"

namespace mt {

ScriptRunner::ScriptRunner(Engine& engine, std::vector<ScriptStep> steps,
                           ScreenshotWriter screenshot)
    : engine_(engine), steps_(std::move(steps)), screenshot_(std::move(screenshot)) {
  for (const ScriptStep& step : steps_)
    if (step.action) step.action->Prepare(*this);
}

ScriptRunner::~ScriptRunner() {
  StopWatching();
}

void ScriptRunner::BeforeFrame() {
  while (state_ == State::Running) {
    if (next_ >= steps_.size()) {
      state_ = State::Finished;
      break;
    }
    const ScriptStep& step = steps_[next_];
    if (!step.action) {  // a step made by hand, not by a language
      Fail("the step has nothing to run");
      break;
    }
    if (!waiting_) {
      Trace::Emit("step", {{"line", step.line}, {"text", step.source}});
      stepStart_ = engine_.time();
      // A step that fails in Start and returns Done also advances next_, but Fail has already
      // taken its line from the old value, and the loop test ends the run.
      if (step.action->Start(*this) == StepProgress::Done) {
        ++next_;
        continue;
      }
      waiting_ = true;
      // A Start that ended the run and still said Waiting must not be checked.
      if (state_ != State::Running) break;
    }
    if (step.action->Check(*this) == StepProgress::Waiting) break;
    waiting_ = false;
    ++next_;
  }
  // No condition is asked once the run is over, whatever the game goes on to do.
  if (state_ != State::Running) StopWatching();
}

bool ScriptRunner::Holds(const ScriptCondition& condition) {
  return condition.Holds(*this);
}

void ScriptRunner::Fail(const std::string& why) {
  static const ScriptStep kNoStep;  // a condition asked through Holds() between steps
  const ScriptStep& step = next_ < steps_.size() ? steps_[next_] : kNoStep;
  failure_ = ShowControls("line " + std::to_string(step.line) + " (" + step.source + "): " + why);
  state_ = State::Failed;
  Trace::Emit("script-failed", {{"line", step.line}, {"text", step.source}, {"why", why}});
  Log::Error("Script failed at " + failure_);
}

void ScriptRunner::Finish() {
  state_ = State::Finished;
}

bool ScriptRunner::WriteScreenshot(const std::string& path, std::string* error) {
  if (!screenshot_) {
    *error = "this build has no frame renderer";
    return false;
  }
  return screenshot_(path, error);
}

void ScriptRunner::WatchTrace(std::string_view kind, std::string_view substring) {
  auto guard = Trace::Guard();
  auto watched = trace_.kinds.find(kind);
  if (watched == trace_.kinds.end()) watched = trace_.kinds.emplace(kind, TraceWatch::Kind{}).first;
  // A pair watched twice is kept once; counting it again would leave `unseen` above zero for good.
  for (const auto& known : watched->second.substrings)
    if (known.text == substring) return;
  watched->second.substrings.push_back({std::string(substring), false});
  ++watched->second.unseen;
  if (!trace_.attached) {
    Trace::AddSink(&trace_);
    trace_.attached = true;
  }
}

bool ScriptRunner::TraceSeen(std::string_view kind, std::string_view substring) const {
  auto guard = Trace::Guard();
  auto watched = trace_.kinds.find(kind);
  if (watched == trace_.kinds.end()) return false;
  for (const auto& known : watched->second.substrings)
    if (known.text == substring) return known.seen;
  return false;
}

size_t ScriptRunner::traceEventsRead() const {
  auto guard = Trace::Guard();
  return trace_.read;
}

void ScriptRunner::StopWatching() {
  if (!trace_.attached) return;
  Trace::RemoveSink(&trace_);
  trace_.attached = false;
}

void ScriptRunner::TraceWatch::Record(const nlohmann::ordered_json& event) {
  auto field = event.find("kind");
  std::string_view kind;
  if (field != event.end() && field->is_string()) kind = field->get_ref<const std::string&>();
  auto watched = kinds.find(kind);
  // Once every substring of a kind has been seen, its events are no longer turned into text: with
  // two watched, one event holding both takes `unseen` from 2 to 0.
  if (watched == kinds.end() || watched->second.unseen == 0) return;
  ++read;
  // The search covers the whole event as compact JSON, field names included. Without the replace
  // handler, dump would throw on invalid UTF-8.
  std::string line = event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  for (auto& substring : watched->second.substrings)
    if (!substring.seen && line.find(substring.text) != std::string::npos) {
      substring.seen = true;
      --watched->second.unseen;
    }
}

}  // namespace mt
