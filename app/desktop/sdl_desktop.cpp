/*
 * Adapts the SDL, mixer, offscreen and notification backends to the driver's factory interface.
 * SdlDesktopFactory creates a backend on each request and keeps none itself: ownership passes to
 * the caller through the returned pointers and closures. Where opening can fail, the backend's
 * reason text is passed on as the Failure of the result.
 */
#include "app/desktop/sdl_desktop.h"

#include "platform/audio/mixer/mixer_backend.h"
#include "platform/device/sdl/desktop_device.h"
#include "platform/input/sdl/sdl_events.h"
#include "platform/notifications/desktop/desktop_notifier.h"
#include "platform/render/offscreen/offscreen_backend.h"
#include "platform/render/sdl/window_backend.h"

namespace mt {
namespace {

// Shares ownership of one WindowBackend with whoever holds the pointer from render(), so the
// backend can outlive this wrapper.
class SdlWindow : public DesktopWindow {
 public:
  explicit SdlWindow(std::shared_ptr<WindowBackend> window) : window_(std::move(window)) {}

  std::shared_ptr<RenderBackend> render() override { return window_; }

  std::function<void()> EventPump(Engine& engine) override {
    // std::function needs a copyable callable, so the pump is held by a shared pointer: copies of
    // the closure drive the same pump, which lives until the last of them goes.
    auto pump = std::make_shared<SdlEventPump>(engine, *window_);
    return [pump] { pump->Pump(); };
  }

  double RefreshRate() const override { return window_->RefreshRate(); }

  std::optional<std::chrono::steady_clock::duration> LastPresent() const override {
    // Without this test a frame that presented nothing would report a duration that isn't its own.
    if (!window_->presented()) return std::nullopt;
    return window_->lastPresentDuration();
  }

 private:
  std::shared_ptr<WindowBackend> window_;
};

class SdlDesktopFactory : public DesktopFactory {
 public:
  Result<std::unique_ptr<DesktopWindow>> OpenWindow(int screenWidth, int screenHeight) override {
    auto window = std::make_shared<WindowBackend>();
    std::string why;
    if (!window->Open({.screenWidth = screenWidth, .screenHeight = screenHeight}, &why))
      return Failure(why);
    return std::unique_ptr<DesktopWindow>(std::make_unique<SdlWindow>(std::move(window)));
  }

  void DescribeDevice(Device& device) override { DescribeDesktopDevice(device); }

  Result<std::shared_ptr<SoundBackend>> OpenSound(const std::filesystem::path& assets) override {
    auto mixer = std::make_shared<MixerSoundBackend>();
    mixer->SetAssetFolder(assets);
    std::string why;
    if (!mixer->Open(&why)) return Failure(why);
    return std::shared_ptr<SoundBackend>(std::move(mixer));
  }

  std::shared_ptr<LinkBackend> MakeLinks() override { return std::make_shared<DesktopLinks>(); }

  Result<std::shared_ptr<NotificationDisplay>> OpenNotifier(const std::string& appName) override {
    std::string why;
    std::shared_ptr<NotificationDisplay> notices = OpenDesktopNotifier(appName, &why);
    // A null pointer is the sign of failure here, unlike the window and mixer, whose Open returns
    // false.
    if (!notices) return Failure(why);
    return notices;
  }

  ScriptRunner::ScreenshotWriter MakeScreenshots(Engine& engine) override {
    // The writer owns the screenshot object, so successive screenshots go through the same one.
    auto screenshots = std::make_shared<OffscreenScreenshots>(engine);
    return [screenshots](const std::string& path, std::string* error) {
      return screenshots->Write(path, error);
    };
  }
};

}  // namespace

DesktopFactory& SdlDesktop() {
  // Built on the first call and kept until the program or module ends, so callers may hold on to
  // the reference or its address.
  static SdlDesktopFactory factory;
  return factory;
}

DesktopSource LinkedDesktop() {
  return []() -> Result<DesktopFactory*> { return &SdlDesktop(); };
}

}  // namespace mt
