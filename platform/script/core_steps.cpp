/*
 * Gives a script language its built-in steps and conditions by registering a parse function for
 * each word. A parse function checks the words of one line, returns an error text or nothing, and
 * fills the step with plain values and the action that will use them. When the script runs, an
 * action's Start either finishes the step or leaves it Waiting, and Check then decides when it is
 * over. Conditions have the same shape: expect and until parse one into the step and ask its check
 * whether it holds. Trouble met while running is reported through the runner's Fail, apart from an
 * unwritten screenshot, which is logged as a warning.
 */
#include "platform/script/core_steps.h"

#include <cmath>
#include <limits>

#include "platform/log/log.h"
#include "platform/script/script_runner.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

// The core actions and checks hold nothing: they run on the values their parse function put on
// the step (or condition), so each serves every line of its kind and a parsed line costs no
// allocation beyond its words.

using Kind = ScriptStep::Kind;

// Returns no value on success, as the parse functions do, so a caller can pass the error straight
// on. `out` is written only when the text is accepted; zero is accepted.
ScriptError NonNegative(const std::string& text, double& out) {
  auto number = ParseNumber(text);
  if (!number || *number < 0) return "'" + text + "' is not a number of 0 or more";
  out = *number;
  return std::nullopt;
}

// A step that acts at once: `act` runs on the engine with the step's values.
template <void (*act)(ScriptRunner& run, const ScriptStep& step)>
class AtOnce : public ScriptAction {
 public:
  // Done is returned even when `act` has called Fail: the failure travels through the runner, not
  // through the progress value. Since the step never waits, Check is not overridden.
  StepProgress Start(ScriptRunner& run, const ScriptStep& step) const override {
    act(run, step);
    return StepProgress::Done;
  }
};

// The function is a template argument, so each one gets its own action type without a stored
// pointer. Every call makes a new object; the sharing comes from AddSteps, which calls this once
// per word and keeps the pointer in the word's parse function.
template <void (*act)(ScriptRunner& run, const ScriptStep& step)>
std::shared_ptr<const ScriptAction> Shared() {
  return std::make_shared<AtOnce<act>>();
}

// wait, wait-real, frames: the step holds the script until its clock has moved on by `number`
// from the step's start.
class WaitFor : public ScriptAction {
 public:
  enum class Clock { Game, Real, Frames };
  explicit WaitFor(Clock clock) : clock_(clock) {}
  // Waiting is returned even for a length of 0, so `wait 0` is ended by the first Check rather
  // than here.
  StepProgress Start(ScriptRunner&, const ScriptStep&) const override {
    return StepProgress::Waiting;
  }
  StepProgress Check(ScriptRunner& run, const ScriptStep& step) const override {
    const FrameTime& now = run.engine().time();
    const FrameTime& start = run.stepStart();
    bool waiting = false;
    switch (clock_) {
      case Clock::Game:
        // The small slack absorbs rounding in summed frame times. Ten frames of 0.1 s add up to
        // 0.9999999999999999 in doubles; without the slack, `wait 1` would then hold the script
        // for one frame more.
        waiting = now.gameTime - start.gameTime + 1e-9 < step.number;
        break;
      case Clock::Real:
        waiting = now.realTime - start.realTime + 1e-9 < step.number;
        break;
      case Clock::Frames:
        // The number came from a 32-bit integer, so the cast loses nothing. With `frames 3`
        // started in frame 100, the step waits in frames 100, 101 and 102 and is done in 103.
        waiting = now.frame - start.frame < int64_t(step.number);
        break;
    }
    return waiting ? StepProgress::Waiting : StepProgress::Done;
  }

 private:
  Clock clock_;
};

