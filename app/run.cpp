#include "app/run.h"

#include <optional>
#include <thread>

#include "app/first_scene.h"
#include "app/frame_pacer.h"
#include "platform/input/sdl/sdl_events.h"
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
    auto frameStart = FramePacer::Clock::now();
    FrameTurn turn = loop.before ? loop.before(engine) : FrameTurn::Play;
    if (turn == FrameTurn::Stop) break;
    if (turn == FrameTurn::PlayLast) engine.Quit();
    if (loop.events) loop.events->Pump();
    engine.Frame();
    if (loop.after) loop.after(engine);
    if (pacer) {
      // With vsync the frame's presentation already waited for the display; a frame that
      // came back at once (a hidden or minimised window) still waits for its deadline.
      auto now = FramePacer::Clock::now();
      auto wait = pacer->Wait(now);
      if (!loop.vsynced || now - frameStart < pacer->period() / 4)
        std::this_thread::sleep_for(wait);
    }
  }
}

void EndGame(Engine& engine, int exitCode) {
  engine.Shutdown();
  Trace::Emit("run", {{"event", "end"}, {"exit", exitCode}});
}

}  // namespace mt
