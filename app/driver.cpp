#include "app/driver.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "ads/ui/tw_ads_safe_area.h"
#include "app/first_scene.h"
#include "app/frame_pacer.h"
#include "config/deployment.h"
#include "platform/ads/ad_steps.h"
#include "platform/ads/ads.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/ads/consent/consent_steps.h"
#include "platform/android/android_steps.h"
#include "platform/android/android_system.h"
#include "platform/audio/mixer/mixer_backend.h"
#include "platform/device/data_file.h"
#include "platform/device/links.h"
#include "platform/device/safe_area_profiles.h"
#include "platform/device/sdl/desktop_device.h"
#include "platform/dialogs/dialog_sandbox.h"
#include "platform/dialogs/dialog_steps.h"
#include "platform/engine/engine.h"
#include "platform/input/sdl/sdl_events.h"
#include "platform/log/log.h"
#include "platform/notifications/desktop/desktop_notifier.h"
#include "platform/notifications/notification_sandbox.h"
#include "platform/render/covered_edges.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/sdl/window_backend.h"
#include "platform/script/core_steps.h"
#include "platform/script/script_runner.h"
#include "platform/trace/trace.h"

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

// Attaches a sink for the length of the run.
template <class Sink, void (*Add)(Sink*), void (*Remove)(Sink*)>
struct Attached {
  explicit Attached(std::unique_ptr<Sink> owned) : sink(std::move(owned)) { Add(sink.get()); }
  ~Attached() {
    if (sink) Remove(sink.get());
  }
  std::unique_ptr<Sink> sink;
};
using AttachedTrace = Attached<TraceSink, Trace::AddSink, Trace::RemoveSink>;
using AttachedLog = Attached<LogSink, Log::AddSink, Log::RemoveSink>;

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
  return language;
}

