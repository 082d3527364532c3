/*
 * Writes a script from the levels' taps, plays it through RunGame, and reports what happened as
 * text or JSON. While the game runs, two helpers fill one SoakReport: Tally, a trace sink, adds
 * the counts, warnings and any script failure, and the per-frame callback adds the frame number
 * and memory samples and lets Player answer dialogs and close promotions. The key strings that
 * Tally builds are a contract with Describe, which looks up the same strings and takes the "sdk "
 * ones apart, so the two must change together.
 */
#include "soak/soak_run.h"

#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "app/driver.h"
#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/trace/trace.h"
#include "soak/level_taps.h"
#include "soak/process_memory.h"
#include "soak/soak_script.h"

namespace mt::soak {
namespace {

namespace fs = std::filesystem;

// Limits the distinct texts kept for the report; the counts of warnings and errors go on past it.
constexpr size_t kWarningsKept = 20;

// A missing field reads as an empty string, and a value that is not a string as its JSON text.
// That is why a boolean can be compared with "true" and a line number can be put straight into a
// message.
std::string Text(const nlohmann::ordered_json& event, const char* field) {
  auto found = event.find(field);
  if (found == event.end()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

// Tallies the trace as it goes, by what each event was; it keeps no event. Called from any
// thread (the freeze watchdog traces from its own).
class Tally : public TraceSink {
 public:
  explicit Tally(SoakReport& report) : report_(report) {}

  void Record(const nlohmann::ordered_json& event) override {
    std::lock_guard lock(mutex_);
    std::string kind = Text(event, "kind");
    if (kind == "sdk") {
      std::string format = Text(event, "format");
      // An event of net "a", format "b" and op "c" becomes "sdk a b c", or "sdk a c" without a
      // format. Describe relies on the net coming second and the op last. Calls get the prefix
      // "sdk-call ", which its test for "sdk " does not match.
      std::string key = (Text(event, "dir") == "event" ? "sdk " : "sdk-call ") +
                        Text(event, "net") + " " + (format.empty() ? "" : format + " ") +
                        Text(event, "op");
      Add(key);
    } else if (kind == "scene") {
      Add("scene " + Text(event, "name"));
    } else if (kind == "activity") {
      // A completion goes under one key or the other, not both, so the total is the sum of the
      // two. Painted parts are counted the same way.
      Add(Text(event, "isMatched") == "true" ? "completed matched" : "completed");
    } else if (kind == "screen") {
      if (Text(event, "name").ends_with("Skip")) Add("skipped");
    } else if (kind == "paint") {
      Add(Text(event, "matched") == "true" ? "painted matched" : "painted");
    } else if (kind == "dialog" || kind == "app" || kind == "inhouse" || kind == "notification") {
      Add(kind + " " + Text(event, kind == "app" ? "event" : "op"));
    } else if (kind == "link" || kind == "timescale") {
      Add(kind);
    } else if (kind == "ad") {
      Add("ad " + Text(event, "call"));
    } else if (kind == "http" && Text(event, "event") == "request") {
      Add("http request");
      // This comes on top of "http request", so it counts a subset of the requests.
      if (!Text(event, "url").starts_with("http://127.0.0.1")) Add("http elsewhere");
    } else if (kind == "log") {
      std::string level = Text(event, "level");
      if (level != "warning" && level != "error") return;
      Add("log " + level);
      std::string text = Text(event, "text");
      // The size is tested first, so nothing more is inserted into seen_ once the list is full,
      // and a text seen before is not listed twice.
      if (report_.warnings.size() < kWarningsKept && seen_.insert(text).second)
        report_.warnings.push_back(level + ": " + text);
    } else if (kind == "script-failed" && report_.failure.empty()) {
      // Only the first script failure is kept, as a later one may just follow from it.
      report_.failure = fmt::format("the script failed at line {} ({}): {}", Text(event, "line"),
                                    Text(event, "text"), Text(event, "why"));
    }
  }

 private:
  void Add(const std::string& key) { ++report_.counts[key]; }

  SoakReport& report_;
  std::mutex mutex_;
  std::set<std::string> seen_;  // at most kWarningsKept texts
};

// What the soak's player does that a script cannot know when to do: it answers a dialog (the
// rating prompt, "No Internet!") a second after it shows, with "later", "no" or "ok" where the
// dialog has one, and closes a full-screen in-house promotion two seconds after it shows, with
// its close button's own call, as a player in a hurry does.
class Player {
 public:
  void AfterFrame(Engine& engine) {
    double now = engine.time().realTime;
    AnswerDialog(engine, now);
    if (IH_AdsManager* registry = IH_AdsManager::Instance()) {
      ClosePromotion(registry->InHouseAd, inHouseAdSince_, now);
      ClosePromotion(registry->Big, bigSince_, now);
    }
  }

 private:
  void AnswerDialog(Engine& engine, double now) {
    // With another dialog backend, or none, the cast gives null and no dialog is answered.
    auto* dialogs = dynamic_cast<DialogSandbox*>(engine.backends().Get<DialogBackend>());
    const DialogSandbox::Dialog* shown = dialogs ? dialogs->shown() : nullptr;
    if (shown == nullptr) {
      dialogSince_.reset();
      return;
    }
    // The clock starts on the first frame that finds the dialog open: seen at 12.0, it is answered
    // on the first frame at 13.0 or later.
    if (!dialogSince_) dialogSince_ = now;
    if (now - *dialogSince_ < 1) return;
    dialogs->AnswerToGoOn();
    // Cleared so that a dialog opening straight after this one gets a full second of its own.
    dialogSince_.reset();
  }

  // `since` is the caller's timer for this unit, so the two units are timed apart. A window that
  // exists but is not active in the hierarchy counts as closed and resets it.
  static void ClosePromotion(CrossPromoController* unit, std::optional<double>& since, double now) {
    SceneObject* window = unit ? unit->PromoWindow.get() : nullptr;
    if (window == nullptr || !window->ActiveInHierarchy()) {
      since.reset();
      return;
    }
    if (!since) since = now;
    if (now - *since < 2) return;
    unit->HideInhouseAd();
    since.reset();
  }

  std::optional<double> dialogSince_, inHouseAdSince_, bigSince_;
};

}  // namespace

// The pointer leads into `samples` and holds only until that vector changes; it is null when the
// minute has no sample.
const MemorySample* SoakReport::At(int minute) const {
  for (const MemorySample& sample : samples)
    if (sample.minute == minute) return &sample;
  return nullptr;
}

SoakReport RunSoak(const SoakOptions& options) {
  SoakReport report;
  // A folder of the run's own for the script and, unless one is named, the data folder.
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "mirotale-soak.XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    report.exitCode = kExitBadInput;
    report.failure = "cannot make a temporary folder: " + std::string(std::strerror(errno));
    return report;
  }
  fs::path work = pattern;

  RunOptions run;
  run.headless = true;
  run.seed = options.seed;
  run.traceFile = options.traceFile;
  run.dataDir = options.dataDir.empty() ? (work / "data").string() : options.dataDir;
  run.scriptFile =
      options.scriptFile.empty() ? (work / "soak.script").string() : options.scriptFile;
  {
    std::ofstream script(run.scriptFile, std::ios::binary | std::ios::trunc);
    // WorkOutLevelTaps runs engines of its own. It is called before the tally is attached, so
    // their events do not enter the report's counts.
    script << SoakScript(WorkOutLevelTaps(), RoundsFor(options.minutes));
    // The flush brings out write errors that buffering would hide, and the end of this block
    // closes the file before the game is started with it.
    if (!script.flush()) {
      report.exitCode = kExitBadInput;
      report.failure = "cannot write the script to '" + run.scriptFile + "'";
      fs::remove_all(work, error);
      return report;
    }
  }

  const int64_t frames = int64_t(options.minutes) * kFramesPerMinute;
  Player player;
  run.afterFrame = [&](Engine& engine) {
    int64_t frame = engine.time().frame;
    report.frames = frame;
    player.AfterFrame(engine);
    // Sampling comes before the quit below, so the last minute gets its sample too. At 3,600
    // frames a minute, frame 7,200 gives the sample for minute 2.
    if (frame % kFramesPerMinute == 0)
      report.samples.push_back({int(frame / kFramesPerMinute), ResidentBytes(), HeapInUseBytes()});
    if (frame >= frames) engine.Quit();
    if (options.stopAt > 0 && frame == options.stopAt * kFramesPerMinute) {
      // _exit drops unwritten stdio buffers, hence the flush. It also runs no destructors, so the
      // heap is left as it stood at this frame.
      std::fflush(nullptr);
      _exit(0);
    }
  };
  // Room for every sample up front, so that the samples do not grow the heap they measure.
  report.samples.reserve(size_t(options.minutes) + 1);

  Tally tally(report);
  Trace::AddSink(&tally);
  auto started = std::chrono::steady_clock::now();
  report.exitCode = RunGame(run);
  report.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The sink is a local object known to the trace by address, so it must be detached before this
  // function returns.
  Trace::RemoveSink(&tally);
  // Takes the generated script and the data folder with it, unless the options placed them
  // elsewhere.
  fs::remove_all(work, error);

  // The most specific cause wins: a script failure recorded by the tally stays, then comes a bad
  // exit code, and last a run that ended well but short of its frames.
  if (report.failure.empty() && report.exitCode != kExitOk)
    report.failure = fmt::format("the run ended with exit code {}", report.exitCode);
  if (report.failure.empty() && report.frames < frames)
    report.failure = fmt::format("the script ran out after {} of {} frames", report.frames, frames);
  return report;
}

}  // namespace mt::soak

namespace mt::soak {
namespace {

// 43210752 as 43,210,752.
std::string Bytes(int64_t bytes) {
  // The sign is set aside so that no comma can follow it: -123456 becomes -123,456, not -,123,456.
  std::string digits = std::to_string(bytes < 0 ? -bytes : bytes);
  // Works from the right: 43210752 has 8 digits, so commas go in at 5 and then at 2, and the loop
  // stops with 2 left.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return (bytes < 0 ? "-" : "") + digits;
}

std::string Growth(const char* what, std::optional<int64_t> from, std::optional<int64_t> to,
                   int fromMinute, int toMinute) {
  if (!from || !to) return fmt::format("{}: not measured in this build\n", what);
  return fmt::format("{} from minute {} to the end (minute {}): {} -> {} bytes, growth {} bytes\n",
                     what, fromMinute, toMinute, Bytes(*from), Bytes(*to), Bytes(*to - *from));
}

}  // namespace

std::string Describe(const SoakReport& report, int from) {
  std::string text =
      fmt::format("soak: {} frames ({:.1f} simulated minutes) in {:.1f} s of wall time: {}\n",
                  report.frames, double(report.frames) / double(kFramesPerMinute),
                  report.wallSeconds, report.ok() ? "played through" : "FAILED, " + report.failure);
  int64_t completed = report.count("completed") + report.count("completed matched");
  int64_t painted = report.count("painted") + report.count("painted matched");
  text += fmt::format(
      "play: {} levels started, {} completed ({} skipped), {} parts painted ({} with their own "
      "colour), {} main menus, {} level lists, {} returns to the app, {} dialogs answered, {} "
      "links\n",
      report.count("scene GamePlay"), completed, report.count("skipped"), painted,
      report.count("painted matched"), report.count("scene MainMenu"),
      report.count("scene LevelSelection"), report.count("app resume"),
      report.count("dialog answer"), report.count("link"));

  // Each network's SDK events, summed over its formats: "sdk NET [FORMAT] OP".
  std::map<std::string, std::map<std::string, int64_t>> networks;
  for (const auto& [key, count] : report.counts) {
    if (!key.starts_with("sdk ")) continue;
    // Four characters skip "sdk ". In "sdk a b c" the net ends at the next space and the op starts
    // after the last one, so both must be single words; the format between them is dropped and its
    // counts add up.
    size_t netEnd = key.find(' ', 4);
    std::string net = key.substr(4, netEnd - 4);
    std::string op = key.substr(key.rfind(' ') + 1);
    networks[net][op] += count;
  }
  text += "ad SDK events:\n";
  for (const auto& [net, ops] : networks) {
    text += "  " + net + ":";
    for (const auto& [op, count] : ops) text += fmt::format(" {} {}", op, count);
    text += "\n";
  }
  if (report.count("http elsewhere") > 0)
    text += fmt::format("{} HTTP requests went off this machine\n", report.count("http elsewhere"));

  auto series = [&](const char* title, auto field) {
    std::string line = std::string(title) + " at the end of each minute, MiB:";
    int column = 0;
    for (const MemorySample& sample : report.samples) {
      std::optional<int64_t> value = field(sample);
      // One sample without a value drops the whole series, rather than printing a line with gaps.
      if (!value) return;
      line += fmt::format("{}{:>3}: {:6.2f}", column++ % 10 == 0 ? "\n  " : "  ", sample.minute,
                          double(*value) / 1048576.0);
    }
    text += line + "\n";
  };
  series("resident memory", [](const MemorySample& sample) { return sample.resident; });
  series("heap in use", [](const MemorySample& sample) { return sample.heap; });
  const MemorySample* start = report.At(from);
  // When the requested minute has no sample, the first one stands in, and the text names the
  // minute really used.
  if (start == nullptr && !report.samples.empty()) start = &report.samples.front();
  const MemorySample* end = report.Last();
  if (start && end) {
    text += Growth("resident memory", start->resident, end->resident, start->minute, end->minute);
    text += Growth("heap in use", start->heap, end->heap, start->minute, end->minute);
    // A sample falls wherever a round happens to be (in a level, on a menu), which moves the
    // heap by some tens of kilobytes; the lowest of ten minutes is where a round leaves it.
    auto lowest = [&](int first, int last) {
      std::optional<int64_t> low;
      for (const MemorySample& sample : report.samples)
        if (sample.minute >= first && sample.minute <= last && sample.heap)
          low = low ? std::min(*low, *sample.heap) : *sample.heap;
      return low;
    };
    // Each window spans ten minutes. From minute 5 to 60 they are 5-14 and 51-60; the max keeps
    // the late one from reaching back before the start.
    int lastFirst = std::max(start->minute, end->minute - 9);
    std::optional<int64_t> early = lowest(start->minute, start->minute + 9);
    std::optional<int64_t> late = lowest(lastFirst, end->minute);
    // Overlapping windows could share their lowest sample, so the line is left out: from 5 to 20
    // the late window starts at 11, which is not past 14.
    if (early && late && lastFirst > start->minute + 9)
      text += fmt::format(
          "lowest heap in use of minutes {}-{} and of minutes {}-{}: {} -> {} bytes, growth {} "
          "bytes\n",
          start->minute, start->minute + 9, lastFirst, end->minute, Bytes(*early), Bytes(*late),
          Bytes(*late - *early));
  }
  text += fmt::format("warnings logged: {}, errors: {}\n", report.count("log warning"),
                      report.count("log error"));
  for (const std::string& warning : report.warnings) text += "  " + warning + "\n";
  return text;
}

}  // namespace mt::soak

namespace mt::soak {

std::string ToJson(const SoakReport& report) {
  nlohmann::ordered_json json = {
      {"frames", report.frames}, {"failure", report.failure}, {"wall_seconds", report.wallSeconds}};
  // A value that could not be measured is written as null, which keeps it apart from a real zero.
  auto measured = [](std::optional<int64_t> value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
  };
  nlohmann::ordered_json samples = nlohmann::ordered_json::array();
  for (const MemorySample& sample : report.samples)
    samples.push_back({{"minute", sample.minute},
                       {"resident", measured(sample.resident)},
                       {"heap", measured(sample.heap)}});
  json["samples"] = std::move(samples);
  json["counts"] = report.counts;
  json["warnings"] = report.warnings;
  // Gives one line of JSON. Logged texts may hold bytes that are not valid UTF-8; these are
  // replaced, where the default handler would throw and lose the report.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace mt::soak
