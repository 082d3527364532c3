// Runs a parsed script against an engine, step by step, between frames.
//
// The driver calls BeforeFrame() before every Engine::Frame(). Steps that act at once (pref,
// click, pause, ...) run back to back; a step that waits (wait, frames, until, tap) holds the
// script until its time has come. A failing step ends the run with a message naming its line.
#pragma once

#include <functional>
#include <memory>
#include <string>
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

  ScriptRunner(Engine& engine, std::vector<ScriptStep> steps, ScreenshotWriter screenshot = {});
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  void BeforeFrame();
  State state() const { return state_; }
  const std::string& failure() const { return failure_; }

  // Evaluates a condition now (exposed for the tests of the language).
  bool Holds(const ScriptCondition& condition);

 private:
  // Remembers every trace event as text, for `trace` conditions.
  class TraceLines : public TraceSink {
   public:
    void Record(const nlohmann::ordered_json& event) override;
    std::vector<std::pair<std::string, std::string>> lines;  // kind, whole event as JSON
  };

  bool Begin(const ScriptStep& step);  // true when the step is done at once
  bool StillWaiting(const ScriptStep& step);
  void Fail(const ScriptStep& step, const std::string& why);

  Engine& engine_;
  std::vector<ScriptStep> steps_;
  ScreenshotWriter screenshot_;
  TraceLines trace_;
  size_t next_ = 0;
  bool waiting_ = false;
  WaitStart waitStart_;
  State state_ = State::Running;
  std::string failure_;
};

}  // namespace mt
