#include "platform/render/sdl/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/log/log.h"
#include "platform/render/sdl/frame_painter.h"

namespace mt {
namespace {

// Whether the machine has a graphics processor to draw with: a DRM render node, which every
// OpenGL driver but the software one draws through. Elsewhere than on Linux, taken as yes.
bool HasGraphicsProcessor() {
#ifdef __linux__
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
#else
  return true;
#endif
}

bool Same(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool Same(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const FrameModel::SpriteItem& a, const FrameModel::SpriteItem& b) {
  return a.shape == b.shape && Same(a.map.offset, b.map.offset) && Same(a.map.scale, b.map.scale) &&
         Same(a.color, b.color);
}
bool Same(const FrameModel::LabelItem& a, const FrameModel::LabelItem& b) {
  return a.x == b.x && a.y == b.y && a.text == b.text && Same(a.color, b.color) &&
         a.fontSize == b.fontSize;
}
bool Same(const FrameModel::UiItem& a, const FrameModel::UiItem& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
         Same(a.color, b.color) && a.text == b.text && a.fontSize == b.fontSize &&
         a.minFontSize == b.minFontSize &&
         a.bold == b.bold && a.shape == b.shape && a.drawing == b.drawing &&
         a.cornerRadius == b.cornerRadius && a.bitmap == b.bitmap && a.clipped == b.clipped &&
         a.clipLeft == b.clipLeft && a.clipTop == b.clipTop && a.clipWidth == b.clipWidth &&
         a.clipHeight == b.clipHeight;
}
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const T& x, const T& y) { return Same(x, y); });
}

}  // namespace

// Whether two frames show the same: the same items with the same values, in the same order.
// Shapes, drawings and pictures are compared by identity, as the painter's caches know them.
bool WindowBackend::SameFrame(const FrameModel& a, const FrameModel& b) {
  if (a.screenWidth != b.screenWidth || a.screenHeight != b.screenHeight) return false;
  if (a.view.has_value() != b.view.has_value()) return false;
  if (a.view && (!Same(a.view->eye, b.view->eye) || a.view->halfHeight != b.view->halfHeight ||
                 a.view->aspect != b.view->aspect))
    return false;
  return Same(a.sprites, b.sprites) && Same(a.labels, b.labels) && Same(a.ui, b.ui) &&
         Same(a.overlay, b.overlay);
}

WindowBackend::WindowBackend() = default;

WindowBackend::~WindowBackend() {
  painter_.reset();  // its textures belong to the renderer
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // SDL's video stays up until the process ends: shutting it down unloads the X client
  // libraries, and what they still hold would then read as leaks from unknown code.
}

