// The game in a browser: the WebAssembly build's run. main() mounts the data folder on
// IndexedDB and returns; once the saved data has been read back, the run is made on the heap
// and the browser's frame callback drives it, one engine frame per display frame (the browser
// owns the loop: nothing of the run may live on main's stack, and nothing blocks).
//
// The page (index.html) may name settings in settings.json beside it; they reach the game as
// the environment its settings are read from (config/settings.h). Two are the page's own:
// MIROTALE_WEB_SCREEN ("WIDTHxHEIGHT@DPI": a fixed device screen instead of the page's, which
// the window then fits, as the browser test uses) and MIROTALE_WEB_TRACE ("1": every trace event
// as a console line "mirotale-trace {...}").
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/driver.h"
#include "app/first_scene.h"
#include "config/deployment.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/ads.h"
#include "platform/ads/consent/consent_sandbox.h"
#include "platform/android/android_system.h"
#include "platform/audio/mixer/mixer_backend.h"
#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/input/sdl/sdl_events.h"
#include "platform/log/log.h"
#include "platform/notifications/notification_sandbox.h"
#include "platform/render/sdl/window_backend.h"
#include "platform/trace/trace.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/web/web_backends.h"

namespace mt {
namespace {

constexpr const char* kDataFolder = "/data";

class ConsoleTrace : public TraceSink {
 public:
  void Record(const nlohmann::ordered_json& event) override {
    std::string line = "mirotale-trace " +
                       event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::puts(line.c_str());
  }
};

// Everything the run holds, for as long as the page shows it.
struct WebRun {
  std::unique_ptr<LogSink> log = MakeStderrLogSink();
  std::unique_ptr<TraceSink> trace;
  std::shared_ptr<WindowBackend> window;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<SdlEventPump> events;
  long long frames = 0;
  std::vector<float> frameMs;  // the work of each frame since the page last asked (a window)

  ~WebRun() {
    events.reset();
    if (engine) engine->Shutdown();
    engine.reset();
    if (trace) Trace::RemoveSink(trace.get());
    Log::RemoveSink(log.get());
  }
};

WebRun* g_run = nullptr;

void Frame(void* arg) {
  auto* run = static_cast<WebRun*>(arg);
  double started = emscripten_get_now();
  if (run->events) run->events->Pump();
  run->engine->Frame();
  WebStorage::AfterFrame();
  if (run->frameMs.size() < 100000)
    run->frameMs.push_back(static_cast<float>(emscripten_get_now() - started));
  if (++run->frames == 1)
    EM_ASM({
      if (self.performance) performance.mark('mirotale-first-frame');
    });
  if (run->engine->quitRequested()) {
    emscripten_cancel_main_loop();
    g_run = nullptr;
    delete run;
    EM_ASM({
      if (Module.mtQuit) Module.mtQuit();
    });
  }
}

void Start() {
  auto run = std::make_unique<WebRun>();
  Log::AddSink(run->log.get());
  if (const char* trace = std::getenv("MIROTALE_WEB_TRACE"); trace && std::string(trace) == "1") {
    run->trace = std::make_unique<ConsoleTrace>();
    Trace::AddSink(run->trace.get());
  }

  EngineSettings settings;
  settings.clock = std::make_unique<MonotonicClock>();
  WebScreen page = ReadWebScreen();
  settings.device.screenWidth = page.width;
  settings.device.screenHeight = page.height;
  settings.device.dpi = page.dpi;
  settings.device.safeInsets = {page.insetLeft, page.insetTop, page.insetRight, page.insetBottom};
  if (const char* fixed = std::getenv("MIROTALE_WEB_SCREEN"); fixed && *fixed) {
    if (ParseScreen(fixed, &settings.device.screenWidth, &settings.device.screenHeight,
                    &settings.device.dpi))
      settings.device.safeInsets = {};
    else
      Log::Warning(std::string("MIROTALE_WEB_SCREEN '") + fixed +
                   "' is not WIDTHxHEIGHT@DPI; the page's screen is used");
  }
  settings.device.systemMemoryMB = 2048;
  settings.device.dataFolder = kDataFolder;
  settings.seed = static_cast<uint32_t>(emscripten_get_now() * 1000.0);

  // The canvas fills the page; the window backend draws the device screen into it, and SDL
  // follows the page's size as it changes (a rotation).
  setenv("SDL_VIDEODRIVER", "emscripten", 0);
  run->window = std::make_shared<WindowBackend>();
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  std::string why;
  if (!run->window->Open({.screenWidth = settings.device.screenWidth,
                          .screenHeight = settings.device.screenHeight,
                          .windowHeight = std::max(320, int(cssHeight))},
                         &why)) {
    Log::Error("The page cannot draw (" + why + ")");
    return;
  }
  settings.backends.render = run->window;
  auto mixer = std::make_shared<MixerSoundBackend>();
  mixer->SetAssetFolder(config::AssetsFolder());
  if (mixer->Open(&why))
    settings.backends.sound = mixer;
  else
    Log::Warning("No sound (" + why + ")");
  UnlockSoundOnFirstTouch();
  settings.backends.links = std::make_shared<WebLinks>();

  // The ad networks and the device's services are the same sandboxes as on the desktop; shown
  // full-screen ads wait for the player.
  AdSandboxSettings adSettings;
  adSettings.closeSeconds.reset();
  AdSandboxes ads = AdSandboxes::Make(adSettings);
  ads.Install(settings.backends);
  settings.backends.Set<DialogBackend>(std::make_shared<DialogSandbox>());
  settings.backends.Set<ConsentBackend>(std::make_shared<ConsentSandbox>());
  settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
  settings.backends.Set<NotificationBackend>(
      std::make_shared<NotificationSandbox>(std::make_shared<WebNotificationDisplay>()));

  Device device = settings.device;
  run->engine = std::make_unique<Engine>(std::move(settings));
  Trace::Emit("run", {{"event", "start"},
                      {"headless", false},
                      {"web", true},
                      {"screen", {device.screenWidth, device.screenHeight, device.dpi}},
                      {"safe_insets",
                       {device.safeInsets.left, device.safeInsets.top, device.safeInsets.right,
                        device.safeInsets.bottom}}});
  RegisterScenes(*run->engine);
  run->engine->LoadScene(scene::kSplash.name);
  run->events = std::make_unique<SdlEventPump>(*run->engine, *run->window);
  g_run = run.release();
  emscripten_set_main_loop_arg(Frame, g_run, 0, false);
}

}  // namespace
}  // namespace mt

