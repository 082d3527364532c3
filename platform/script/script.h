// The script language of headless runs: one step per line, "#" starts a comment (outside
// quotes), blank lines are skipped. docs/headless.md lists every step and condition.
// Parsing checks the whole file first: a malformed line stops the run before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/time.h"

namespace mt {

// A condition of `until` and `expect`.
struct ScriptCondition {
  enum class Kind { Scene, Pref, Active, Text, Trace };
  Kind kind = Kind::Scene;
  bool negated = false;
  std::string subject;  // scene name, preference key, object path or trace kind
  std::string value;    // preference value, expected text or trace substring
};

struct ScriptStep {
  enum class Kind {
    Wait,
    WaitReal,
    Frames,
    Until,
    Tap,
    Click,
    Pref,
    PrefFloat,
    Pause,
    Resume,
    FocusLost,
    FocusGained,
    Offline,
    Online,
    Clock,
    ClockMove,
    TimeScale,
    Screenshot,
    Expect,
    Quit,
  };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string source;  // the line as written, without its comment
  double number = 0;   // seconds, frames, time scale, `until` timeout
  float x = 0, y = 0;  // tap point in pixels
  std::string text;    // object path, preference key, screenshot path
  int32_t intValue = 0;
  float floatValue = 0;
  LocalDateTime when;       // clock
  int64_t moveSeconds = 0;  // clock +3h
  ScriptCondition condition;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::optional<std::string> error;  // "line 3: ..." when the script is malformed
};

ParsedScript ParseScript(std::string_view text);

// Strict number parsing shared by the script and the command line: the whole text must be the
// number, with no white space, and in range.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<double> ParseNumber(std::string_view text);

}  // namespace mt