bool WindowBackend::Open(const WindowSettings& settings, std::string* error) {
  settings_ = settings;
  // A window needs a desktop to show on; SDL would otherwise fall back to a display-less
  // driver and "open" a window nobody sees. A driver named in SDL_VIDEODRIVER is taken as is.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    *error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display: ") + SDL_GetError();
    return false;
  }
  // Linear filtering for scaled textures; touches arrive as touches, not as mouse clicks too.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  int height = settings.windowHeight;
  if (height <= 0) {
    SDL_Rect usable{0, 0, 1280, 800};
    SDL_GetDisplayUsableBounds(0, &usable);
    height = std::max(320, int(float(usable.h) * 0.85f));
  }
  float aspect = settings.screenHeight > 0
                     ? float(settings.screenWidth) / float(settings.screenHeight)
                     : 9.0f / 16.0f;
  int width = std::max(1, int(std::lround(float(height) * aspect)));
  // Created hidden and shown once the renderer is there: an OpenGL renderer makes SDL create
  // the window anew, and a window shown before that would appear, vanish and appear again.
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    *error = std::string("window not created: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  // Without a graphics processor OpenGL is a software rasteriser whose loading (its code
  // generator) takes a tenth of a second before the first frame can be shown; SDL's own
  // software renderer draws straight into the window (shared-memory images), starts at once,
  // and is as fast as these frames need (copies of textures rasterised once). With one,
  // presenting waits for the display's vertical blank where the renderer offers it, so frames
  // reach the screen at its own rate, without tearing. SDL_RENDER_DRIVER still chooses.
  if (!HasGraphicsProcessor()) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_)
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) {
    Log::Info(std::string("No accelerated renderer (") + SDL_GetError() + "); drawing in software");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    *error = std::string("renderer not created: ") + SDL_GetError();
    return false;
  }
  painter_ = std::make_unique<FramePainter>(renderer_);
  // The window appears with a first frame at once, the device screen's backdrop without
  // anything on it, before the rest of the game (sound, the first scene) is set up.
  SDL_ShowWindow(window_);
  FrameModel blank;
  blank.screenWidth = settings.screenWidth;
  blank.screenHeight = settings.screenHeight;
  DrawFrame(blank);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  int pixelsWide = 0, pixelsHigh = 0;
  SDL_GetRendererOutputSize(renderer_, &pixelsWide, &pixelsHigh);
  Log::Info("Window open: " + std::to_string(width) + "x" + std::to_string(height) + " (" +
            std::to_string(pixelsWide) + "x" + std::to_string(pixelsHigh) + " pixels, " +
            (info.name ? info.name : "unknown") + " renderer, " +
            std::to_string(int(std::lround(RefreshRate()))) + " Hz" + (vsync_ ? ", vsync" : "") +
            ")");
  return true;
}

uint32_t WindowBackend::windowId() const {
  return window_ ? SDL_GetWindowID(window_) : 0;
}

void WindowBackend::DrawFrame(const FrameModel& frame) {
  presented_ = false;
  if (!painter_) return;
  int pixelsWide = 0, pixelsHigh = 0;
  SDL_GetRendererOutputSize(renderer_, &pixelsWide, &pixelsHigh);
  bool resized = pixelsWide != shownWide_ || pixelsHigh != shownHigh_;
  // A frame that shows what the window shows already is not drawn again: a still screen costs
  // the processor (and a phone's battery) nothing but the gathering. Now and then, and after
  // the window was uncovered or resized, it is drawn all the same.
  if (!resized && !redraw_ && framesSkipped_ < kMostSkipped && shown_ &&
      SameFrame(frame, *shown_)) {
    ++framesSkipped_;
    return;
  }
  painter_->Paint(frame);
  auto start = std::chrono::steady_clock::now();
  SDL_RenderPresent(renderer_);
  lastPresent_ = std::chrono::steady_clock::now() - start;
  presentedAtTicks_ = SDL_GetTicks();
  presented_ = true;
  redraw_ = false;
  framesSkipped_ = 0;
  shownWide_ = pixelsWide;
  shownHigh_ = pixelsHigh;
  shown_ = frame;
}

void WindowBackend::WindowSize(int* width, int* height) const {
  *width = *height = 0;
  if (window_) SDL_GetWindowSize(window_, width, height);
}

ScreenPoint WindowBackend::WindowToScreen(float windowX, float windowY) const {
  if (!window_ || !renderer_) return {windowX, windowY};
  int windowWidth = 0, windowHeight = 0, pixelsWide = 0, pixelsHigh = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer_, &pixelsWide, &pixelsHigh);
  float density = windowWidth > 0 ? float(pixelsWide) / float(windowWidth) : 1;
  FramePainter::Fit fit = FramePainter::FitScreen(settings_.screenWidth, settings_.screenHeight,
                                                  pixelsWide, pixelsHigh);
  return {(windowX * density - fit.offsetX) / fit.scale,
          (windowY * density - fit.offsetY) / fit.scale};
}

double WindowBackend::RefreshRate() const {
  SDL_DisplayMode mode{};
  if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate >= 20 &&
      mode.refresh_rate <= 1000)
    return mode.refresh_rate;
  return 60;  // what the display does not say
}

}  // namespace mt
