// The run trace: one JSON object per line for every observable event (log lines, screen names,
// preference writes, scene loads, ...). Integration tests, benchmarks and people read it to see
// what a headless run did. The trace is off until a sink is attached; emitting then costs nothing.
// Emitting is safe from any thread (the freeze watchdog reports from its own); sinks are called
// one event at a time, and readers of an in-memory sink hold Trace::Guard() while they read.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mt {

// When an event happened: the frame number and the game and real clocks, in seconds.
struct TraceStamp {
  long long frame = 0;
  double gameSeconds = 0;
  double realSeconds = 0;
};

// Receives every trace event as a complete JSON object (stamp and kind included).
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void Record(const nlohmann::ordered_json& event) = 0;
};

// Writes one event per line to a file, flushed per line so that a killed run keeps its trace.
std::unique_ptr<TraceSink> OpenTraceFile(const std::string& path, std::string* error);

// Keeps every event in memory; the script driver's conditions and the tests read it.
class TraceMemory : public TraceSink {
 public:
  void Record(const nlohmann::ordered_json& event) override { events.push_back(event); }
  std::vector<nlohmann::ordered_json> events;
};

class Trace {
 public:
  static bool IsOn();
  // Emits {"frame","t","rt","kind", ...fields}. Fields must be a JSON object.
  static void Emit(const std::string& kind, nlohmann::json fields = nlohmann::json::object());

  static void AddSink(TraceSink* sink);
  static void RemoveSink(TraceSink* sink);
  // The engine tells the trace where to read the time of each event. The source may be called
  // from any thread.
  static void SetStampSource(std::function<TraceStamp()> source);
  // Holds off every other emitter while an in-memory sink is read.
  static std::unique_lock<std::recursive_mutex> Guard();
};

}  // namespace mt
