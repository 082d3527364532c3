#include "platform/script/core_steps.h"

#include <cmath>
#include <limits>

#include "platform/log/log.h"
#include "platform/script/script_runner.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

using Kind = ScriptStep::Kind;

ScriptError NonNegative(const std::string& text, double& out) {
  auto number = ParseNumber(text);
  if (!number || *number < 0) return "'" + text + "' is not a number of 0 or more";
  out = *number;
  return std::nullopt;
}

// wait, wait-real, frames: the step holds the script until its clock has moved on by `amount`
// from the step's start.
class WaitFor : public ScriptAction {
 public:
  enum class Clock { Game, Real, Frames };
  WaitFor(Clock clock, double amount) : clock_(clock), amount_(amount) {}
  StepProgress Start(ScriptRunner&) const override { return StepProgress::Waiting; }
  StepProgress Check(ScriptRunner& run) const override {
    const FrameTime& now = run.engine().time();
    const FrameTime& start = run.stepStart();
    bool waiting = false;
    switch (clock_) {
      case Clock::Game:
        waiting = now.gameTime - start.gameTime + 1e-9 < amount_;
        break;
      case Clock::Real:
        waiting = now.realTime - start.realTime + 1e-9 < amount_;
        break;
      case Clock::Frames:
        waiting = now.frame - start.frame < int64_t(amount_);
        break;
    }
    return waiting ? StepProgress::Waiting : StepProgress::Done;
  }

 private:
  Clock clock_;
  double amount_;
};

// The pointer goes down in the next frame and up in the one after; the step lasts both.
class Tap : public ScriptAction {
 public:
  explicit Tap(ScreenPoint at) : at_(at) {}
  StepProgress Start(ScriptRunner& run) const override {
    run.engine().pointer().QueuePress(at_);
    run.engine().pointer().QueueRelease(at_);
    return StepProgress::Waiting;
  }
  StepProgress Check(ScriptRunner& run) const override {
    return run.engine().time().frame - run.stepStart().frame < 2 ? StepProgress::Waiting
                                                                 : StepProgress::Done;
  }

 private:
  ScreenPoint at_;
};

class Until : public ScriptAction {
 public:
  Until(ScriptCondition condition, double timeout)
      : condition_(std::move(condition)), timeout_(timeout) {}
  void Prepare(ScriptRunner& run) const override { condition_.Prepare(run); }
  StepProgress Start(ScriptRunner&) const override { return StepProgress::Waiting; }
  StepProgress Check(ScriptRunner& run) const override {
    if (condition_.Holds(run)) return StepProgress::Done;
    if (run.engine().time().realTime - run.stepStart().realTime > timeout_)
      run.Fail("the condition did not hold within " + std::to_string(timeout_) + " s");
    return StepProgress::Waiting;
  }

 private:
  ScriptCondition condition_;
  double timeout_;
};

class Expect : public ScriptAction {
 public:
  explicit Expect(ScriptCondition condition) : condition_(std::move(condition)) {}
  void Prepare(ScriptRunner& run) const override { condition_.Prepare(run); }
  StepProgress Start(ScriptRunner& run) const override {
    if (!condition_.Holds(run)) run.Fail("the condition does not hold");
    return StepProgress::Done;
  }

 private:
  ScriptCondition condition_;
};

// A step that acts at once.
template <class Act>
std::shared_ptr<const ScriptAction> AtOnce(Act act) {
  return MakeAction(std::move(act));
}

// The store refuses a key that is not valid UTF-8 (it could not read it back as written).
void Stored(ScriptRunner& run, bool stored) {
  if (!stored) run.Fail("the preference key is not valid UTF-8 text; nothing stored");
}

void Click(ScriptRunner& run, const std::string& path) {
  SceneObject* object = run.engine().FindPath(path);
  if (!object) {
    run.Fail("no object at '" + path + "'");
  } else if (!object->ActiveInHierarchy()) {
    run.Fail("'" + path + "' is inactive");
  } else if (Button* button = object->Get<Button>(); !button) {
    run.Fail("'" + path + "' has no button");
  } else {
    Trace::Emit("click", {{"path", path}});
    if (!button->Click()) run.Fail("'" + path + "' does not take clicks now");
  }
}

void Screenshot(ScriptRunner& run, const std::string& path) {
  std::string error;
  bool written = run.WriteScreenshot(path, &error);
  Trace::Emit("screenshot", {{"path", path}, {"written", written}});
  if (!written)
    Log::Warning(ShowControls("Screenshot '" + path +
                              "' not written: " + (error.empty() ? "no reason given" : error)));
}

void TraceClock(Engine& engine) {
  Trace::Emit("clock", {{"local", engine.localClock().Now().ToString()}});
}

// The steps without arguments: what each does to the engine, and its trace event.
struct BareStep {
  const char* name;
  Kind kind;
  void (*act)(ScriptRunner& run);
};