// The page's read-only hooks, for its browser test (tests/web): where to tap, and what a label
// says. mt_web_locate gives the centre, on the device screen, of "ad-close" (the close button of
// the full-screen ad shown) or of the active object at a path; false when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE int mt_web_locate(const char* what, float* xy) {
  if (!mt::g_run || !mt::g_run->engine) return 0;
  mt::Engine& engine = *mt::g_run->engine;
  std::optional<mt::ScreenPoint> centre;
  if (std::string_view(what) == "ad-close") {
    if (mt::AdScreen* screen = mt::AdScreen::Find(engine); screen && screen->shown())
      centre = screen->CloseButton().Centre();
  } else if (mt::SceneObject* object = engine.FindPath(what);
             object && object->ActiveInHierarchy()) {
    if (auto* rect = object->Get<mt::UiRect>()) centre = rect->ScreenBounds().Centre();
  }
  if (!centre) return 0;
  xy[0] = centre->x;
  xy[1] = centre->y;
  return 1;
}

// The text of the label at `path`; empty when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mt_web_text(const char* path) {
  static std::string text;
  text.clear();
  if (mt::g_run && mt::g_run->engine)
    if (mt::SceneObject* object = mt::g_run->engine->FindPath(path))
      if (auto* label = object->Get<mt::Text>()) text = label->text;
  return text.c_str();
}

// The work of the frames since the last call, in milliseconds: their count, mean, 95th
// percentile and longest (what the page's frame callback spends in the game, drawing included).
extern "C" EMSCRIPTEN_KEEPALIVE int mt_web_frame_times(float* out) {
  if (!mt::g_run) return 0;
  std::vector<float> samples = std::exchange(mt::g_run->frameMs, {});
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  double sum = 0;
  for (float ms : samples) sum += ms;
  out[0] = static_cast<float>(sum / double(samples.size()));
  out[1] = samples[samples.size() * 95 / 100];
  out[2] = samples.back();
  return static_cast<int>(samples.size());
}

// How many write-backs of the data folder to IndexedDB have finished.
extern "C" EMSCRIPTEN_KEEPALIVE int mt_web_saved_count() {
  return mt::WebStorage::durableWrites();
}

int main() {
  // The assets are packed into the page's data file under /assets (app/web/CMakeLists.txt).
  setenv("MIROTALE_ASSETS_DIR", "/assets", 0);
  mt::WebStorage::Mount(mt::kDataFolder, mt::Start);
  return 0;
}
