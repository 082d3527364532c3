// Helpers for tests that run an engine against real loopback transfers and read what happened.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt::testing {

// Runs frames until the condition holds or `wallSeconds` of wall time pass; whether it held.
// Sleeps a millisecond between frames so that loopback transfers make progress.
inline bool RunUntil(Engine& engine, const std::function<bool()>& condition,
                     double wallSeconds = 10) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(wallSeconds));
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `count` frames.
inline void RunFrames(Engine& engine, int count) {
  for (int i = 0; i < count; ++i) engine.Frame();
}

// Records every trace event while it lives.
class TraceCapture : public TraceSink {
 public:
  TraceCapture() { Trace::AddSink(this); }
  ~TraceCapture() override { Trace::RemoveSink(this); }
  void Record(const nlohmann::ordered_json& event) override { events.push_back(event); }

  std::vector<nlohmann::ordered_json> OfKind(const std::string& kind) const {
    std::vector<nlohmann::ordered_json> found;
    for (const auto& event : events)
      if (event.value("kind", "") == kind) found.push_back(event);
    return found;
  }
  // Every event as one text, for "never mentions" checks.
  std::string AllText() const {
    std::string text;
    for (const auto& event : events) text += event.dump() + "\n";
    return text;
  }
  std::vector<nlohmann::ordered_json> events;
};

// Records the lines that reach the ordinary log sinks (after the global switch).
class LogCapture : public LogSink {
 public:
  LogCapture() { Log::AddSink(this); }
  ~LogCapture() override { Log::RemoveSink(this); }
  void Write(LogLevel level, std::string_view text) override {
    lines.push_back(std::string(LogLevelName(level)) + ": " + std::string(text));
  }
  bool Has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

}  // namespace mt::testing