// The pointer goes down in the next frame and up in the one after; the step lasts both.
class Tap : public ScriptAction {
 public:
  // Both events are queued at once, press before release, and nothing more is sent later; Check
  // merely gives the pointer the frames it needs to play them.
  StepProgress Start(ScriptRunner& run, const ScriptStep& step) const override {
    run.engine().pointer().QueuePress({step.x, step.y});
    run.engine().pointer().QueueRelease({step.x, step.y});
    return StepProgress::Waiting;
  }
  StepProgress Check(ScriptRunner& run, const ScriptStep&) const override {
    // A tap started in frame 50 waits in 50 and 51 and is done in 52, so the next line does not
    // run while the press or release is still to come.
    return run.engine().time().frame - run.stepStart().frame < 2 ? StepProgress::Waiting
                                                                 : StepProgress::Done;
  }
};

// Two fingers go down at their start points in the next frame, move in a straight line to
// their end points over `frames` frames, and lift in the frame after: a pinch when they part
// or close, a two-finger drag when they move alike. The action holds its line's points.
class Pinch : public ScriptAction {
 public:
  static constexpr int kFirstFinger = 0;  // the fingers' ids, as a touch screen's first two
  // The points belong to one script line, so each pinch line makes its own action instead of
  // sharing one.
  Pinch(ScreenPoint a, ScreenPoint b, ScreenPoint toA, ScreenPoint toB, int frames)
      : a_(a), b_(b), toA_(toA), toB_(toB), frames_(frames) {}
  StepProgress Start(ScriptRunner& run, const ScriptStep&) const override {
    run.engine().pointer().QueueTouchDown(kFirstFinger, a_);
    run.engine().pointer().QueueTouchDown(kFirstFinger + 1, b_);
    return StepProgress::Waiting;
  }
  StepProgress Check(ScriptRunner& run, const ScriptStep&) const override {
    // Everything after the touch-down follows from this count. Started in frame 100 with 10
    // frames, the step queues moves in 101 to 110, lifts the fingers in 111 and is done in 112.
    // Each Check queues events for the frame it runs in, so this relies on one Check per frame: a
    // second one would queue them twice, and skipping the lifting frame would leave the fingers
    // down.
    int64_t elapsed = run.engine().time().frame - run.stepStart().frame;
    Pointer& pointer = run.engine().pointer();
    auto along = [](ScreenPoint from, ScreenPoint to, float t) {
      return ScreenPoint{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    };
    if (elapsed >= 1 && elapsed <= frames_) {
      // Runs from 1/frames_ up to exactly 1, so the last move brings both fingers to their end
      // points. The parse function refuses fewer than 1 frame, which keeps the divisor above zero.
      float t = float(elapsed) / float(frames_);
      pointer.QueueTouchMove(kFirstFinger, along(a_, toA_, t));
      pointer.QueueTouchMove(kFirstFinger + 1, along(b_, toB_, t));
    } else if (elapsed == frames_ + 1) {
      // The fingers lift in the reverse of the order they went down, at the points the last move
      // took them to.
      pointer.QueueTouchUp(kFirstFinger + 1, toB_);
      pointer.QueueTouchUp(kFirstFinger, toA_);
    }
    return elapsed < frames_ + 2 ? StepProgress::Waiting : StepProgress::Done;
  }

 private:
  ScreenPoint a_, b_, toA_, toB_;
  int frames_;
};

// The mouse moves to a point in the next frame and turns the wheel there by some notches.
class TurnWheel : public ScriptAction {
 public:
  TurnWheel(ScreenPoint at, float notches) : at_(at), notches_(notches) {}
  StepProgress Start(ScriptRunner& run, const ScriptStep&) const override {
    // The move is queued ahead of the wheel so that the notches are turned at the new point, not
    // where the mouse was before.
    run.engine().pointer().QueueMove(at_);
    run.engine().pointer().QueueWheel(notches_);
    return StepProgress::Waiting;
  }
  StepProgress Check(ScriptRunner& run, const ScriptStep&) const override {
    return run.engine().time().frame - run.stepStart().frame < 1 ? StepProgress::Waiting
                                                                 : StepProgress::Done;
  }

