// The script language of headless runs, as a registry of step kinds and condition kinds.
//
// Text: UTF-8, one step per line; "#" starts a comment (outside quotes); blank lines are skipped.
// Words are separated by spaces or tabs; a word in double quotes may hold spaces, \" and \\.
// The first word names the step. docs/headless.md lists every step and condition with the
// folder that owns it.
//
// A ScriptLanguage holds the kinds: each is a name and a parse function, registered by the
// folder that owns it. platform/script registers the core steps and conditions
// (AddCoreScriptSteps, core_steps.h); another folder adds its own on the same language. Nothing
// registers itself: the driver builds the language and asks each owner, before it parses the
// script.
//
//   ScriptLanguage language;
//   AddCoreScriptSteps(language);
//   AddCoinSteps(language);  // a folder's own steps, see docs/engine.md
//   ParsedScript parsed = language.Parse(text);
//   if (parsed.error) ...;   // "line 3: ...": nothing has run
//   ScriptRunner runner(engine, std::move(parsed.steps));
//
// A step's parse function reads the words of its line and gives the step its action, or returns
// the text that refuses the line. Parsing checks the whole file before anything runs: the first
// malformed line stops it, and the error names that line. Control characters in an error (a NUL
// byte, an escape) are written out (\0, \x1b), so that the message shows the whole line.
//
// Actions are immutable: what a run needs to remember lives in the ScriptRunner it is given
// (script_runner.h), so the parsed steps can be run more than once. A core step's action is
// shared by every line of its kind and runs on the values its parse function put on the step; a
// folder's own action may hold its line's values instead. A condition kind's parse function
// gives the condition its check in the same way; the language handles the leading `not`. Actions
// and checks may refer to their owner's objects, which then outlive every run of the script.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/time.h"

namespace mt {

class ScriptLanguage;
class ScriptRunner;
struct ScriptCondition;
struct ScriptStep;

// The text that refuses a line, or nothing when the line is good. The language puts
// "line N: " before it.
using ScriptError = std::optional<std::string>;

// One word of a line, as written (quotes and escapes removed).
struct ScriptWord {
  std::string text;
  bool quoted = false;
};

// The words of one step or one condition: word 0 is its name, the rest are its arguments. A
// view into the line being parsed, valid for the length of the parse call.
class ScriptWords {
 public:
  ScriptWords(std::span<const ScriptWord> words, const ScriptLanguage& language)
      : words_(words), language_(&language) {}

  size_t size() const { return words_.size(); }
  const std::string& operator[](size_t i) const { return words_[i].text; }
  bool quoted(size_t i) const { return words_[i].quoted; }
  const std::string& name() const { return words_[0].text; }
  size_t arguments() const { return words_.size() - 1; }
  // Words [from, to), e.g. the condition inside a step's line.
  ScriptWords Slice(size_t from, size_t to) const {
    return ScriptWords(words_.subspan(from, to - from), *language_);
  }
  // The language being parsed, for a step that holds a condition.
  const ScriptLanguage& language() const { return *language_; }

  // The wording of the core steps for a wrong count of words: "'NAME' takes N argument(s)" for
  // a step, "condition 'NAME' takes N value(s)" for a condition; nothing when the count is N.
  ScriptError NeedArguments(size_t n) const;
  ScriptError NeedValues(size_t n) const;

