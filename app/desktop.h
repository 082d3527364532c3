// The desktop backends as the driver asks for them: the window with its events and pace, the
// mixer's sound, the desktop's link handler and notifications, and the offscreen drawing of
// headless screenshots. They stand on SDL2, SDL2_ttf, SDL2_mixer, cairo and libnotify, which
// most runs never use (a headless run without a screenshot draws nothing), so the executable
// does not link them: it opens them on first need from the desktop module beside it
// (app/desktop_module.h). Tests, benchmarks and the soak link the same backends in
// (app/desktop/sdl_desktop.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/links/links.h"
#include "platform/notifications/notifications.h"
#include "platform/render/frame_renderer.h"
#include "platform/result/result.h"
#include "platform/script/script_runner.h"

namespace mt {

// An open desktop window that shows the device screen.
class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;
  // The window as the engine's render backend.
  virtual std::shared_ptr<RenderBackend> render() = 0;
  // Starts handing the window's events (pointer, focus, closing) to `engine`; the result is
  // called once a frame, before Engine::Frame. Both must outlive it.
  virtual std::function<void()> EventPump(Engine& engine) = 0;
  // The display's refresh rate in frames per second.
  virtual double RefreshRate() const = 0;
  // How long the last frame's present took; none when that frame presented nothing.
  virtual std::optional<std::chrono::steady_clock::duration> LastPresent() const = 0;
};

// Makes the desktop backends. Every member is called on the main thread.
class DesktopFactory {
 public:
  virtual ~DesktopFactory() = default;
  // Opens a window for a device screen of this size, shown with an empty first frame; the
  // reason when there is no display or it cannot be made.
  virtual Result<std::unique_ptr<DesktopWindow>> OpenWindow(int screenWidth, int screenHeight) = 0;
  // Fills in what the desktop knows of the device (system memory, orientation, safe area); the
  // screen size and dpi are kept.
  virtual void DescribeDevice(Device& device) = 0;
  // The audio device's sound, relative clip paths looked up in `assets`; the reason when there
  // is no audio device.
  virtual Result<std::shared_ptr<SoundBackend>> OpenSound(const std::filesystem::path& assets) = 0;
  // Opens links with the desktop's handler.
  virtual std::shared_ptr<LinkBackend> MakeLinks() = 0;
  // The desktop's display of delivered notifications; the reason when there is none.
  virtual Result<std::shared_ptr<NotificationDisplay>> OpenNotifier(const std::string& appName) = 0;
  // The script's screenshot step: draws the engine's current frame offscreen and writes it as
  // a PNG file. `engine` must outlive the writer.
  virtual ScriptRunner::ScreenshotWriter MakeScreenshots(Engine& engine) = 0;
};

// Where a program's desktop backends come from, asked when a run first needs one: the factory,
// or why there is none (said in the log by the source).
using DesktopSource = std::function<Result<DesktopFactory*>()>;

// The module's entry point, a C function of this name and type: the factory when the module
// was built for this `version` of the interface above, else null. The version changes with
// every change of the interface, so that a module left from another build is refused rather
// than called.
inline constexpr int kDesktopInterfaceVersion = 1;
inline constexpr const char* kDesktopEntryPoint = "mirotale_desktop_factory";
using DesktopEntryPoint = DesktopFactory* (*)(int version);

}  // namespace mt
