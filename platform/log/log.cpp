/*
 * Passes every log line through Log::Write, which holds one process-wide lock while it records the
 * line in the trace and then, if the switch is on, hands it to the registered sinks in the order
 * they were added. The switch, the sink list and the lock live in one shared state. The sinks made
 * here are returned unregistered and get lines only after AddSink.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/trace/trace.h"

namespace mt {
namespace {

struct LogState {
  // Recursive, so a sink that logs from its own Write re-enters on the same thread instead of
  // deadlocking.
  std::recursive_mutex mutex;
  std::atomic<bool> enabled = true;
  std::vector<LogSink*> sinks;
};

LogState& State() {
  static LogState state;
  return state;
}

class StderrSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override {
    // The level name is a literal and so null-terminated; the text may not be, hence the explicit
    // length.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level).data(), static_cast<int>(text.size()),
                 text.data());
  }
};

class FileSink : public LogSink {
 public:
  explicit FileSink(std::ofstream out) : out_(std::move(out)) {}
  void Write(LogLevel level, std::string_view text) override {
    out_ << '[' << LogLevelName(level) << "] " << text << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
};

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

std::unique_ptr<LogSink> MakeStderrLogSink() {
  return std::make_unique<StderrSink>();
}

std::unique_ptr<LogSink> OpenLogFile(const std::string& path, std::string* error) {
  std::ofstream out(path, std::ios::out | std::ios::app);
  if (!out) {
    if (error) *error = "cannot open log file '" + path + "' for writing";
    return nullptr;
  }
  return std::make_unique<FileSink>(std::move(out));
}

void Log::Info(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
  Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  Trace::Emit("log", {{"level", LogLevelName(level)},
                      {"text", std::string(text)},
                      {"suppressed", !state.enabled}});
  if (!state.enabled) return;
  // Looping over a copy stays valid when a sink adds or removes sinks during its Write.
  std::vector<LogSink*> sinks = state.sinks;
  for (LogSink* sink : sinks) sink->Write(level, text);
}

void Log::SetEnabled(bool enabled) {
  State().enabled = enabled;
}
bool Log::IsEnabled() {
  return State().enabled;
}

void Log::AddSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  if (sink && std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
  // Waits for a line being written on another thread, so no other thread still uses the sink once
  // this returns.
  std::lock_guard lock(State().mutex);
  std::erase(State().sinks, sink);
}

}  // namespace mt
