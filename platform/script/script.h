// The script language of headless runs, as a registry of step kinds and condition kinds.
//
// Text: UTF-8, one step per line; "#" starts a comment (outside quotes); blank lines are skipped.
// Words are separated by spaces or tabs; a word in double quotes may hold spaces, \" and \\.
// The first word names the step. docs/headless.md lists every step and condition with the
// folder that owns it.
//
// A ScriptLanguage holds the kinds: each is a name and a parse function, registered by the
// folder that owns it. platform/script registers the core steps and conditions
// (AddCoreScriptSteps, core_steps.h); another folder adds its own on the same language, in the
// same shape. Nothing registers itself: the driver builds the language and asks each owner,
// before it parses the script.
//
//   ScriptLanguage language;
//   AddCoreScriptSteps(language);
//   AddCoinSteps(language);  // a folder's own steps, see docs/engine.md
//   ParsedScript parsed = language.Parse(text);
//   if (parsed.error) ...;   // "line 3: ...": nothing has run
//   ScriptRunner runner(engine, std::move(parsed.steps));
//
// Every step is typed: its parse function reads the words of its line into a value of its own
// type, which does the step (AddScriptStep below), or returns the text that refuses the line.
// Parsing checks the whole file before anything runs: the first malformed line stops it, and
// the error names that line. Control characters in an error (a NUL byte, an escape) are written
// out (\0, \x1b), so that the message shows the whole line. Conditions are typed the same way
// (AddScriptCondition); the language handles the leading `not`.
//
// Parsed values are immutable: what a run needs to remember lives in the ScriptRunner it is
// given (script_runner.h), so the parsed steps can be run more than once. They may refer to
// their owner's objects, which then outlive every run of the script.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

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

// What a step does in a run. The runner calls Prepare on every step of the script when it is
// made, then Start when the step's turn comes. Done: the next step starts at once, in the same
// pause between frames. Waiting: the runner calls Check at once, then before every later frame,
// until it says Done. A step that fails calls ScriptRunner::Fail, which ends the run. Steps are
// made by AddScriptStep (below), which wraps the value a line parses to; the interface is what
// the runner sees.
class ScriptAction {
 public:
  virtual ~ScriptAction() = default;
  // Asks the run for what the step will need, before any step starts (a `trace` condition
  // tells the run which events to watch).
  virtual void Prepare(ScriptRunner& run) const { (void)run; }
  virtual StepProgress Start(ScriptRunner& run) const = 0;
  virtual StepProgress Check(ScriptRunner& run) const {
    (void)run;
    return StepProgress::Done;
  }
};

// The test of one kind of condition, without its `not`.
class ScriptCheck {
 public:
  virtual ~ScriptCheck() = default;
  // As ScriptAction::Prepare, for the step that holds the condition.
  virtual void Prepare(ScriptRunner& run) const { (void)run; }
  virtual bool Holds(ScriptRunner& run) const = 0;
};

// A typed step or condition: the value one line (or one condition) parses to, which is also
// what it does. Its parse function reads the words into it or gives the text that refuses them:
//
//   struct GiveCoins {
//     int32_t coins = 0;
//     StepProgress Start(ScriptRunner& run) const;  // required
//     StepProgress Check(ScriptRunner& run) const;  // when Start may say Waiting
//     void Prepare(ScriptRunner& run) const;        // when the run must watch something
//   };
//   std::variant<GiveCoins, std::string> ParseGiveCoins(const ScriptWords& words);
//   AddScriptStep(language, "give-coins", &ParseGiveCoins);
//
// A condition has `bool Holds(ScriptRunner&) const` (and may have Prepare) and is added with
// AddScriptCondition. The value is immutable once parsed: what a run needs to remember lives in
// the ScriptRunner.
template <class Step>
concept ScriptStepValue = std::move_constructible<Step> &&
    requires(const Step& step, ScriptRunner& run) {
  { step.Start(run) } -> std::same_as<StepProgress>;
};

template <class Condition>
concept ScriptConditionValue = std::move_constructible<Condition> &&
    requires(const Condition& condition, ScriptRunner& run) {
  { condition.Holds(run) } -> std::same_as<bool>;
};