 private:
  std::span<const ScriptWord> words_;
  const ScriptLanguage* language_;
};

enum class StepProgress { Done, Waiting };

// What one kind of step does in a run. The runner calls Prepare on every step of the script
// when it is made, then Start when the step's turn comes. Done: the next step starts at once, in
// the same pause between frames. Waiting: the runner calls Check at once, then before every
// later frame, until it says Done. A step that fails calls ScriptRunner::Fail, which ends the
// run. Each call gets the parsed step, whose values (below) the action may read: a core step's
// action holds nothing and serves every line of its kind, while an action of another folder
// usually holds the values of its own line.
class ScriptAction {
 public:
  virtual ~ScriptAction() = default;
  // Asks the run for what the step will need, before any step starts (a `trace` condition
  // tells the run which events to watch).
  virtual void Prepare(ScriptRunner& run, const ScriptStep& step) const {
    (void)run;
    (void)step;
  }
  virtual StepProgress Start(ScriptRunner& run, const ScriptStep& step) const = 0;
  virtual StepProgress Check(ScriptRunner& run, const ScriptStep& step) const {
    (void)run;
    (void)step;
    return StepProgress::Done;
  }
};

// An action from functions, for the common shapes: `start` runs when the step's turn comes;
// when `done` is given, the step then waits until `done` returns true (asked at once, then
// before every frame).
std::shared_ptr<const ScriptAction> MakeAction(std::function<void(ScriptRunner&)> start,
                                               std::function<bool(ScriptRunner&)> done = {});

// The test of one kind of condition, without its `not`; it gets the parsed condition, as an
// action gets its step.
class ScriptCheck {
 public:
  virtual ~ScriptCheck() = default;
  // As ScriptAction::Prepare, for the step that holds the condition.
  virtual void Prepare(ScriptRunner& run, const ScriptCondition& condition) const {
    (void)run;
    (void)condition;
  }
  virtual bool Holds(ScriptRunner& run, const ScriptCondition& condition) const = 0;
};

std::shared_ptr<const ScriptCheck> MakeCheck(std::function<bool(ScriptRunner&)> holds);

// A parsed condition of `until`, `expect` or another step that holds one.
struct ScriptCondition {
  // Which core condition this is, for tools and tests that read a parsed script; Other for a
  // condition kind of another folder. The runner only asks `check`.
  enum class Kind { Scene, Pref, Active, Text, Trace, Other };
  Kind kind = Kind::Other;
  bool negated = false;
  std::string subject;  // its first value: scene name, preference key, object path, trace kind
  std::string value;    // its second value, if any: preference value, text, trace substring
  std::shared_ptr<const ScriptCheck> check;

  void Prepare(ScriptRunner& run) const { check->Prepare(run, *this); }
  bool Holds(ScriptRunner& run) const { return check->Holds(run, *this) != negated; }
};

// A parsed line: its action, and the values a core step read from it.
struct ScriptStep {
  int line = 0;
  std::string source;  // the line as written, without its comment
  std::shared_ptr<const ScriptAction> action;

  // What a core step read from its line; its action runs on these. Tools and tests read them
  // too. A step of another folder keeps kind Other and may use them or keep its values in its
  // action.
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
    Other,
  };
  Kind kind = Kind::Other;
  double number = 0;   // seconds, frames, time scale, `until` timeout
  float x = 0, y = 0;  // tap point in pixels
  std::string text;    // object path, preference key, screenshot path
  int32_t intValue = 0;
  float floatValue = 0;
  LocalDateTime when;         // clock
  int64_t moveSeconds = 0;    // clock +3h
  ScriptCondition condition;  // until, expect
};

struct ParsedScript {
  std::vector<ScriptStep> steps;     // empty when the script is malformed
  std::optional<std::string> error;  // "line 3: ..." when it is
};

class ScriptLanguage {
 public:
  // Reads the words of a step's line (its name first) into `step`: sets step.action, and the
  // values above that the step uses. `step` comes with its line and source set.
  using StepParser = std::function<ScriptError(const ScriptWords& words, ScriptStep& step)>;
  // Reads a condition's words (its name first, without `not`) into `condition`: sets
  // condition.check, and subject and value where the condition has them.
  using ConditionParser =
      std::function<ScriptError(const ScriptWords& words, ScriptCondition& condition)>;

  // Adds a step or condition kind. A name is one word without quotes or `#` (and a condition is
  // never `not`); each name is added once. False, with a logged error, when the name is
  // unusable or taken: the kind already there stays.
  bool AddStep(std::string name, StepParser parse);
  bool AddCondition(std::string name, ConditionParser parse);
  // The names, in order, for tools and the docs' check.
  std::vector<std::string> StepNames() const;
  std::vector<std::string> ConditionNames() const;

  // Checks every line: either every step, or no step and the first malformed line's error.
  ParsedScript Parse(std::string_view text) const;
  // A condition from its words, `not` first if negated: what `until` and `expect` call.
  ScriptError ParseCondition(const ScriptWords& words, ScriptCondition& condition) const;

 private:
  std::map<std::string, StepParser, std::less<>> steps_;
  std::map<std::string, ConditionParser, std::less<>> conditions_;
};

// With the core steps and conditions only.
ParsedScript ParseScript(std::string_view text);

// The text with its control characters written out: a NUL as \0, the others (and DEL) as \xNN;
// tabs stay. Script messages go through it, so that a byte in a line cannot cut them short.
std::string ShowControls(std::string_view text);

// Strict number parsing shared by the script and the command line: the whole text must be the
// number, with no white space, and in range.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<double> ParseNumber(std::string_view text);

}  // namespace mt
