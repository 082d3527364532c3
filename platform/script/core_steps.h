// The core steps and conditions of the script language, the ones docs/headless.md lists under
// platform/script: wait, wait-real, frames, until, expect, tap, pinch,
// wheel, click, pref, pref-float, pause,
// resume, focus-lost, focus-gained, offline, online, clock, timescale, screenshot, quit; and the
// conditions scene, pref, active, text, trace.
//
// Each is a typed step (script.h): the value below is what its line parses to, and does the
// step. Tools and tests read a parsed line's value through ScriptStep::As<...>().
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/time.h"
#include "platform/input/pointer.h"
#include "platform/script/script.h"

namespace mt {

// Adds them to the language; a driver calls it first, then asks the other folders for theirs.
void AddCoreScriptSteps(ScriptLanguage& language);

// wait S, wait-real S, frames N: the step holds the script until its clock has moved on by
// `amount` from the step's start.
struct WaitStep {
  enum class Clock { Game, Real, Frames };
  Clock clock = Clock::Game;
  double amount = 0;  // seconds, or frames
  StepProgress Start(ScriptRunner& run) const;
  StepProgress Check(ScriptRunner& run) const;
};

// until CONDITION S: waits until the condition holds; fails after S real seconds.
struct UntilStep {
  ScriptCondition condition;
  double timeout = 0;
  void Prepare(ScriptRunner& run) const;
  StepProgress Start(ScriptRunner& run) const;
  StepProgress Check(ScriptRunner& run) const;
};

// expect CONDITION: fails unless the condition holds now.
struct ExpectStep {
  ScriptCondition condition;
  void Prepare(ScriptRunner& run) const;
  StepProgress Start(ScriptRunner& run) const;
};

// tap X Y: the pointer goes down in the next frame and up in the one after; the step lasts both.
struct TapStep {
  ScreenPoint at;
  StepProgress Start(ScriptRunner& run) const;
  StepProgress Check(ScriptRunner& run) const;
};

// pinch: two fingers go down at their start points in the next frame, move in a straight line
// to their end points over `frames` frames, and lift in the frame after: a pinch when they part
// or close, a two-finger drag when they move alike.
struct PinchStep {
  ScreenPoint a, b, toA, toB;
  int frames = 10;
  StepProgress Start(ScriptRunner& run) const;
  StepProgress Check(ScriptRunner& run) const;
};

// wheel X Y NOTCHES: the mouse moves to a point in the next frame and turns the wheel there.
struct WheelStep {
  ScreenPoint at;
  float notches = 0;
  StepProgress Start(ScriptRunner& run) const;
  StepProgress Check(ScriptRunner& run) const;
};

// click PATH: clicks the button of the object at the path.
struct ClickStep {
  std::string path;
  StepProgress Start(ScriptRunner& run) const;
};

// screenshot FILE: writes the current frame; a file that cannot be written gives a warning.
struct ScreenshotStep {
  std::string path;
  StepProgress Start(ScriptRunner& run) const;
};

// pref KEY N and pref-float KEY X: write a preference.
struct PrefStep {
  std::string key;
  int32_t value = 0;
  StepProgress Start(ScriptRunner& run) const;
};

struct PrefFloatStep {
  std::string key;
  float value = 0;
  StepProgress Start(ScriptRunner& run) const;
};

// pause and resume; focus-lost and focus-gained; offline and online: the application's state.
struct PauseStep {
  bool paused = true;
  StepProgress Start(ScriptRunner& run) const;
};

struct FocusStep {
  bool focused = false;
  StepProgress Start(ScriptRunner& run) const;
};

struct NetworkStep {
  bool online = false;
  StepProgress Start(ScriptRunner& run) const;
};

// clock 2027-01-01T09:00 sets the local clock (`when`); clock +3h moves it by `moveSeconds`.
struct ClockStep {
  std::optional<LocalDateTime> when;
  int64_t moveSeconds = 0;
  StepProgress Start(ScriptRunner& run) const;
};

// timescale X
struct TimeScaleStep {
  double scale = 1;
  StepProgress Start(ScriptRunner& run) const;
};

// quit: the game quits and no later step starts.
struct QuitStep {
  StepProgress Start(ScriptRunner& run) const;
};

// The conditions.
struct SceneCondition {
  std::string scene;
  bool Holds(ScriptRunner& run) const;
};

// A float key compares as a float; every other key (absent included) as an integer.
struct PrefCondition {
  std::string key;
  double value = 0;
  bool Holds(ScriptRunner& run) const;
};

struct ActiveCondition {
  std::string path;
  bool Holds(ScriptRunner& run) const;
};

struct TextCondition {
  std::string path;
  std::string text;
  bool Holds(ScriptRunner& run) const;
};

// trace KIND "SUBSTRING": the run watches the pair from its start.
struct TraceCondition {
  std::string kind;
  std::string substring;
  void Prepare(ScriptRunner& run) const;
  bool Holds(ScriptRunner& run) const;
};

}  // namespace mt