 private:
  ScreenPoint at_;
  float notches_;
};

class Until : public ScriptAction {
 public:
  // Passes the call on to the condition's own check. A trace condition needs this: it starts its
  // watch in Prepare and can only answer for a pair being watched.
  void Prepare(ScriptRunner& run, const ScriptStep& step) const override {
    step.condition.Prepare(run);
  }
  StepProgress Start(ScriptRunner&, const ScriptStep&) const override {
    return StepProgress::Waiting;
  }
  StepProgress Check(ScriptRunner& run, const ScriptStep& step) const override {
    // The condition is asked before the time limit is looked at, so one that comes true in the
    // very frame the limit passes still counts as met.
    if (step.condition.Holds(run)) return StepProgress::Done;
    // The limit is in real seconds, unlike `wait`, which counts game time. The comparison is
    // strict: with a limit of 5, a condition that holds at exactly 5 s is still in time.
    if (run.engine().time().realTime - run.stepStart().realTime > step.number)
      run.Fail("the condition did not hold within " + std::to_string(step.number) + " s");
    return StepProgress::Waiting;
  }
};

class Expect : public ScriptAction {
 public:
  void Prepare(ScriptRunner& run, const ScriptStep& step) const override {
    step.condition.Prepare(run);
  }
  // Looks at the condition once, at the moment the step starts; a condition that needs time to
  // come true belongs in `until`.
  StepProgress Start(ScriptRunner& run, const ScriptStep& step) const override {
    if (!step.condition.Holds(run)) run.Fail("the condition does not hold");
    return StepProgress::Done;
  }
};

void AppEvent(const char* event) {
  Trace::Emit("app", {{"event", event}});
}

// Reads the clock back after the change, so the trace shows the resulting local time rather than
// the words of the script, also for a relative move.
void TraceClock(Engine& engine) {
  Trace::Emit("clock", {{"local", engine.localClock().Now().ToString()}});
}

// Works on the button directly, found by its object path, without going through the pointer as
// `tap` does. The tests run from the object to its activity to its button, so the failure text
// names the first thing that stands in the way.
void Click(ScriptRunner& run, const ScriptStep& step) {
  const std::string& path = step.text;
  SceneObject* object = run.engine().FindPath(path);
  if (!object) {
    run.Fail("no object at '" + path + "'");
  } else if (!object->ActiveInHierarchy()) {
    run.Fail("'" + path + "' is inactive");
  } else if (Button* button = object->Get<Button>(); !button) {
    run.Fail("'" + path + "' has no button");
  } else {
    // Emitted before the click is carried out, so it comes ahead of whatever the click itself
    // traces. It also appears when the button then refuses the click.
    Trace::Emit("click", {{"path", path}});
    if (!button->Click()) run.Fail("'" + path + "' does not take clicks now");
  }
}

// A picture that cannot be written does not fail the run: the trace event carries the outcome in
// `written`, and the reason goes to the log.
void Screenshot(ScriptRunner& run, const ScriptStep& step) {
  std::string error;
  bool written = run.WriteScreenshot(step.text, &error);
  Trace::Emit("screenshot", {{"path", step.text}, {"written", written}});
  if (!written)
    Log::Warning(ShowControls("Screenshot '" + step.text +
                              "' not written: " + (error.empty() ? "no reason given" : error)));
}

// The store refuses a key that is not valid UTF-8 (it could not read it back as written).
void Stored(ScriptRunner& run, bool stored) {
  if (!stored) run.Fail("the preference key is not valid UTF-8 text; nothing stored");
}

void SetPref(ScriptRunner& run, const ScriptStep& step) {
  Stored(run, run.engine().prefs().SetInt(step.text, step.intValue));
}

void SetPrefFloat(ScriptRunner& run, const ScriptStep& step) {
  Stored(run, run.engine().prefs().SetFloat(step.text, step.floatValue));
}

void SetClock(ScriptRunner& run, const ScriptStep& step) {
  run.engine().localClock().Set(step.when);
  TraceClock(run.engine());
}

void MoveClock(ScriptRunner& run, const ScriptStep& step) {
  // The move is signed and relative to the clock's present reading, whereas SetClock replaces that
  // reading.
  run.engine().localClock().Move(step.moveSeconds);
  TraceClock(run.engine());
}

void SetTimeScale(ScriptRunner& run, const ScriptStep& step) {
  run.engine().SetTimeScale(step.number);
}

// The steps without arguments: what each does to the engine, and its trace event.
struct BareStep {
  const char* name;
  Kind kind;
  std::shared_ptr<const ScriptAction> action;
};

// The flag is a template argument because AtOnce takes a plain function and has no place for
// further data. Pause<true> and Pause<false> are thus two functions, one for each script word;
// Focus and Network work the same way.
template <bool paused>
void Pause(ScriptRunner& run, const ScriptStep&) {
  run.engine().SetAppPaused(paused);
  AppEvent(paused ? "pause" : "resume");
}

template <bool focused>
void Focus(ScriptRunner& run, const ScriptStep&) {
  run.engine().SetAppFocus(focused);
  AppEvent(focused ? "focus-gained" : "focus-lost");
}

template <bool online>
void Network(ScriptRunner& run, const ScriptStep&) {
  run.engine().device().reachability =
      online ? Reachability::ViaLocalArea : Reachability::NotReachable;
  AppEvent(online ? "online" : "offline");
}

void Quit(ScriptRunner& run, const ScriptStep&) {
  run.engine().Quit();
  run.Finish();
}

// In every parse function below, w[0] is the step's own word and the arguments start at w[1]. The
// action is set last, after all tests have passed, so a refused line does not receive one. The
// number of arguments is tested first, since the words are then read by index.
void AddSteps(ScriptLanguage& language) {
  const BareStep bareSteps[] = {
      {"pause", Kind::Pause, Shared<Pause<true>>()},
      {"resume", Kind::Resume, Shared<Pause<false>>()},
      {"focus-lost", Kind::FocusLost, Shared<Focus<false>>()},
      {"focus-gained", Kind::FocusGained, Shared<Focus<true>>()},
      {"offline", Kind::Offline, Shared<Network<false>>()},
      {"online", Kind::Online, Shared<Network<true>>()},
      {"quit", Kind::Quit, Shared<Quit>()},
  };
  // Kind and action are captured by value: the table is gone when this function returns, while the
  // parse functions live on in the language. The copied pointer keeps the shared action alive.
  for (const BareStep& bare : bareSteps)
    language.AddStep(bare.name,
                     [kind = bare.kind, action = bare.action](const ScriptWords& w,
                                                              ScriptStep& step) -> ScriptError {
                       if (auto error = w.NeedArguments(0)) return error;
                       step.kind = kind;
                       step.action = action;
                       return std::nullopt;
                     });

  struct Waiting {
    const char* name;
    Kind kind;
    WaitFor::Clock clock;
  };
  // These two take fractions of a second; `frames` is registered separately because it accepts
  // whole numbers only.
  for (Waiting wait : {Waiting{"wait", Kind::Wait, WaitFor::Clock::Game},
                       Waiting{"wait-real", Kind::WaitReal, WaitFor::Clock::Real}})
    language.AddStep(wait.name,
                     [kind = wait.kind, action = std::make_shared<WaitFor>(wait.clock)](
                         const ScriptWords& w, ScriptStep& step) -> ScriptError {
                       if (auto error = w.NeedArguments(1)) return error;
                       if (auto error = NonNegative(w[1], step.number)) return error;
                       step.kind = kind;
                       step.action = action;
                       return std::nullopt;
                     });

  language.AddStep("frames",
                   [action = std::make_shared<WaitFor>(WaitFor::Clock::Frames)](
                       const ScriptWords& w, ScriptStep& step) -> ScriptError {
                     if (auto error = w.NeedArguments(1)) return error;
                     auto frames = ParseInt32(w[1]);
                     if (!frames || *frames < 0)
                       return "'" + w[1] + "' is not a whole number of 0 or more";
                     step.kind = Kind::Frames;
                     step.number = *frames;
                     step.action = action;
                     return std::nullopt;
                   });

  language.AddStep(
      "timescale",
      [action = Shared<SetTimeScale>()](const ScriptWords& w, ScriptStep& step) -> ScriptError {
        if (auto error = w.NeedArguments(1)) return error;
        if (auto error = NonNegative(w[1], step.number)) return error;
        step.kind = Kind::TimeScale;
        step.action = action;
        return std::nullopt;
      });

  language.AddStep(
      "tap",
      [action = std::make_shared<Tap>()](const ScriptWords& w, ScriptStep& step) -> ScriptError {
        if (auto error = w.NeedArguments(2)) return error;
        double x = 0, y = 0;
        if (auto error = NonNegative(w[1], x)) return error;
        if (auto error = NonNegative(w[2], y)) return error;
        step.kind = Kind::Tap;
        step.x = float(x);
        step.y = float(y);
        step.action = action;
        return std::nullopt;
      });

  // The points come in the order first finger's start, second finger's start, first finger's end,
  // second finger's end. `pinch 100 200 300 200 50 200 350 200 20` moves the first finger from
  // (100, 200) to (50, 200) and the second from (300, 200) to (350, 200) in 20 frames; after 10 of
  // them they are at (75, 200) and (325, 200).
  language.AddStep("pinch", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (w.arguments() != 8 && w.arguments() != 9)
      return std::string(
          "'pinch' takes 8 arguments (two fingers' start and end points) and an "
          "optional number of frames");
    double values[8];
    for (size_t i = 0; i < 8; ++i)
      if (auto error = NonNegative(w[i + 1], values[i])) return error;
    // Used when the ninth argument is left out.
    int32_t frames = 10;
    if (w.arguments() == 9) {
      auto given = ParseInt32(w[9]);
      // At least one frame is required because Pinch divides by this number.
      if (!given || *given < 1) return "'" + w[9] + "' is not a whole number of 1 or more";
      frames = *given;
    }
    // `i` is the index of a point's x, with its y right after it, so the four points start at 0,
    // 2, 4 and 6.
    auto point = [&values](int i) { return ScreenPoint{float(values[i]), float(values[i + 1])}; };
    step.action = std::make_shared<Pinch>(point(0), point(2), point(4), point(6), frames);
    return std::nullopt;
  });