void AppEvent(const char* event) {
  Trace::Emit("app", {{"event", event}});
}

constexpr BareStep kBareSteps[] = {
    {"pause", Kind::Pause,
     [](ScriptRunner& run) {
       run.engine().SetAppPaused(true);
       AppEvent("pause");
     }},
    {"resume", Kind::Resume,
     [](ScriptRunner& run) {
       run.engine().SetAppPaused(false);
       AppEvent("resume");
     }},
    {"focus-lost", Kind::FocusLost,
     [](ScriptRunner& run) {
       run.engine().SetAppFocus(false);
       AppEvent("focus-lost");
     }},
    {"focus-gained", Kind::FocusGained,
     [](ScriptRunner& run) {
       run.engine().SetAppFocus(true);
       AppEvent("focus-gained");
     }},
    {"offline", Kind::Offline,
     [](ScriptRunner& run) {
       run.engine().device().reachability = Reachability::NotReachable;
       AppEvent("offline");
     }},
    {"online", Kind::Online,
     [](ScriptRunner& run) {
       run.engine().device().reachability = Reachability::ViaLocalArea;
       AppEvent("online");
     }},
    {"quit", Kind::Quit,
     [](ScriptRunner& run) {
       run.engine().Quit();
       run.Finish();
     }},
};

void AddSteps(ScriptLanguage& language) {
  for (const BareStep& bare : kBareSteps)
    language.AddStep(bare.name, [&bare](const ScriptWords& w, ScriptStep& step) -> ScriptError {
      if (auto error = w.NeedArguments(0)) return error;
      step.kind = bare.kind;
      step.action = AtOnce(bare.act);
      return std::nullopt;
    });

  struct Waiting {
    const char* name;
    Kind kind;
    WaitFor::Clock clock;
  };
  for (Waiting wait : {Waiting{"wait", Kind::Wait, WaitFor::Clock::Game},
                       Waiting{"wait-real", Kind::WaitReal, WaitFor::Clock::Real}})
    language.AddStep(wait.name, [wait](const ScriptWords& w, ScriptStep& step) -> ScriptError {
      if (auto error = w.NeedArguments(1)) return error;
      if (auto error = NonNegative(w[1], step.number)) return error;
      step.kind = wait.kind;
      step.action = std::make_shared<WaitFor>(wait.clock, step.number);
      return std::nullopt;
    });

  language.AddStep("frames", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(1)) return error;
    auto frames = ParseInt32(w[1]);
    if (!frames || *frames < 0) return "'" + w[1] + "' is not a whole number of 0 or more";
    step.kind = Kind::Frames;
    step.number = *frames;
    step.action = std::make_shared<WaitFor>(WaitFor::Clock::Frames, step.number);
    return std::nullopt;
  });

  language.AddStep("timescale", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(1)) return error;
    if (auto error = NonNegative(w[1], step.number)) return error;
    step.kind = Kind::TimeScale;
    step.action =
        AtOnce([scale = step.number](ScriptRunner& run) { run.engine().SetTimeScale(scale); });
    return std::nullopt;
  });

  language.AddStep("tap", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(2)) return error;
    double x = 0, y = 0;
    if (auto error = NonNegative(w[1], x)) return error;
    if (auto error = NonNegative(w[2], y)) return error;
    step.kind = Kind::Tap;
    step.x = float(x);
    step.y = float(y);
    step.action = std::make_shared<Tap>(ScreenPoint{step.x, step.y});
    return std::nullopt;
  });

  language.AddStep("click", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(1)) return error;
    step.kind = Kind::Click;
    step.text = w[1];
    step.action = AtOnce([path = step.text](ScriptRunner& run) { Click(run, path); });
    return std::nullopt;
  });

  language.AddStep("screenshot", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(1)) return error;
    step.kind = Kind::Screenshot;
    step.text = w[1];
    step.action = AtOnce([path = step.text](ScriptRunner& run) { Screenshot(run, path); });
    return std::nullopt;
  });

  language.AddStep("pref", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(2)) return error;
    auto value = ParseInt32(w[2]);
    if (!value) return "'" + w[2] + "' is not a 32-bit integer";
    step.kind = Kind::Pref;
    step.text = w[1];
    step.intValue = *value;
    step.action = AtOnce([key = step.text, value = *value](ScriptRunner& run) {
      Stored(run, run.engine().prefs().SetInt(key, value));
    });
    return std::nullopt;
  });

  language.AddStep("pref-float", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(2)) return error;
    auto value = ParseNumber(w[2]);
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
      return "'" + w[2] + "' is not a number";
    step.kind = Kind::PrefFloat;
    step.text = w[1];
    step.floatValue = float(*value);
    step.action = AtOnce([key = step.text, value = step.floatValue](ScriptRunner& run) {
      Stored(run, run.engine().prefs().SetFloat(key, value));
    });
    return std::nullopt;
  });

  language.AddStep("clock", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(1)) return error;
    if (w[1][0] == '+' || w[1][0] == '-') {
      auto move = ParseClockMove(w[1]);
      if (!move) return "'" + w[1] + "' is not a clock move such as +3h, -30m, +45s or +2d";
      step.kind = Kind::ClockMove;
      step.moveSeconds = *move;
      step.action = AtOnce([seconds = *move](ScriptRunner& run) {
        run.engine().localClock().Move(seconds);
        TraceClock(run.engine());
      });
    } else {
      auto when = LocalDateTime::Parse(w[1]);
      if (!when) return "'" + w[1] + "' is not a date and time such as 2027-01-01T09:00";
      step.kind = Kind::Clock;
      step.when = *when;
      step.action = AtOnce([when = *when](ScriptRunner& run) {
        run.engine().localClock().Set(when);
        TraceClock(run.engine());
      });
    }
    return std::nullopt;
  });

  language.AddStep("expect", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.language().ParseCondition(w.Slice(1, w.size()), step.condition))
      return error;
    step.kind = Kind::Expect;
    step.action = std::make_shared<Expect>(step.condition);
    return std::nullopt;
  });

  language.AddStep("until", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    auto timeout = w.arguments() >= 2 ? ParseNumber(w[w.size() - 1]) : std::nullopt;
    if (!timeout || *timeout < 0) return "'until' needs a condition, then a timeout in seconds";
    if (auto error = w.language().ParseCondition(w.Slice(1, w.size() - 1), step.condition))
      return error;
    step.kind = Kind::Until;
    step.number = *timeout;
    step.action = std::make_shared<Until>(step.condition, *timeout);
    return std::nullopt;
  });
}

