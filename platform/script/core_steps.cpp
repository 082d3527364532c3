/*
 * Turns the words of a script line into a step or a condition, and carries it out against the
 * running engine. AddCoreScriptSteps ties each word to a parser, which gives back either the
 * finished value or the text of what is wrong with the line. A step acts in Start; one that
 * returns Waiting there is finished by its Check, which measures time and frames from the runner's
 * stepStart(). Conditions only answer whether they hold now, and `until` and `expect` share them.
 * Problems met while running go to ScriptRunner::Fail, so the parsers reject what they can before
 * anything has happened.
 */
#include "platform/script/core_steps.h"

#include <cmath>
#include <limits>
#include <variant>

#include "platform/engine/widget_roles.h"
#include "platform/log/log.h"
#include "platform/script/script_runner.h"

namespace mt {

namespace {

// The string alternative is the error text, so a parser returns early with `*error` and otherwise
// returns the step itself.
template <class Value>
using Parsed = std::variant<Value, std::string>;

// An empty result means success, and `out` is written only then; on an error it keeps what it
// held.
ScriptError NonNegative(const std::string& text, double& out) {
  auto number = ParseNumber(text);
  if (!number || *number < 0) return "'" + text + "' is not a number of 0 or more";
  out = *number;
  return std::nullopt;
}

// The frames since the step started are fewer than `frames`: the step still waits.
StepProgress WaitingForFrames(ScriptRunner& run, int64_t frames) {
  // The start frame counts as zero: a step started in frame 10 that waits for 2 frames still waits
  // in 10 and 11 and is done in 12. With 0 frames the first check is enough.
  return run.engine().time().frame - run.stepStart().frame < frames ? StepProgress::Waiting
                                                                    : StepProgress::Done;
}

void AppEvent(const char* event) {
  Trace::Emit("app", {{"event", event}});
}

// Reads the clock back from the engine, so it has to be called after the clock was changed to show
// the new time.
void TraceClock(Engine& engine) {
  Trace::Emit("clock", {{"local", engine.localClock().Now().ToString()}});
}

// The store refuses a key that is not valid UTF-8 (it could not read it back as written).
StepProgress Stored(ScriptRunner& run, bool stored) {
  // The step is Done either way; a refused key is reported through Fail, not through the returned
  // progress.
  if (!stored) run.Fail("the preference key is not valid UTF-8 text; nothing stored");
  return StepProgress::Done;
}

// The steps.

template <WaitStep::Clock clock>
Parsed<WaitStep> ParseWait(const ScriptWords& w) {
  if (auto error = w.NeedArguments(1)) return *error;
  WaitStep step{clock};
  // One template serves three words. Frames must be whole, so they are read as a 32-bit integer,
  // which the double `amount` holds exactly and Check can cast back without loss; the two time
  // clocks accept fractions.
  if constexpr (clock == WaitStep::Clock::Frames) {
    auto frames = ParseInt32(w[1]);
    if (!frames || *frames < 0) return "'" + w[1] + "' is not a whole number of 0 or more";
    step.amount = *frames;
  } else {
    if (auto error = NonNegative(w[1], step.amount)) return *error;
  }
  return step;
}

Parsed<UntilStep> ParseUntil(const ScriptWords& w) {
  // The timeout is the last word and at least one word must remain for the condition, hence the
  // two arguments. In `until scene Main 5` the timeout is w[3], and Slice(1, 3) hands `scene Main`
  // to the condition parser.
  auto timeout = w.arguments() >= 2 ? ParseNumber(w[w.size() - 1]) : std::nullopt;
  if (!timeout || *timeout < 0)
    return std::string("'until' needs a condition, then a timeout in seconds");
  UntilStep step;
  if (auto error = w.language().ParseCondition(w.Slice(1, w.size() - 1), step.condition))
    return *error;
  step.timeout = *timeout;
  return step;
}

Parsed<ExpectStep> ParseExpect(const ScriptWords& w) {
  ExpectStep step;
  // Everything after the first word belongs to the condition; unlike `until`, no timeout is split
  // off the end.
  if (auto error = w.language().ParseCondition(w.Slice(1, w.size()), step.condition)) return *error;
  return step;
}

// Words [from, from + 1] as a screen point of two numbers of 0 or more.
ScriptError ReadPoint(const ScriptWords& w, size_t from, ScreenPoint& point) {
  double x = 0, y = 0;
  if (auto error = NonNegative(w[from], x)) return error;
  if (auto error = NonNegative(w[from + 1], y)) return error;
  // Assigned only after both numbers were accepted, so a bad y does not leave a half-read point.
  point = {float(x), float(y)};
  return std::nullopt;
}

Parsed<TapStep> ParseTap(const ScriptWords& w) {
  if (auto error = w.NeedArguments(2)) return *error;
  TapStep step;
  if (auto error = ReadPoint(w, 1, step.at)) return *error;
  return step;
}

Parsed<PinchStep> ParsePinch(const ScriptWords& w) {
  if (w.arguments() != 8 && w.arguments() != 9)
    return std::string(
        "'pinch' takes 8 arguments (two fingers' start and end points) and an "
        "optional number of frames");
  PinchStep step;
  // Both start points come first, then both end points, not finger by finger. Point i takes words
  // 1 + 2i and 2 + 2i, so the last, toB, is read from words 7 and 8.
  ScreenPoint* points[] = {&step.a, &step.b, &step.toA, &step.toB};
  for (size_t i = 0; i < 4; ++i)
    if (auto error = ReadPoint(w, 1 + 2 * i, *points[i])) return *error;
  if (w.arguments() == 9) {
    auto given = ParseInt32(w[9]);
    // Zero is refused because Check divides by the number of frames.
    if (!given || *given < 1) return "'" + w[9] + "' is not a whole number of 1 or more";
    step.frames = *given;
  }
  return step;
}

Parsed<WheelStep> ParseWheel(const ScriptWords& w) {
  if (auto error = w.NeedArguments(3)) return *error;
  WheelStep step;
  if (auto error = ReadPoint(w, 1, step.at)) return *error;
  auto notches = ParseNumber(w[3]);
  // Negative notches are allowed, for the other direction; the limit is 1000 either way,
  // inclusive.
  if (!notches || std::fabs(*notches) > 1000) return "'" + w[3] + "' is not a number of notches";
  step.notches = float(*notches);
  return step;
}

// click PATH, screenshot FILE: one word, taken as written.
template <class Step>
Parsed<Step> ParsePath(const ScriptWords& w) {
  if (auto error = w.NeedArguments(1)) return *error;
  return Step{w[1]};
}

Parsed<PrefStep> ParsePref(const ScriptWords& w) {
  if (auto error = w.NeedArguments(2)) return *error;
  auto value = ParseInt32(w[2]);
  if (!value) return "'" + w[2] + "' is not a 32-bit integer";
  return PrefStep{w[1], *value};
}

Parsed<PrefFloatStep> ParsePrefFloat(const ScriptWords& w) {
  if (auto error = w.NeedArguments(2)) return *error;
  auto value = ParseNumber(w[2]);
  // The range is tested while the number is still a double, since converting one beyond float's
  // range is undefined. For example 1e39 is refused, as the largest float is about 3.4e38.
  if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
    return "'" + w[2] + "' is not a number";
  return PrefFloatStep{w[1], float(*value)};
}

// The steps without arguments: `value` is what the line parses to.
template <class Step>
Parsed<Step> Bare(const ScriptWords& w, Step value) {
  if (auto error = w.NeedArguments(0)) return *error;
  return value;
}

Parsed<ClockStep> ParseClock(const ScriptWords& w) {
  if (auto error = w.NeedArguments(1)) return *error;
  ClockStep step;
  // A leading sign makes the word a relative move; anything else must be a full date and time.
  // Only one of the two fields is filled, and Start tells the cases apart by whether `when` is
  // set.
  if (w[1][0] == '+' || w[1][0] == '-') {
    auto seconds = ParseClockMove(w[1]);
    if (!seconds) return "'" + w[1] + "' is not a clock move such as +3h, -30m, +45s or +2d";
    step.moveSeconds = *seconds;
  } else {
    step.when = LocalDateTime::Parse(w[1]);
    if (!step.when) return "'" + w[1] + "' is not a date and time such as 2027-01-01T09:00";
  }
  return step;
}

Parsed<TimeScaleStep> ParseTimeScale(const ScriptWords& w) {
  if (auto error = w.NeedArguments(1)) return *error;
  TimeScaleStep step;
  if (auto error = NonNegative(w[1], step.scale)) return *error;
  return step;
}

// The conditions: `values` words after the name, the first the subject.
template <class Condition, size_t values>
Parsed<Condition> ParseValues(const ScriptWords& w) {
  if (auto error = w.NeedValues(values)) return *error;
  // Anything but 1 takes the two-word branch, so `values` may only be 1 or 2 as this stands.
  if constexpr (values == 1)
    return Condition{w[1]};
  else
    return Condition{w[1], w[2]};
}

Parsed<PrefCondition> ParsePrefCondition(const ScriptWords& w) {
  if (auto error = w.NeedValues(2)) return *error;
  // The line does not say whether the preference is an integer or a float, so the value stays a
  // double and Holds picks the comparison from what is stored.
  auto value = ParseNumber(w[2]);
  if (!value) return std::string("pref value must be a number");
  return PrefCondition{w[1], *value};
}

}  // namespace

// Even a wait of 0 is decided in Check, not here.
StepProgress WaitStep::Start(ScriptRunner&) const {
  return StepProgress::Waiting;
}

StepProgress WaitStep::Check(ScriptRunner& run) const {
  const FrameTime& now = run.engine().time();
  const FrameTime& start = run.stepStart();
  switch (clock) {
    case Clock::Game:
      // The small slack forgives rounding in the frame times: with an amount of 0.3, an elapsed
      // 0.2999999999 already counts as reached instead of costing another frame.
      if (now.gameTime - start.gameTime + 1e-9 < amount) return StepProgress::Waiting;
      break;
    case Clock::Real:
      if (now.realTime - start.realTime + 1e-9 < amount) return StepProgress::Waiting;
      break;
    case Clock::Frames:
      return WaitingForFrames(run, int64_t(amount));
  }
  return StepProgress::Done;
}

// Passed on because a condition may need to set something up before it is asked; TraceCondition
// registers its watch this way.
void UntilStep::Prepare(ScriptRunner& run) const {
  condition.Prepare(run);
}

StepProgress UntilStep::Start(ScriptRunner&) const {
  return StepProgress::Waiting;
}

StepProgress UntilStep::Check(ScriptRunner& run) const {
  // Tested before the timeout, so a condition that becomes true in a frame that is already late
  // still passes. The timeout runs on real time, so the game's time scale is not what it is
  // measured in.
  if (condition.Holds(run)) return StepProgress::Done;
  if (run.engine().time().realTime - run.stepStart().realTime > timeout)
    run.Fail("the condition did not hold within " + std::to_string(timeout) + " s");
  return StepProgress::Waiting;
}

void ExpectStep::Prepare(ScriptRunner& run) const {
  condition.Prepare(run);
}

StepProgress ExpectStep::Start(ScriptRunner& run) const {
  // Looks once, in the frame the step starts; a condition that needs time to come true belongs in
  // `until`.
  if (!condition.Holds(run)) run.Fail("the condition does not hold");
  return StepProgress::Done;
}

StepProgress TapStep::Start(ScriptRunner& run) const {
  // Press and release are queued together, and Check then holds the script for two frames, so the
  // next step does not start in the frame that queued them.
  run.engine().pointer().QueuePress(at);
  run.engine().pointer().QueueRelease(at);
  return StepProgress::Waiting;
}

StepProgress TapStep::Check(ScriptRunner& run) const {
  return WaitingForFrames(run, 2);
}

namespace {
constexpr int kFirstFinger = 0;  // the pinch's fingers' ids, as a touch screen's first two
}  // namespace

StepProgress PinchStep::Start(ScriptRunner& run) const {
  // The fingers only go down here, at their start points; moving and lifting them is left to
  // Check.
  run.engine().pointer().QueueTouchDown(kFirstFinger, a);
  run.engine().pointer().QueueTouchDown(kFirstFinger + 1, b);
  return StepProgress::Waiting;
}

StepProgress PinchStep::Check(ScriptRunner& run) const {
  // The frame count since the start is the whole state of the gesture. With frames = 4, elapsed 1
  // to 4 move the fingers at t = 0.25, 0.5, 0.75 and 1, elapsed 5 lifts them, and 6 is done. This
  // relies on one Check per frame: skipping elapsed 5 would leave both fingers down, and a second
  // call in a frame would queue its events twice.
  int64_t elapsed = run.engine().time().frame - run.stepStart().frame;
  Pointer& pointer = run.engine().pointer();
  // Straight-line interpolation: from x = 100 to x = 300, t = 0.25 gives 150.
  auto along = [](ScreenPoint from, ScreenPoint to, float t) {
    return ScreenPoint{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
  };
  if (elapsed >= 1 && elapsed <= frames) {
    float t = float(elapsed) / float(frames);
    pointer.QueueTouchMove(kFirstFinger, along(a, toA, t));
    pointer.QueueTouchMove(kFirstFinger + 1, along(b, toB, t));
  } else if (elapsed == frames + 1) {
    // Lifted at the end points, where the last move at t = 1 put them, so the release adds no
    // movement.
    pointer.QueueTouchUp(kFirstFinger + 1, toB);
    pointer.QueueTouchUp(kFirstFinger, toA);
  }
  return elapsed < frames + 2 ? StepProgress::Waiting : StepProgress::Done;
}

StepProgress WheelStep::Start(ScriptRunner& run) const {
  // The move is queued ahead of the wheel so that the notches belong to the point `at` and not to
  // wherever the pointer was before.
  run.engine().pointer().QueueMove(at);
  run.engine().pointer().QueueWheel(notches);
  return StepProgress::Waiting;
}

StepProgress WheelStep::Check(ScriptRunner& run) const {
  return WaitingForFrames(run, 1);
}

StepProgress ClickStep::Start(ScriptRunner& run) const {
  // Finds the object by its path and calls Click() directly, with no pointer event, so its place
  // on the screen plays no part. Each reason for not clicking has its own message.
  SceneObject* object = run.engine().FindPath(path);
  if (!object) {
    run.Fail("no object at '" + path + "'");
  } else if (!object->ActiveInHierarchy()) {
    run.Fail("'" + path + "' is inactive");
  } else if (Clickable* button = object->Get<Clickable>(); !button) {
    run.Fail("'" + path + "' has no button");
  } else {
    // Traced before the call, so this entry precedes whatever the click itself traces; a click
    // that is then refused leaves the entry too.
    Trace::Emit("click", {{"path", path}});
    if (!button->Click()) run.Fail("'" + path + "' does not take clicks now");
  }
  return StepProgress::Done;
}

StepProgress ScreenshotStep::Start(ScriptRunner& run) const {
  std::string error;
  bool written = run.WriteScreenshot(path, &error);
  Trace::Emit("screenshot", {{"path", path}, {"written", written}});
  // A screenshot that could not be written is a warning and a `written` flag in the trace; it does
  // not fail the script.
  if (!written)
    Log::Warning(ShowControls("Screenshot '" + path +
                              "' not written: " + (error.empty() ? "no reason given" : error)));
  return StepProgress::Done;
}

StepProgress PrefStep::Start(ScriptRunner& run) const {
  return Stored(run, run.engine().prefs().SetInt(key, value));
}

StepProgress PrefFloatStep::Start(ScriptRunner& run) const {
  return Stored(run, run.engine().prefs().SetFloat(key, value));
}

StepProgress PauseStep::Start(ScriptRunner& run) const {
  run.engine().SetAppPaused(paused);
  AppEvent(paused ? "pause" : "resume");
  return StepProgress::Done;
}

StepProgress FocusStep::Start(ScriptRunner& run) const {
  run.engine().SetAppFocus(focused);
  AppEvent(focused ? "focus-gained" : "focus-lost");
  return StepProgress::Done;
}

StepProgress NetworkStep::Start(ScriptRunner& run) const {
  run.engine().device().reachability =
      online ? Reachability::ViaLocalArea : Reachability::NotReachable;
  AppEvent(online ? "online" : "offline");
  return StepProgress::Done;
}

StepProgress ClockStep::Start(ScriptRunner& run) const {
  // A set date wins; `moveSeconds` is used only when `when` is empty. Either way the clock is
  // traced afterwards, so the trace shows the resulting time.
  if (when)
    run.engine().localClock().Set(*when);
  else
    run.engine().localClock().Move(moveSeconds);
  TraceClock(run.engine());
  return StepProgress::Done;
}

StepProgress TimeScaleStep::Start(ScriptRunner& run) const {
  run.engine().SetTimeScale(scale);
  return StepProgress::Done;
}

StepProgress QuitStep::Start(ScriptRunner& run) const {
  run.engine().Quit();
  run.Finish();
  return StepProgress::Done;
}

bool SceneCondition::Holds(ScriptRunner& run) const {
  return run.engine().activeScene() == scene;
}

bool PrefCondition::Holds(ScriptRunner& run) const {
  PreferenceStore& prefs = run.engine().prefs();
  // A float preference is compared in float, because 0.1 stored as a float and widened again no
  // longer equals the double 0.1. An integer is widened to double, which is exact, so an expected
  // 2.5 does not match 2 or 3.
  return prefs.IsFloat(key) ? prefs.GetFloat(key) == float(value)
                            : double(prefs.GetInt(key)) == value;
}

bool ActiveCondition::Holds(ScriptRunner& run) const {
  // Looked up afresh on each call, and a path that finds nothing simply does not hold, so `until
  // active` can wait for an object that does not exist yet.
  SceneObject* object = run.engine().FindPath(path);
  return object && object->ActiveInHierarchy();
}

bool TextCondition::Holds(ScriptRunner& run) const {
  SceneObject* object = run.engine().FindPath(path);
  // A missing object and an object without shown text both give null, and so false. The text must
  // match in full.
  const ShownText* shown = object ? object->Get<ShownText>() : nullptr;
  return shown && shown->shownText() == text;
}

void TraceCondition::Prepare(ScriptRunner& run) const {
  // Holds asks about this same pair of kind and substring, so the watch has to be registered here
  // before the condition is first tested.
  run.WatchTrace(kind, substring);
}

bool TraceCondition::Holds(ScriptRunner& run) const {
  return run.TraceSeen(kind, substring);
}

void AddCoreScriptSteps(ScriptLanguage& language) {
  using Clock = WaitStep::Clock;
  // The three waiting words share one step type and differ only in the clock fixed by the template
  // argument.
  AddScriptStep(language, "wait", &ParseWait<Clock::Game>);
  AddScriptStep(language, "wait-real", &ParseWait<Clock::Real>);
  AddScriptStep(language, "frames", &ParseWait<Clock::Frames>);
  AddScriptStep(language, "until", &ParseUntil);
  AddScriptStep(language, "expect", &ParseExpect);
  AddScriptStep(language, "tap", &ParseTap);
  AddScriptStep(language, "pinch", &ParsePinch);
  AddScriptStep(language, "wheel", &ParseWheel);
  AddScriptStep(language, "click", &ParsePath<ClickStep>);
  AddScriptStep(language, "screenshot", &ParsePath<ScreenshotStep>);
  AddScriptStep(language, "pref", &ParsePref);
  AddScriptStep(language, "pref-float", &ParsePrefFloat);
  // Opposite words share one step type; the value passed to Bare carries the difference, and Bare
  // only checks that no arguments follow.
  AddScriptStep(language, "pause", [](const ScriptWords& w) { return Bare(w, PauseStep{true}); });
  AddScriptStep(language, "resume", [](const ScriptWords& w) { return Bare(w, PauseStep{false}); });
  AddScriptStep(language, "focus-lost",
                [](const ScriptWords& w) { return Bare(w, FocusStep{false}); });
  AddScriptStep(language, "focus-gained",
                [](const ScriptWords& w) { return Bare(w, FocusStep{true}); });
  AddScriptStep(language, "offline",
                [](const ScriptWords& w) { return Bare(w, NetworkStep{false}); });
  AddScriptStep(language, "online",
                [](const ScriptWords& w) { return Bare(w, NetworkStep{true}); });
  AddScriptStep(language, "clock", &ParseClock);
  AddScriptStep(language, "timescale", &ParseTimeScale);
  AddScriptStep(language, "quit", [](const ScriptWords& w) { return Bare(w, QuitStep{}); });

  // Conditions are registered separately from steps, so `pref` can be both: as a step it writes an
  // integer, as a condition it compares either kind of number.
  AddScriptCondition(language, "scene", &ParseValues<SceneCondition, 1>);
  AddScriptCondition(language, "pref", &ParsePrefCondition);
  AddScriptCondition(language, "active", &ParseValues<ActiveCondition, 1>);
  AddScriptCondition(language, "text", &ParseValues<TextCondition, 2>);
  AddScriptCondition(language, "trace", &ParseValues<TraceCondition, 2>);
}

}  // namespace mt