  language.AddStep("wheel", [](const ScriptWords& w, ScriptStep& step) -> ScriptError {
    if (auto error = w.NeedArguments(3)) return error;
    double x = 0, y = 0;
    if (auto error = NonNegative(w[1], x)) return error;
    if (auto error = NonNegative(w[2], y)) return error;
    auto notches = ParseNumber(w[3]);
    // The sign is kept, so the wheel can be turned either way, by up to 1000 notches.
    if (!notches || std::fabs(*notches) > 1000) return "'" + w[3] + "' is not a number of notches";
    step.action = std::make_shared<TurnWheel>(ScreenPoint{float(x), float(y)}, float(*notches));
    return std::nullopt;
  });

  struct WithPath {
    const char* name;
    Kind kind;
    std::shared_ptr<const ScriptAction> action;
  };
  // Both words take a single text and hand it to their action in `step.text`: an object path for
  // `click`, a file path for `screenshot`.
  for (const WithPath& path : {WithPath{"click", Kind::Click, Shared<Click>()},
                               WithPath{"screenshot", Kind::Screenshot, Shared<Screenshot>()}})
    language.AddStep(path.name,
                     [kind = path.kind, action = path.action](const ScriptWords& w,
                                                              ScriptStep& step) -> ScriptError {
                       if (auto error = w.NeedArguments(1)) return error;
                       step.kind = kind;
                       step.text = w[1];
                       step.action = action;
                       return std::nullopt;
                     });