// Condition parse functions: the count of values, then the check.
using ConditionKind = ScriptCondition::Kind;

ScriptError Values(const ScriptWords& w, ScriptCondition& condition, ConditionKind kind,
                   size_t count) {
  if (auto error = w.NeedValues(count)) return error;
  condition.kind = kind;
  condition.subject = w[1];
  if (count == 2) condition.value = w[2];
  return std::nullopt;
}

class TraceCheck : public ScriptCheck {
 public:
  TraceCheck(std::string kind, std::string substring)
      : kind_(std::move(kind)), substring_(std::move(substring)) {}
  void Prepare(ScriptRunner& run) const override { run.WatchTrace(kind_, substring_); }
  bool Holds(ScriptRunner& run) const override { return run.TraceSeen(kind_, substring_); }

 private:
  std::string kind_;
  std::string substring_;
};

void AddConditions(ScriptLanguage& language) {
  language.AddCondition("scene", [](const ScriptWords& w, ScriptCondition& c) -> ScriptError {
    if (auto error = Values(w, c, ConditionKind::Scene, 1)) return error;
    c.check = MakeCheck(
        [name = c.subject](ScriptRunner& run) { return run.engine().activeScene() == name; });
    return std::nullopt;
  });

  language.AddCondition("pref", [](const ScriptWords& w, ScriptCondition& c) -> ScriptError {
    if (auto error = w.NeedValues(2)) return error;
    auto expected = ParseNumber(w[2]);
    if (!expected) return "pref value must be a number";
    Values(w, c, ConditionKind::Pref, 2);
    c.check = MakeCheck([key = c.subject, expected = *expected](ScriptRunner& run) {
      // A float key compares as a float; every other key (absent included) as an integer.
      PreferenceStore& prefs = run.engine().prefs();
      return prefs.IsFloat(key) ? prefs.GetFloat(key) == float(expected)
                                : double(prefs.GetInt(key)) == expected;
    });
    return std::nullopt;
  });

  language.AddCondition("active", [](const ScriptWords& w, ScriptCondition& c) -> ScriptError {
    if (auto error = Values(w, c, ConditionKind::Active, 1)) return error;
    c.check = MakeCheck([path = c.subject](ScriptRunner& run) {
      SceneObject* object = run.engine().FindPath(path);
      return object && object->ActiveInHierarchy();
    });
    return std::nullopt;
  });

  language.AddCondition("text", [](const ScriptWords& w, ScriptCondition& c) -> ScriptError {
    if (auto error = Values(w, c, ConditionKind::Text, 2)) return error;
    c.check = MakeCheck([path = c.subject, expected = c.value](ScriptRunner& run) {
      SceneObject* object = run.engine().FindPath(path);
      Text* text = object ? object->Get<Text>() : nullptr;
      return text && text->text == expected;
    });
    return std::nullopt;
  });

  language.AddCondition("trace", [](const ScriptWords& w, ScriptCondition& c) -> ScriptError {
    if (auto error = Values(w, c, ConditionKind::Trace, 2)) return error;
    c.check = std::make_shared<TraceCheck>(c.subject, c.value);
    return std::nullopt;
  });
}

}  // namespace

void AddCoreScriptSteps(ScriptLanguage& language) {
  AddSteps(language);
  AddConditions(language);
}

}  // namespace mt
