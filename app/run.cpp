/*
 * Carries one run from its sandboxes to its end, and clears what it left in the process before
 * another. The sandboxes must be in the backend definition before the engine is made from it. The
 * start is traced before the splash is asked for, then each turn of the loop runs `before`, the
 * events, the engine's frame and `after`, in that order, until a quit or a stop.
 */
#include "app/run.h"

#include <optional>
#include <thread>

#include "ads/config/add_ids.h"
#include "ads/config/ads_provider.h"
#include "ads/config/sdk_key_manager.h"
#include "ads/facade/adds_calling.h"
#include "ads/facade/popup_view.h"
#include "app/first_scene.h"
#include "app/frame_pacer.h"
#include "app/frame_times.h"
#include "config/deployment.h"
#include "platform/trace/trace.h"

namespace mt {

RunSandboxes InstallSandboxes(BackendDefinition& backends, const AdSandboxSettings& ads,
                              DeviceSandboxSettings device) {
  RunSandboxes sandboxes{AdSandboxes::Make(ads), DeviceSandboxes::Make(std::move(device))};
  sandboxes.ads.Install(backends);
  sandboxes.device.Install(backends);
  return sandboxes;
}

void StartGame(Engine& engine, nlohmann::json fields) {
  fields["event"] = "start";
  Trace::Emit("run", std::move(fields));
  RegisterScenes(engine);
  engine.LoadScene(scene::kSplash.name);
}

void PlayFrames(Engine& engine, const FrameLoop& loop) {
  std::optional<FramePacer> pacer;
  if (loop.framesPerSecond > 0) pacer.emplace(1.0 / loop.framesPerSecond);
  while (!engine.quitRequested()) {
    std::optional<FramePacer::Clock::duration> present;
    if (loop.lastPresent) present = loop.lastPresent();
    if (loop.frameTimes)
      loop.frameTimes->FrameStarts(FramePacer::Clock::now(), present.has_value());
    FrameTurn turn = loop.before ? loop.before(engine) : FrameTurn::Play;
    if (turn == FrameTurn::Stop) break;
    // The loop tests for a quit only at its top, so this frame and its `after` still run, while
    // Stop skips both.
    if (turn == FrameTurn::PlayLast) engine.Quit();
    if (loop.events) loop.events();
    engine.Frame();
    if (loop.after) loop.after(engine);
    if (pacer) {
      // A present that waited for the display paced the frame already; one that came back at
      // once (no real vsync, a hidden window) or no present at all waits for the deadline.
      present.reset();
      // Asked again because the value read at the top of the turn was taken before this frame, so
      // it tells of an earlier present.
      if (loop.lastPresent) present = loop.lastPresent();
      std::this_thread::sleep_for(pacer->Wait(FramePacer::Clock::now(), present));
    }
  }
}

void EndGame(Engine& engine, int exitCode) {
  engine.Shutdown();
  Trace::Emit("run", {{"event", "end"}, {"exit", exitCode}});
}

void ResetProcessState() {
  config::ReloadDeployment();
  AddIds::Reset();
  AdsProvider::ResetForNewRun();
  SdkKeyManager::Reset();
  AddsCalling::Reward.Clear();
  AddsCalling::onGamePaused.Clear();
  PopupView::internet = true;
}

}  // namespace mt
