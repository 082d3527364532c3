#include "app/driver.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "ads/ui/tw_ads_safe_area.h"
#include "app/desktop.h"
#include "app/frame_times.h"
#include "app/run.h"
#include "config/deployment.h"
#include "platform/ads/ad_steps.h"
#include "platform/ads/consent/consent_steps.h"
#include "platform/android/android_steps.h"
#include "platform/device/data_file.h"
#include "platform/device/safe_area_profiles.h"
#include "platform/device/steps/device_steps.h"
#include "platform/dialogs/dialog_steps.h"
#include "platform/engine/engine.h"
#include "platform/links/links.h"
#include "platform/log/log.h"
#include "platform/render/covered_edges.h"
#include "platform/script/core_steps.h"
#include "platform/script/script_runner.h"
#include "platform/trace/trace.h"
#include "platform/ui/ui_steps.h"

namespace mt {
namespace {

// The sounds are synthesised by the build into its own assets folder; an installed copy (or a
// folder named by MIROTALE_ASSETS_DIR) has them among its assets.
std::filesystem::path SoundsAssetFolder() {
  std::error_code error;
  std::filesystem::path assets = config::AssetsFolder();
  if (std::filesystem::exists(assets / "sounds" / "pop.wav", error)) return assets;
  return MIROTALE_BUILT_ASSETS;
}

volatile std::sig_atomic_t g_interrupted = 0;

std::filesystem::path DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "mirotale";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/mirotale";
  return std::filesystem::current_path() / "mirotale-data";
}

class StdoutTrace : public TraceSink {
 public:
  void Record(const nlohmann::ordered_json& event) override {
    std::fputs(event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str(),
               stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

}  // namespace

bool ParseScreen(const std::string& text, int* width, int* height, float* dpi) {
  int w = 0, h = 0, consumed = 0;
  float d = 0;
  if (std::sscanf(text.c_str(), "%dx%d@%f%n", &w, &h, &d, &consumed) != 3 ||
      consumed != int(text.size()))
    return false;
  if (w < 16 || h < 16 || w > 16384 || h > 16384 || !(d >= 50 && d <= 2000)) return false;
  *width = w;
  *height = h;
  *dpi = d;
  return true;
}

ScriptLanguage MakeScriptLanguage() {
  ScriptLanguage language;
  AddCoreScriptSteps(language);
  AddAdSandboxSteps(language);
  AddConsentSteps(language);
  AddDialogSteps(language);
  AddAndroidSteps(language);
  AddDeviceSteps(language);
  AddUiSteps(language);
  return language;
}

namespace {

// The script's steps, every line checked before anything runs; nullopt (said on standard error)
// when the file cannot be read or a line is malformed.
std::optional<std::vector<ScriptStep>> ReadScript(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mirotale: cannot read script '%s'\n", file.c_str());
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  ParsedScript parsed = MakeScriptLanguage().Parse(text.str());
  if (parsed.error) {
    std::fprintf(stderr, "mirotale: script '%s' %s\n", file.c_str(), parsed.error->c_str());
    return std::nullopt;
  }
  return std::move(parsed.steps);
}

// Where the run's trace and log go, attached for the length of the run: the trace to its file
// or standard output, the log to standard error and to its file.
class RunSinks {
 public:
  RunSinks() = default;
  RunSinks(const RunSinks&) = delete;
  RunSinks& operator=(const RunSinks&) = delete;
  ~RunSinks() {
    if (fileLog_) Log::RemoveSink(fileLog_.get());
    if (stderrLog_) Log::RemoveSink(stderrLog_.get());
    if (trace_) Trace::RemoveSink(trace_.get());
  }

  // False (said on standard error) when a file cannot be opened.
  bool Open(const RunOptions& options) {
    std::string error;
    if (options.traceFile == "-") {
      trace_ = std::make_unique<StdoutTrace>();
    } else if (!options.traceFile.empty()) {
      trace_ = OpenTraceFile(options.traceFile, &error);
      if (!trace_) return Refuse(error);
    }
    if (trace_) Trace::AddSink(trace_.get());
    stderrLog_ = MakeStderrLogSink();
    Log::AddSink(stderrLog_.get());
    if (!options.logFile.empty()) {
      fileLog_ = OpenLogFile(options.logFile, &error);
      if (!fileLog_) return Refuse(error);
      Log::AddSink(fileLog_.get());
    }
    return true;
  }

 private:
  static bool Refuse(const std::string& error) {
    std::fprintf(stderr, "mirotale: %s\n", error.c_str());
    return false;
  }

  std::unique_ptr<TraceSink> trace_;
  std::unique_ptr<LogSink> stderrLog_, fileLog_;
};

// The engine's clock, device and seed as the options ask.
EngineSettings SettingsFor(const RunOptions& options) {
  EngineSettings settings;
  if (!options.headless) settings.clock = std::make_unique<MonotonicClock>();
  settings.device.screenWidth = options.screenWidth;
  settings.device.screenHeight = options.screenHeight;
  settings.device.dpi = options.dpi;
  // A screen wider than high is a device held sideways (the desktop reads it again below).
  settings.device.orientation = OrientationOfScreen(options.screenWidth, options.screenHeight);
  settings.device.systemMemoryMB = options.memoryMB;
  settings.device.dataFolder =
      options.dataDir.empty() ? DefaultDataFolder() : std::filesystem::path(options.dataDir);
  settings.seed = options.seed.value_or(options.headless ? 0u : std::random_device{}());
  return settings;
}

// What a run on the desktop has beside the sandboxes: a window where there is a display (else
// the game runs on without one), the mixer's sound, the system's link handler and, where a
// window is open and one answers, the desktop's notification service.
struct DesktopBackends {
  std::unique_ptr<DesktopWindow> window;
  std::shared_ptr<NotificationDisplay> notices;
};

DesktopBackends OpenDesktop(DesktopFactory& factory, EngineSettings& settings) {
  DesktopBackends desktop;
  Result<std::unique_ptr<DesktopWindow>> window =
      factory.OpenWindow(settings.device.screenWidth, settings.device.screenHeight);
  if (window)
    desktop.window = std::move(*window);
  else
    Log::Warning("No window (" + window.error() +
                 "); the game runs without one, and without sound");
  factory.DescribeDevice(settings.device);
  // The desktop is where the game is developed: simulated phones of the safe-area panels
  // apply here, never on a device.
  TwAds::TwAdsSafeArea::RunsInDevelopmentTools = true;
  if (desktop.window) {  // without a window, nobody is there to hear it
    Result<std::shared_ptr<SoundBackend>> sound = factory.OpenSound(SoundsAssetFolder());
    if (sound)
      settings.backends.sound = std::move(*sound);
    else
      Log::Warning("No sound (" + sound.error() + ")");
    settings.backends.render = desktop.window->render();
  }
  settings.backends.links = factory.MakeLinks();
  if (desktop.window) {
    Result<std::shared_ptr<NotificationDisplay>> notices = factory.OpenNotifier("Mirotale");
    if (notices)
      desktop.notices = std::move(*notices);
    else
      Log::Info("Notifications are not shown on the desktop: " + notices.error());
  }
  return desktop;
}

// The script's screenshots, through the desktop's offscreen drawing: the backends are asked
// for at the first screenshot, so that a run that takes none never loads them.
class Screenshots {
 public:
  Screenshots(Engine& engine, const DesktopSource& source) : engine_(engine), source_(source) {}

  bool Write(const std::string& path, std::string* error) {
    if (!writer_) {
      Result<DesktopFactory*> factory =
          source_ ? source_() : Failure("this program has no desktop backends");
      if (!factory) {
        *error = "no screenshot can be drawn: " + factory.error();
        // Said here as well: the ad kit may have switched the log off by now.
        if (!told_) std::fprintf(stderr, "mirotale: %s\n", error->c_str());
        told_ = true;
        return false;
      }
      writer_ = (*factory)->MakeScreenshots(engine_);
    }
    return writer_(path, error);
  }

 private:
  Engine& engine_;
  const DesktopSource& source_;
  ScriptRunner::ScreenshotWriter writer_;
  bool told_ = false;
};

// Plays the started game, the script's steps before each frame, until the script ends it, the
// window closes, the time limit or an interrupt; the run's exit code.
int PlayScript(Engine& engine, std::vector<ScriptStep> steps, const RunOptions& options,
               DesktopWindow* window) {
  Screenshots screenshots(engine, options.desktop);
  ScriptRunner runner(engine, std::move(steps),
                      [&screenshots](const std::string& path, std::string* why) {
                        return screenshots.Write(path, why);
                      });
  std::function<void()> events;
  if (window) events = window->EventPump(engine);
  bool scripted = !options.scriptFile.empty();
  g_interrupted = 0;
  auto previousHandler = std::signal(SIGINT, [](int) { g_interrupted = 1; });

  FrameTimes frameTimes;
  if (!options.frameTimesFile.empty() && !frameTimes.Open(options.frameTimesFile))
    Log::Warning("Frame times cannot be written to '" + options.frameTimesFile + "'");
  FrameLoop loop;
  loop.before = [&](Engine& e) {
    if (g_interrupted) return FrameTurn::Stop;
    if (scripted) {
      runner.BeforeFrame();
      if (runner.state() == ScriptRunner::State::Failed) return FrameTurn::Stop;
      if (runner.state() == ScriptRunner::State::Finished && options.seconds <= 0)
        return FrameTurn::PlayLast;
    }
    // The time limit is checked after the script had its turn at the time reached, so that a
    // step due right at the limit still counts; one still waiting then was cut short.
    if (options.seconds > 0 && e.time().realTime >= options.seconds) {
      if (scripted && runner.state() == ScriptRunner::State::Running)
        runner.Fail("the script had not finished when the run's --seconds limit of " +
                    fmt::format("{:g}", options.seconds) + " s ran out");
      e.Quit();
      return FrameTurn::Stop;
    }
    return FrameTurn::Play;
  };
  loop.after = options.afterFrame;
  loop.events = events;
  // The desktop loop keeps to the display's rate (60 frames a second without a window).
  if (!options.headless) loop.framesPerSecond = window ? window->RefreshRate() : 60.0;
  if (window) loop.lastPresent = [window] { return window->LastPresent(); };
  loop.frameTimes = &frameTimes;
  PlayFrames(engine, loop);
  std::signal(SIGINT, previousHandler);

  int code = runner.state() == ScriptRunner::State::Failed ? kExitScriptFailed : kExitOk;
  if (code != kExitOk)
    std::fprintf(stderr, "mirotale: script failed at %s\n", runner.failure().c_str());
  return code;
}

}  // namespace

int RunGame(const RunOptions& options) {
  std::vector<ScriptStep> steps;
  if (!options.scriptFile.empty()) {
    std::optional<std::vector<ScriptStep>> script = ReadScript(options.scriptFile);
    if (!script) return kExitBadInput;
    steps = std::move(*script);
  }
  ScreenInsets safeInsets;
  if (!options.safeArea.empty()) {
    std::string why;
    if (!ParseSafeArea(options.safeArea, options.screenWidth, options.screenHeight, &safeInsets,
                       &why)) {
      std::fprintf(stderr, "mirotale: --safe-area %s\n", why.c_str());
      return kExitBadInput;
    }
  }
  RunSinks sinks;
  if (!sinks.Open(options)) return kExitBadInput;

  EngineSettings settings = SettingsFor(options);
  // A folder that cannot be written would save nothing the player does: refused at once.
  if (Result<void> writable = CheckWritableFolder(settings.device.dataFolder); !writable) {
    std::fprintf(stderr, "mirotale: %s\n", writable.error().c_str());
    return kExitBadInput;
  }
  // Headless: no backend but the sandboxes (nothing drawn but the script's screenshots,
  // silence, links only recorded).
  DesktopBackends desktop;
  if (!options.headless) {
    Result<DesktopFactory*> factory =
        options.desktop ? options.desktop() : Failure("this program has no desktop backends");
    if (!factory) {
      std::fprintf(stderr, "mirotale: no window can be opened: %s\n", factory.error().c_str());
      return kExitNoDesktop;
    }
    desktop = OpenDesktop(**factory, settings);
  }
  // A simulated phone's covered edges, in every run that asks for them: set after the desktop's
  // own description of the device, which has none.
  settings.device.safeInsets = safeInsets;
  // Headless, a shown full-screen ad closes by itself after a real second; in the window it
  // waits for the player.
  AdSandboxSettings adSettings;
  if (!options.headless) adSettings.closeSeconds.reset();
  InstallSandboxes(settings.backends, adSettings, {.notices = desktop.notices});

  Engine engine(std::move(settings));
  StartGame(engine, {{"headless", options.headless},
                     {"screen", {options.screenWidth, options.screenHeight, options.dpi}},
                     {"safe_insets",
                      {safeInsets.left, safeInsets.top, safeInsets.right, safeInsets.bottom}},
                     {"memory", options.memoryMB}});
  if (!options.safeArea.empty()) {
    const SafeAreaProfile* phone = FindSafeAreaProfile(options.safeArea);
    ShowCoveredEdges(engine, {.notch = phone && phone->notch, .homeBar = phone && phone->homeBar});
  }
  int code = PlayScript(engine, std::move(steps), options, desktop.window.get());
  EndGame(engine, code);
  return code;
}

}  // namespace mt