int RunGame(const RunOptions& options) {
  std::vector<ScriptStep> steps;
  if (!options.scriptFile.empty()) {
    std::ifstream in(options.scriptFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "mirotale: cannot read script '%s'\n", options.scriptFile.c_str());
      return kExitBadInput;
    }
    std::stringstream text;
    text << in.rdbuf();
    ParsedScript parsed = MakeScriptLanguage().Parse(text.str());
    if (parsed.error) {
      std::fprintf(stderr, "mirotale: script '%s' %s\n", options.scriptFile.c_str(),
                   parsed.error->c_str());
      return kExitBadInput;
    }
    steps = std::move(parsed.steps);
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

  std::unique_ptr<TraceSink> traceSink;
  if (options.traceFile == "-") {
    traceSink = std::make_unique<StdoutTrace>();
  } else if (!options.traceFile.empty()) {
    std::string error;
    traceSink = OpenTraceFile(options.traceFile, &error);
    if (!traceSink) {
      std::fprintf(stderr, "mirotale: %s\n", error.c_str());
      return kExitBadInput;
    }
  }
  AttachedTrace trace(std::move(traceSink));
  AttachedLog stderrLog(MakeStderrLogSink());
  std::unique_ptr<LogSink> fileSink;
  if (!options.logFile.empty()) {
    std::string error;
    fileSink = OpenLogFile(options.logFile, &error);
    if (!fileSink) {
      std::fprintf(stderr, "mirotale: %s\n", error.c_str());
      return kExitBadInput;
    }
  }
  AttachedLog fileLog(std::move(fileSink));

  EngineSettings settings;
  if (!options.headless) settings.clock = std::make_unique<MonotonicClock>();
  settings.device.screenWidth = options.screenWidth;
  settings.device.screenHeight = options.screenHeight;
  settings.device.dpi = options.dpi;
  settings.device.systemMemoryMB = options.memoryMB;
  settings.device.dataFolder =
      options.dataDir.empty() ? DefaultDataFolder() : std::filesystem::path(options.dataDir);
  settings.seed = options.seed.value_or(options.headless ? 0u : std::random_device{}());
  // A folder that cannot be written would save nothing the player does: refused at once.
  if (Result<void> writable = CheckWritableFolder(settings.device.dataFolder); !writable) {
    std::fprintf(stderr, "mirotale: %s\n", writable.error().c_str());
    return kExitBadInput;
  }

  // The backends, all chosen here. Headless: none (nothing drawn but the script's screenshots,
  // silence, links only recorded). The desktop: a window where there is a display (else the game
  // runs on without one), the mixer's sound and the system's link handler.
  std::shared_ptr<WindowBackend> window;
  if (!options.headless) {
    window = std::make_shared<WindowBackend>();
    std::string why;
    if (!window->Open({.screenWidth = settings.device.screenWidth,
                       .screenHeight = settings.device.screenHeight},
                      &why)) {
      Log::Warning("No window (" + why + "); the game runs without one, and without sound");
      window.reset();
    }
    DescribeDesktopDevice(settings.device);
    // The desktop is where the game is developed: simulated phones of the safe-area panels
    // apply here, never on a device.
    TwAds::TwAdsSafeArea::RunsInDevelopmentTools = true;
    auto mixer = std::make_shared<MixerSoundBackend>();
    mixer->SetAssetFolder(SoundsAssetFolder());
    if (window && mixer->Open(&why))  // without a window, nobody is there to hear it
      settings.backends.sound = mixer;
    else if (window)
      Log::Warning("No sound (" + why + ")");
    settings.backends.render = window;
    settings.backends.links = std::make_shared<DesktopLinks>();
  }
  // A simulated phone's covered edges, in every run that asks for them.
  settings.device.safeInsets = safeInsets;
  // No ad SDK exists here: the three networks are sandboxes in every run. Headless, a shown
  // full-screen ad closes by itself after a real second; in the window it waits for the player.
  AdSandboxSettings adSettings;
  if (!options.headless) adSettings.closeSeconds.reset();
  AdSandboxes ads = AdSandboxes::Make(adSettings);
  ads.Install(settings.backends);

  // The stand-ins for the SDKs and system services of the device, in every run: the consent
  // service, the native dialogs, local notifications (shown by
  // the desktop's notification service where a window is open and one answers) and the Android
  // system. They keep their state in the data folder, as the real ones keep theirs on the device.
  settings.backends.Set<DialogBackend>(std::make_shared<DialogSandbox>());
  settings.backends.Set<ConsentBackend>(std::make_shared<ConsentSandbox>());
  settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
  std::shared_ptr<NotificationDisplay> desktopNotices;
  if (window) {
    std::string why;
    desktopNotices = OpenDesktopNotifier("Mirotale", &why);
    if (!desktopNotices) Log::Info("Notifications are not shown on the desktop: " + why);
  }
  settings.backends.Set<NotificationBackend>(
      std::make_shared<NotificationSandbox>(std::move(desktopNotices)));

  Engine engine(std::move(settings));
  Trace::Emit("run", {{"event", "start"},
                      {"headless", options.headless},
                      {"screen", {options.screenWidth, options.screenHeight, options.dpi}},
                      {"safe_insets",
                       {safeInsets.left, safeInsets.top, safeInsets.right, safeInsets.bottom}},
                      {"memory", options.memoryMB}});
  if (!options.safeArea.empty()) {
    const SafeAreaProfile* phone = FindSafeAreaProfile(options.safeArea);
    ShowCoveredEdges(engine, {.notch = phone && phone->notch, .homeBar = phone && phone->homeBar});
  }
  RegisterScenes(engine);
  engine.LoadScene(scene::kSplash.name);

  OffscreenScreenshots screenshots(engine);
  ScriptRunner runner(engine, std::move(steps),
                      [&screenshots](const std::string& path, std::string* why) {
                        return screenshots.Write(path, why);
                      });
  std::unique_ptr<SdlEventPump> events;
  if (window) events = std::make_unique<SdlEventPump>(engine, *window);
  bool scripted = !options.scriptFile.empty();
  g_interrupted = 0;
  auto previousHandler = std::signal(SIGINT, [](int) { g_interrupted = 1; });

  // The desktop loop keeps to the display's rate (60 frames a second without a window).
  std::optional<FramePacer> pacer;
  if (!options.headless) pacer.emplace(1.0 / (window ? window->RefreshRate() : 60.0));
  bool vsynced = window && window->vsync();
  while (!engine.quitRequested() && !g_interrupted) {
    auto frameStart = FramePacer::Clock::now();
    if (scripted) {
      runner.BeforeFrame();
      if (runner.state() == ScriptRunner::State::Failed) break;
      if (runner.state() == ScriptRunner::State::Finished && !engine.quitRequested() &&
          options.seconds <= 0)
        engine.Quit();
    }
    // The time limit is checked after the script had its turn at the time reached, so that a
    // step due right at the limit still counts; one still waiting then was cut short.
    if (options.seconds > 0 && engine.time().realTime >= options.seconds) {
      if (scripted && runner.state() == ScriptRunner::State::Running)
        runner.Fail("the script had not finished when the run's --seconds limit of " +
                    fmt::format("{:g}", options.seconds) + " s ran out");
      engine.Quit();
      break;
    }
    if (events) events->Pump();
    engine.Frame();
    if (options.afterFrame) options.afterFrame(engine);
    if (pacer) {
      // With vsync the frame's presentation already waited for the display; a frame that
      // came back at once (a hidden or minimised window) still waits for its deadline.
      auto now = FramePacer::Clock::now();
      auto wait = pacer->Wait(now);
      if (!vsynced || now - frameStart < pacer->period() / 4) std::this_thread::sleep_for(wait);
    }
  }
  std::signal(SIGINT, previousHandler);

  int code = runner.state() == ScriptRunner::State::Failed ? kExitScriptFailed : kExitOk;
  if (code != kExitOk)
    std::fprintf(stderr, "mirotale: script failed at %s\n", runner.failure().c_str());
  engine.Shutdown();
  Trace::Emit("run", {{"event", "end"}, {"exit", code}});
  return code;
}

}  // namespace mt