  language.AddStep(
      "pref", [action = Shared<SetPref>()](const ScriptWords& w, ScriptStep& step) -> ScriptError {
        if (auto error = w.NeedArguments(2)) return error;
        auto value = ParseInt32(w[2]);
        if (!value) return "'" + w[2] + "' is not a 32-bit integer";
        step.kind = Kind::Pref;
        step.text = w[1];
        step.intValue = *value;
        step.action = action;
        return std::nullopt;
      });

  language.AddStep(
      "pref-float",
      [action = Shared<SetPrefFloat>()](const ScriptWords& w, ScriptStep& step) -> ScriptError {
        if (auto error = w.NeedArguments(2)) return error;
        auto value = ParseNumber(w[2]);
        // Keeps the conversion to float below within the type's range. 1e39 is a valid double but
        // is refused here, since the largest float is about 3.4e38.
        if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
          return "'" + w[2] + "' is not a number";
        step.kind = Kind::PrefFloat;
        step.text = w[1];
        step.floatValue = float(*value);
        step.action = action;
        return std::nullopt;
      });

  language.AddStep("clock",
                   [set = Shared<SetClock>(), move = Shared<MoveClock>()](
                       const ScriptWords& w, ScriptStep& step) -> ScriptError {
                     if (auto error = w.NeedArguments(1)) return error;
                     // The first character chooses between the two actions: a sign means a
                     // relative move, anything else is read as a date and time. An empty word has
                     // a null character here and so goes to the date branch, where it is parsed
                     // like any other.
                     if (w[1][0] == '+' || w[1][0] == '-') {
                       auto seconds = ParseClockMove(w[1]);
                       if (!seconds)
                         return "'" + w[1] + "' is not a clock move such as +3h, -30m, +45s or +2d";
                       step.kind = Kind::ClockMove;
                       step.moveSeconds = *seconds;
                       step.action = move;
                     } else {
                       auto when = LocalDateTime::Parse(w[1]);
                       if (!when)
                         return "'" + w[1] + "' is not a date and time such as 2027-01-01T09:00";
                       step.kind = Kind::Clock;
                       step.when = *when;
                       step.action = set;
                     }
                     return std::nullopt;
                   });

