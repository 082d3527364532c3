#include "platform/script/script_runner.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace mt {

ScriptRunner::ScriptRunner(Engine& engine, std::vector<ScriptStep> steps,
                           ScreenshotWriter screenshot)
    : engine_(engine), steps_(std::move(steps)), screenshot_(std::move(screenshot)) {
  Trace::AddSink(&trace_);
}

ScriptRunner::~ScriptRunner() {
  Trace::RemoveSink(&trace_);
}

void ScriptRunner::TraceLines::Record(const nlohmann::ordered_json& event) {
  lines.emplace_back(event.value("kind", ""),
                     event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void ScriptRunner::BeforeFrame() {
  while (state_ == State::Running) {
    if (next_ >= steps_.size()) {
      state_ = State::Finished;
      return;
    }
    const ScriptStep& step = steps_[next_];
    if (!waiting_) {
      Trace::Emit("step", {{"line", step.line}, {"text", step.source}});
      const FrameTime& time = engine_.time();
      waitStart_ = {time.gameTime, time.realTime, time.frame};
      if (!Begin(step)) {
        waiting_ = true;
        if (state_ != State::Running) return;
      } else {
        ++next_;
        continue;
      }
    }
    if (StillWaiting(step)) return;
    waiting_ = false;
    ++next_;
  }
}

bool ScriptRunner::Begin(const ScriptStep& step) {
  using Kind = ScriptStep::Kind;
  switch (step.kind) {
    case Kind::Wait:
    case Kind::WaitReal:
    case Kind::Frames:
    case Kind::Until:
      return false;
    case Kind::Tap:
      engine_.pointer().QueuePress({step.x, step.y});
      engine_.pointer().QueueRelease({step.x, step.y});
      return false;  // lasts the press frame and the release frame
    case Kind::Click: {
      SceneObject* object = engine_.FindPath(step.text);
      if (!object) {
        Fail(step, "no object at '" + step.text + "'");
      } else if (!object->ActiveInHierarchy()) {
        Fail(step, "'" + step.text + "' is inactive");
      } else if (Button* button = object->Get<Button>(); !button) {
        Fail(step, "'" + step.text + "' has no button");
      } else {
        Trace::Emit("click", {{"path", step.text}});
        if (!button->Click()) Fail(step, "'" + step.text + "' does not take clicks now");
      }
      return true;
    }
    case Kind::Pref:
    case Kind::PrefFloat: {
      // The store refuses a key that is not valid UTF-8 (it could not read it back as written).
      bool stored = step.kind == Kind::Pref ? engine_.prefs().SetInt(step.text, step.intValue)
                                            : engine_.prefs().SetFloat(step.text, step.floatValue);
      if (!stored) Fail(step, "the preference key is not valid UTF-8 text; nothing stored");
      return true;
    }
    case Kind::Pause:
    case Kind::Resume:
      engine_.SetAppPaused(step.kind == Kind::Pause);
      Trace::Emit("app", {{"event", step.kind == Kind::Pause ? "pause" : "resume"}});
      return true;
    case Kind::FocusLost:
    case Kind::FocusGained:
      engine_.SetAppFocus(step.kind == Kind::FocusGained);
      Trace::Emit("app",
                  {{"event", step.kind == Kind::FocusGained ? "focus-gained" : "focus-lost"}});
      return true;
    case Kind::Offline:
    case Kind::Online:
      engine_.device().reachability =
          step.kind == Kind::Online ? Reachability::ViaLocalArea : Reachability::NotReachable;
      Trace::Emit("app", {{"event", step.kind == Kind::Online ? "online" : "offline"}});
      return true;
    case Kind::Clock:
      engine_.localClock().Set(step.when);
      Trace::Emit("clock", {{"local", engine_.localClock().Now().ToString()}});
      return true;
    case Kind::ClockMove:
      engine_.localClock().Move(step.moveSeconds);
      Trace::Emit("clock", {{"local", engine_.localClock().Now().ToString()}});
      return true;
    case Kind::TimeScale:
      engine_.SetTimeScale(step.number);
      return true;
    case Kind::Screenshot: {
      std::string error = "this build has no frame renderer";
      bool written = screenshot_ && screenshot_(step.text, &error);
      Trace::Emit("screenshot", {{"path", step.text}, {"written", written}});
      if (!written) Log::Warning("Screenshot '" + step.text + "' not written: " + error);
      return true;
    }
    case Kind::Expect:
      if (!Holds(step.condition)) Fail(step, "the condition does not hold");
      return true;
    case Kind::Quit:
      engine_.Quit();
      state_ = State::Finished;
      return true;
  }
  return true;
}

bool ScriptRunner::StillWaiting(const ScriptStep& step) {
  using Kind = ScriptStep::Kind;
  const FrameTime& time = engine_.time();
  switch (step.kind) {
    case Kind::Wait:
      return time.gameTime - waitStart_.gameTime + 1e-9 < step.number;
    case Kind::WaitReal:
      return time.realTime - waitStart_.realTime + 1e-9 < step.number;
    case Kind::Frames:
      return time.frame - waitStart_.frame < int64_t(step.number);
    case Kind::Tap:
      return time.frame - waitStart_.frame < 2;
    case Kind::Until:
      if (Holds(step.condition)) return false;
      if (time.realTime - waitStart_.realTime > step.number) {
        Fail(step, "the condition did not hold within " + std::to_string(step.number) + " s");
        return true;
      }
      return true;
    default:
      return false;
  }
}

bool ScriptRunner::Holds(const ScriptCondition& condition) {
  using Kind = ScriptCondition::Kind;
  bool holds = false;
  switch (condition.kind) {
    case Kind::Scene:
      holds = engine_.activeScene() == condition.subject;
      break;
    case Kind::Pref: {
      double expected = ParseNumber(condition.value).value_or(NAN);
      PreferenceStore& prefs = engine_.prefs();
      // A float key compares as a float; every other key (absent included) as an integer.
      holds = prefs.IsFloat(condition.subject)
                  ? prefs.GetFloat(condition.subject) == float(expected)
                  : double(prefs.GetInt(condition.subject)) == expected;
      break;
    }
    case Kind::Active: {
      SceneObject* object = engine_.FindPath(condition.subject);
      holds = object && object->ActiveInHierarchy();
      break;
    }
    case Kind::Text: {
      SceneObject* object = engine_.FindPath(condition.subject);
      Text* text = object ? object->Get<Text>() : nullptr;
      holds = text && text->text == condition.value;
      break;
    }
    case Kind::Trace: {
      auto guard = Trace::Guard();
      for (const auto& [kind, line] : trace_.lines)
        if (kind == condition.subject && line.find(condition.value) != std::string::npos) {
          holds = true;
          break;
        }
      break;
    }
  }
  return holds != condition.negated;
}

void ScriptRunner::Fail(const ScriptStep& step, const std::string& why) {
  failure_ = "line " + std::to_string(step.line) + " (" + step.source + "): " + why;
  state_ = State::Failed;
  Trace::Emit("script-failed", {{"line", step.line}, {"text", step.source}, {"why", why}});
  Log::Error("Script failed at " + failure_);
}

}  // namespace mt
