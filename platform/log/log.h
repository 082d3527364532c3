// The platform log: information, warning and error lines, one global switch, and sinks.
//
// The switch (SetEnabled(false)) turns every later line off for the ordinary sinks (standard
// error, the log file). The trace still records every line, marked "suppressed", so that a run
// can be inspected after the ad kit has switched the log off. Writing is safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace mt {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);  // "info", "warning", "error"

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Sinks for standard error and for a file (appended, flushed per line). A file that cannot be
// opened gives a null sink and an error text.
std::unique_ptr<LogSink> MakeStderrLogSink();
std::unique_ptr<LogSink> OpenLogFile(const std::string& path, std::string* error);

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // The global switch; on at start.
  static void SetEnabled(bool enabled);
  static bool IsEnabled();

  // Sinks are not owned; detach before destroying one.
  static void AddSink(LogSink* sink);
  static void RemoveSink(LogSink* sink);
};

}  // namespace mt