  language.AddStep(
      "expect",
      [action = std::make_shared<Expect>()](const ScriptWords& w, ScriptStep& step) -> ScriptError {
        // The slice drops the word `expect`, so the condition's name becomes word 0 of what the
        // condition parser sees, just as a step's name is word 0 of its line. Its error is passed
        // on unchanged.
        if (auto error = w.language().ParseCondition(w.Slice(1, w.size()), step.condition))
          return error;
        step.kind = Kind::Expect;
        step.action = action;
        return std::nullopt;
      });

  language.AddStep(
      "until",
      [action = std::make_shared<Until>()](const ScriptWords& w, ScriptStep& step) -> ScriptError {
        // The timeout is the last word, whatever the length of the condition. In `until scene Game
        // 5`, w[3] gives 5 seconds and the slice from 1 up to, but not including, 3 leaves `scene
        // Game`. Fewer than two arguments cannot hold both a condition and a timeout, so they give
        // the same error as a bad number.
        auto timeout = w.arguments() >= 2 ? ParseNumber(w[w.size() - 1]) : std::nullopt;
        if (!timeout || *timeout < 0) return "'until' needs a condition, then a timeout in seconds";
        if (auto error = w.language().ParseCondition(w.Slice(1, w.size() - 1), step.condition))
          return error;
        step.kind = Kind::Until;
        step.number = *timeout;
        step.action = action;
        return std::nullopt;
      });
}

// A core check: `holds` reads the engine with the condition's values.
template <bool (*holds)(ScriptRunner& run, const ScriptCondition& condition)>
class CoreCheck : public ScriptCheck {
 public:
  // Prepare is not overridden: these checks read the engine's present state each time they are
  // asked and need nothing collected beforehand.
  bool Holds(ScriptRunner& run, const ScriptCondition& condition) const override {
    return holds(run, condition);
  }
};

bool SceneIs(ScriptRunner& run, const ScriptCondition& condition) {
  return run.engine().activeScene() == condition.subject;
}

