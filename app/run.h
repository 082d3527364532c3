// One run of the game, set up and played the same way by every program that plays it: the
// executable's driver (headless or in a window, app/driver.h), the simulator's sessions
// (tools/simulate) and the soak (soak/, through the driver).
//
//   EngineSettings settings;                     // the run's clock, device and seed
//   RunSandboxes sandboxes = InstallSandboxes(settings.backends, {.closeSeconds = 1});
//   Engine engine(std::move(settings));
//   StartGame(engine, {{"headless", true}});     // traced as the run's start; the splash loads
//   PlayFrames(engine, {.before = ..., .after = ...});
//   EndGame(engine, exitCode);                   // shut down; traced as the run's end
#pragma once

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/frame_pacer.h"
#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "platform/sandboxes/device_sandboxes.h"

namespace mt {

class FrameTimes;

// No ad SDK and none of the device's SDKs exist here: every run has their sandboxes.
struct RunSandboxes {
  AdSandboxes ads;
  DeviceSandboxes device;
};

// Makes the sandboxes and installs them in `backends`; the run may still plan their outcomes
// until its engine is made.
RunSandboxes InstallSandboxes(BackendDefinition& backends, const AdSandboxSettings& ads = {},
                              DeviceSandboxSettings device = {});

// Starts the game on a new engine: traces the run's start ("run", event "start", with
// `fields`), registers the game's scenes and loads the splash screen.
void StartGame(Engine& engine, nlohmann::json fields);

// What each turn of the loop does before its frame.
enum class FrameTurn {
  Play,      // play the frame
  PlayLast,  // ask the engine to quit and play the frame, the run's last
  Stop,      // end the run now, without the frame
};

struct FrameLoop {
  // Before each frame; none: every frame is played. It may quit the engine itself.
  std::function<FrameTurn(Engine&)> before = nullptr;
  // After each frame, on the main thread; it may quit the engine.
  std::function<void(Engine&)> after = nullptr;
  // Pumps a window's events, after `before` had its turn; none headless.
  std::function<void()> events = nullptr;
  // Frames a second the loop keeps to by the wall clock (the display's rate); 0: as fast as
  // they come, as headless runs play.
  double framesPerSecond = 0;
  // How long the window's last present took; none when the frame presented nothing (or there
  // is no window). The pacer measures from it whether presents wait for the display.
  std::function<std::optional<FramePacer::Clock::duration>()> lastPresent = nullptr;
  // Where each frame's interval is recorded (`--frame-times`); none: nowhere.
  FrameTimes* frameTimes = nullptr;
};

// The main loop: plays frames until the engine is asked to quit or `before` stops it.
void PlayFrames(Engine& engine, const FrameLoop& loop);

// Ends the run: shuts the engine down and traces the run's end with its exit code.
void EndGame(Engine& engine, int exitCode);

// Puts the state the game keeps for the whole process back as a fresh process has it, so that
// the next run in this process (the simulator's worker plays one session after another) plays
// as if it were the first: the deployment read again from the settings, the ad ids, the remote
// ad-id file's loaded flag, the MAX SDK keys, the facade's pending reward and pause listeners,
// the rating popup's one offline message. What is kept for the live engine instead (the
// holders' instances and their quitting, the download ids) starts afresh with a new engine by
// itself. Between runs only: no engine may be live.
void ResetProcessState();

}  // namespace mt
