// Runs a parsed script against an engine, step by step, between frames.
//
// The driver calls BeforeFrame() before every Engine::Frame(). Steps that act at once (pref,
// click, pause, ...) run back to back; a step that waits (wait, frames, until, tap) holds the
// script until its time has come. A failing step ends the run with a message naming its line.
//
// The runner is also what a step's action sees of the run (script.h): the engine, the time the
// step began, failing and finishing the run, screenshots, and the trace it watches for `trace`
// conditions. It watches nothing unless a step asks in its Prepare: a script without `trace`
// conditions costs no memory per trace event, and one with them keeps one flag per condition,
// not the events.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/script/script.h"
#include "platform/trace/trace.h"

namespace mt {

class ScriptRunner {
 public:
  enum class State { Running, Finished, Failed };
  // Writes the current frame to a PNG file; false with an error text when it cannot.
  using ScreenshotWriter = std::function<bool(const std::string& path, std::string* error)>;

  // Prepares every step (see ScriptAction::Prepare); the first starts at the first BeforeFrame.
  ScriptRunner(Engine& engine, std::vector<ScriptStep> steps, ScreenshotWriter screenshot = {});
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  void BeforeFrame();
  State state() const { return state_; }
  const std::string& failure() const { return failure_; }

  // Evaluates a condition now (exposed for the tests of the language). A `trace` condition
  // sees the events since the runner started only if a step of its script has the same one.
  bool Holds(const ScriptCondition& condition);

  // For the steps' actions and checks:
  Engine& engine() { return engine_; }
  // The frame time when the current step started.
  const FrameTime& stepStart() const { return stepStart_; }
  // Ends the run as failed, with a message naming the current step's line and `why`.
  void Fail(const std::string& why);
  // Ends the run as finished: no later step starts (quit).
  void Finish();
  bool WriteScreenshot(const std::string& path, std::string* error);

  // Watching the trace: from the call on, the runner remembers whether an event of `kind`, as
  // JSON, has contained `substring`. Called from Prepare, so that the watch covers the whole run.
  void WatchTrace(std::string_view kind, std::string_view substring);
  // Whether a watched event has matched; false for a pair never watched.
  bool TraceSeen(std::string_view kind, std::string_view substring) const;
  // Events written out as JSON to be matched so far (the tests read it: 0 without watches).
  size_t traceEventsRead() const;

 private:
  // Matches the watched kinds' events against their substrings as they are emitted. An event
  // of a kind nobody watches, or whose substrings have all been seen, is not even written out.
  class TraceWatch : public TraceSink {
   public:
    void Record(const nlohmann::ordered_json& event) override;

    struct Substring {
      std::string text;
      bool seen = false;
    };
    struct Kind {
      std::vector<Substring> substrings;
      size_t unseen = 0;
    };
    std::map<std::string, Kind, std::less<>> kinds;
    size_t read = 0;
    bool attached = false;
  };

  void StopWatching();

  Engine& engine_;
  std::vector<ScriptStep> steps_;
  ScreenshotWriter screenshot_;
  TraceWatch trace_;
  size_t next_ = 0;
  bool waiting_ = false;
  FrameTime stepStart_;
  State state_ = State::Running;
  std::string failure_;
};

// A step of the shape the sandboxes' steps have: its parsed value and the function that
// performs it on the run's engine when its turn comes, giving why it could not (the run then
// fails there).
template <class Step>
struct EngineStep {
  Step value;
  std::optional<std::string> (*run)(const Step&, Engine&) = nullptr;

  StepProgress Start(ScriptRunner& runner) const {
    if (auto why = run(value, runner.engine())) runner.Fail(*why);
    return StepProgress::Done;
  }
};

// Adds step `name` made of two plain functions, a typed step like every other: `parse` reads
// the line's words (its name first) into a step, or gives the reason the line is refused; `run`
// performs it (EngineStep above).
template <class Step>
bool AddEngineStep(ScriptLanguage& language, std::string name,
                   std::variant<Step, std::string> (*parse)(std::span<const std::string>),
                   std::optional<std::string> (*run)(const Step&, Engine&)) {
  return AddScriptStep(
      language, std::move(name),
      [parse, run](const ScriptWords& words) -> std::variant<EngineStep<Step>, std::string> {
        std::vector<std::string> texts;
        for (size_t i = 0; i < words.size(); ++i) texts.push_back(words[i]);
        auto parsed = parse(texts);
        if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
        return EngineStep<Step>{std::get<Step>(std::move(parsed)), run};
      });
}

}  // namespace mt
