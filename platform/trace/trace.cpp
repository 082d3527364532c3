#include "platform/trace/trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

namespace mt {
namespace {

struct TraceState {
  // Recursive, because a sink or the stamp source may call back into Trace on the same thread, as
  // may a holder of Guard().
  std::recursive_mutex mutex;
  std::vector<TraceSink*> sinks;
  std::function<TraceStamp()> stamp;
};

TraceState& State() {
  // Built on first use, so it is ready even for calls made during static initialisation.
  static TraceState state;
  return state;
}

class TraceFile : public TraceSink {
 public:
  explicit TraceFile(std::ofstream out) : out_(std::move(out)) {}
  void Record(const nlohmann::ordered_json& event) override {
    // Replace invalid UTF-8 instead of throwing: a trace line must never stop the game.
    out_ << event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
};

double Rounded(double seconds) {
  // Keeps microseconds: 1.23456789 becomes 1.234568.
  return std::round(seconds * 1e6) / 1e6;
}

}  // namespace

std::unique_ptr<TraceSink> OpenTraceFile(const std::string& path, std::string* error) {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out) {
    if (error) *error = "cannot open trace file '" + path + "' for writing";
    return nullptr;
  }
  return std::make_unique<TraceFile>(std::move(out));
}

bool Trace::IsOn() {
  std::lock_guard lock(State().mutex);
  return !State().sinks.empty();
}

std::unique_lock<std::recursive_mutex> Trace::Guard() {
  return std::unique_lock<std::recursive_mutex>(State().mutex);
}

void Trace::Emit(const std::string& kind, nlohmann::json fields) {
  TraceState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.sinks.empty()) return;
  TraceStamp stamp = state.stamp ? state.stamp() : TraceStamp{};
  nlohmann::ordered_json event;
  event["frame"] = stamp.frame;
  event["t"] = Rounded(stamp.gameSeconds);
  event["rt"] = Rounded(stamp.realSeconds);
  event["kind"] = kind;
  if (fields.is_object()) {
    // The stamp and the kind are the trace's own: a field of the same name never replaces them.
    for (auto& [key, value] : fields.items())
      if (key != "frame" && key != "t" && key != "rt" && key != "kind") event[key] = value;
  }
  // Copy: a sink may detach itself (or another) while recording. A run has a few sinks: the
  // copy stays on the stack, with no allocation for each event.
  constexpr size_t kFew = 8;
  if (state.sinks.size() <= kFew) {
    std::array<TraceSink*, kFew> few;
    const size_t count = state.sinks.size();
    std::copy(state.sinks.begin(), state.sinks.end(), few.begin());
    for (size_t i = 0; i < count; ++i) few[i]->Record(event);
    return;
  }
  std::vector<TraceSink*> sinks = state.sinks;
  for (TraceSink* sink : sinks) sink->Record(event);
}

void Trace::AddSink(TraceSink* sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  if (sink && std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
}

void Trace::RemoveSink(TraceSink* sink) {
  std::lock_guard lock(State().mutex);
  std::erase(State().sinks, sink);
}

void Trace::SetStampSource(std::function<TraceStamp()> source) {
  std::lock_guard lock(State().mutex);
  State().stamp = std::move(source);
}

}  // namespace mt
