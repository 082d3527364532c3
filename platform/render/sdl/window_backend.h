// The window backend: an SDL2 desktop window that shows the device screen. It opens in the
// device screen's portrait shape, sized to fit the desktop, and can be resized freely: the
// screen is scaled to fit the window and centred, with dark margins. On high-density displays
// it draws at the display's full pixel resolution, so shapes and texts stay sharp.
//
// The game always sees the device screen (Engine::device()); WindowToScreen() turns a point
// of the window into a point of that screen, for the input backend.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/pointer.h"
#include "platform/render/frame_renderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace mt {

class FramePainter;

struct WindowSettings {
  std::string title = "Mirotale";
  int screenWidth = 1080;  // the device screen, in pixels
  int screenHeight = 1920;
  // The window's height in window units; 0: about 85% of the display's usable height.
  int windowHeight = 0;
};

class WindowBackend : public RenderBackend {
 public:
  WindowBackend();
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  // Opens the window and shows it with a first frame, the empty device screen; false with an
  // error text when there is no display or SDL fails.
  bool Open(const WindowSettings& settings, std::string* error);
  bool open() const { return window_ != nullptr; }
  uint32_t windowId() const;

  // Draws the frame and shows it, unless it shows what the window shows already.
  void DrawFrame(const FrameModel& frame) override;
  // The last DrawFrame drew and presented its frame; how long presenting it took (a present
  // that waits for the display's blank takes up to a period), and SDL's tick count (as events
  // are stamped) when it was shown.
  bool presented() const { return presented_; }
  std::chrono::steady_clock::duration lastPresentDuration() const { return lastPresent_; }
  uint32_t presentedAtTicks() const { return presentedAtTicks_; }
  // The next frame is drawn even if it is the same (the window was uncovered).
  void RedrawNextFrame() { redraw_ = true; }
  // Whether two frame models show the same.
  static bool SameFrame(const FrameModel& a, const FrameModel& b);

  // A point in window units (as SDL's mouse events give it) on the device screen, in pixels.
  ScreenPoint WindowToScreen(float windowX, float windowY) const;
  // The window's size in window units.
  void WindowSize(int* width, int* height) const;
  // The display's refresh rate in frames per second (60 where it does not say).
  double RefreshRate() const;
  // The renderer says that presenting a frame waits for the display's vertical blank (a software
  // renderer may say so without doing it: the frame pacer measures the presents instead).
  bool vsync() const { return vsync_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<FramePainter> painter_;
  WindowSettings settings_;
  bool vsync_ = false;
  // The frame last shown, and what skipping frames that show the same keeps.
  static constexpr int kMostSkipped = 60;  // a still screen is drawn again once a second
  std::optional<FrameModel> shown_;
  int shownWide_ = 0, shownHigh_ = 0;
  int framesSkipped_ = 0;
  bool redraw_ = false;
  bool presented_ = false;
  std::chrono::steady_clock::duration lastPresent_{};
  uint32_t presentedAtTicks_ = 0;
};

}  // namespace mt