// The action of a typed step: it holds the parsed value and calls its functions.
template <ScriptStepValue Step>
class TypedAction final : public ScriptAction {
 public:
  explicit TypedAction(Step value) : value_(std::move(value)) {}
  const Step& value() const { return value_; }
  void Prepare(ScriptRunner& run) const override {
    if constexpr (requires { value_.Prepare(run); }) value_.Prepare(run);
  }
  StepProgress Start(ScriptRunner& run) const override { return value_.Start(run); }
  StepProgress Check(ScriptRunner& run) const override {
    if constexpr (requires { value_.Check(run); })
      return value_.Check(run);
    else
      return StepProgress::Done;
  }

 private:
  Step value_;
};

template <ScriptConditionValue Condition>
class TypedCheck final : public ScriptCheck {
 public:
  explicit TypedCheck(Condition value) : value_(std::move(value)) {}
  const Condition& value() const { return value_; }
  void Prepare(ScriptRunner& run) const override {
    if constexpr (requires { value_.Prepare(run); }) value_.Prepare(run);
  }
  bool Holds(ScriptRunner& run) const override { return value_.Holds(run); }

 private:
  Condition value_;
};

// A parsed condition of `until`, `expect` or another step that holds one.
struct ScriptCondition {
  bool negated = false;
  std::shared_ptr<const ScriptCheck> check;

  void Prepare(ScriptRunner& run) const { check->Prepare(run); }
  bool Holds(ScriptRunner& run) const { return check->Holds(run) != negated; }
  // The parsed value, when the condition is of type Condition (tools and tests read it).
  template <class Condition>
  const Condition* As() const {
    auto* typed = dynamic_cast<const TypedCheck<Condition>*>(check.get());
    return typed ? &typed->value() : nullptr;
  }
};

// A parsed line: where it is, and its action.
struct ScriptStep {
  int line = 0;
  std::string source;  // the line as written, without its comment
  std::shared_ptr<const ScriptAction> action;

  // The parsed value, when the step is of type Step (tools and tests read it).
  template <class Step>
  const Step* As() const {
    auto* typed = dynamic_cast<const TypedAction<Step>*>(action.get());
    return typed ? &typed->value() : nullptr;
  }
};

struct ParsedScript {
  std::vector<ScriptStep> steps;     // empty when the script is malformed
  std::optional<std::string> error;  // "line 3: ..." when it is
};

class ScriptLanguage {
 public:
  // Reads the words of a step's line (its name first) into `step`: sets step.action. `step`
  // comes with its line and source set. AddScriptStep makes one from a typed parse function.
  using StepParser = std::function<ScriptError(const ScriptWords& words, ScriptStep& step)>;
  // Reads a condition's words (its name first, without `not`) into `condition`: sets
  // condition.check. AddScriptCondition makes one from a typed parse function.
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

// The parsed value of a parse function: its one alternative besides the refusing text.
template <class Parse, class Words>
using ParsedValue =
    std::variant_alternative_t<0, std::remove_cvref_t<std::invoke_result_t<Parse&, const Words&>>>;

// Adds step `name` of a typed parse function (a plain function or a lambda taking the line's
// words, its name first, and giving a step value or the text that refuses the line). Every step
// of the language is added so, the core ones included (core_steps.h).
template <class Parse>
requires ScriptStepValue<ParsedValue<Parse, ScriptWords>>
bool AddScriptStep(ScriptLanguage& language, std::string name, Parse parse) {
  using Step = ParsedValue<Parse, ScriptWords>;
  return language.AddStep(
      std::move(name), [parse](const ScriptWords& words, ScriptStep& step) -> ScriptError {
        auto parsed = parse(words);
        if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
        step.action = std::make_shared<TypedAction<Step>>(std::get<Step>(std::move(parsed)));
        return std::nullopt;
      });
}

// Adds condition `name` of a typed parse function, as AddScriptStep does a step; the words
// start with its name (a leading `not` is the language's).
template <class Parse>
requires ScriptConditionValue<ParsedValue<Parse, ScriptWords>>
bool AddScriptCondition(ScriptLanguage& language, std::string name, Parse parse) {
  using Condition = ParsedValue<Parse, ScriptWords>;
  return language.AddCondition(
      std::move(name),
      [parse](const ScriptWords& words, ScriptCondition& condition) -> ScriptError {
        auto parsed = parse(words);
        if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
        condition.check =
            std::make_shared<TypedCheck<Condition>>(std::get<Condition>(std::move(parsed)));
        return std::nullopt;
      });
}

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