bool PrefIs(ScriptRunner& run, const ScriptCondition& condition) {
  // The value was checked when the line was parsed. A float key compares as a float; every
  // other key (absent included) as an integer.
  double expected = ParseNumber(condition.value).value_or(NAN);
  PreferenceStore& prefs = run.engine().prefs();
  // A float key is compared after narrowing the expected value, because 0.1 as a double differs
  // from 0.1 stored as a float. An integer is widened instead, so an expected 2.5 matches no
  // integer rather than being cut to 2. Should the value not parse, NAN makes both comparisons
  // false.
  return prefs.IsFloat(condition.subject) ? prefs.GetFloat(condition.subject) == float(expected)
                                          : double(prefs.GetInt(condition.subject)) == expected;
}

// A missing object makes the condition false and is not a failure, unlike in Click. `until active`
// can therefore wait for an object that does not exist yet.
bool IsActive(ScriptRunner& run, const ScriptCondition& condition) {
  SceneObject* object = run.engine().FindPath(condition.subject);
  return object && object->ActiveInHierarchy();
}

bool TextIs(ScriptRunner& run, const ScriptCondition& condition) {
  SceneObject* object = run.engine().FindPath(condition.subject);
  Text* text = object ? object->Get<Text>() : nullptr;
  // The whole text must match exactly. A missing object or one without a Text component counts as
  // not matching.
  return text && text->text == condition.value;
}

// trace KIND "SUBSTRING": the run watches the pair from its start.
class TraceCheck : public ScriptCheck {
 public:
  // Must run before Holds is asked, with the same kind and substring, as the answer comes from
  // what the runner has noted for that pair.
  void Prepare(ScriptRunner& run, const ScriptCondition& condition) const override {
    run.WatchTrace(condition.subject, condition.value);
  }
  bool Holds(ScriptRunner& run, const ScriptCondition& condition) const override {
    return run.TraceSeen(condition.subject, condition.value);
  }
};

void AddConditions(ScriptLanguage& language) {
  struct CoreCondition {
    const char* name;
    ScriptCondition::Kind kind;
    // How many words follow the condition's name: the subject, and for 2 also the value it is
    // compared with.
    size_t values;
    std::shared_ptr<const ScriptCheck> check;
  };
  using ConditionKind = ScriptCondition::Kind;
  const CoreCondition conditions[] = {
      {"scene", ConditionKind::Scene, 1, std::make_shared<CoreCheck<SceneIs>>()},
      {"pref", ConditionKind::Pref, 2, std::make_shared<CoreCheck<PrefIs>>()},
      {"active", ConditionKind::Active, 1, std::make_shared<CoreCheck<IsActive>>()},
      {"text", ConditionKind::Text, 2, std::make_shared<CoreCheck<TextIs>>()},
      {"trace", ConditionKind::Trace, 2, std::make_shared<TraceCheck>()},
  };
  for (const CoreCondition& core : conditions)
    language.AddCondition(core.name,
                          [core](const ScriptWords& w, ScriptCondition& condition) -> ScriptError {
                            if (auto error = w.NeedValues(core.values)) return error;
                            // Refused here so that a bad number is reported when the line is
                            // parsed and PrefIs can count on a readable one. w[2] may be read
                            // because NeedValues has already passed for two values.
                            if (core.kind == ConditionKind::Pref && !ParseNumber(w[2]))
                              return "pref value must be a number";
                            condition.kind = core.kind;
                            condition.subject = w[1];
                            // A condition with one value has no w[2] to read, and its `value` is
                            // left untouched.
                            if (core.values == 2) condition.value = w[2];
                            condition.check = core.check;
                            return std::nullopt;
                          });
}

}  // namespace

// Call this before parsing a script that uses these words. The order of the two calls is free: the
// steps look up conditions when a line is parsed, not when they are registered.
void AddCoreScriptSteps(ScriptLanguage& language) {
  AddSteps(language);
  AddConditions(language);
}

}  // namespace mt
