// The offscreen backend: draws every frame with SDL's software renderer onto a surface in
// memory, so it needs no display, and writes the last frame as a PNG file on request. Headless
// runs use it for the script's screenshots, tests for reading pixels, benchmarks for timing.
//
// The surface has the device screen's size unless a size is given; the frame is fitted into it
// as the window backend fits it into its window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/frame_renderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace mt {

class FramePainter;

struct OffscreenSettings {
  int width = 1080;  // pixels
  int height = 1920;
};

class OffscreenBackend : public RenderBackend {
 public:
  explicit OffscreenBackend(OffscreenSettings settings = {});
  ~OffscreenBackend() override;
  OffscreenBackend(const OffscreenBackend&) = delete;
  OffscreenBackend& operator=(const OffscreenBackend&) = delete;

  // False (with a log line) when SDL could not make the surface; nothing is drawn then.
  bool ready() const { return renderer_ != nullptr; }
  int width() const;
  int height() const;

  void DrawFrame(const FrameModel& frame) override;

  // The colour of one pixel of the last frame drawn (opaque black outside the surface).
  struct Rgb {
    int r = 0, g = 0, b = 0;
  };
  Rgb PixelAt(int x, int y) const;

  // Writes the last frame drawn; false with an error text when it cannot.
  bool WritePng(const std::string& path, std::string* error) const;

  // How many shapes are rasterised and kept (benchmarks report it).
  size_t cachedShapes() const;
  // How many textures the painter has created (none in a steady frame).
  uint64_t texturesCreated() const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<FramePainter> painter_;
};

// Draws the engine's current frame offscreen and writes it as a PNG file: the headless
// screenshot step. The backend is made at the device screen's size on first use.
class OffscreenScreenshots {
 public:
  explicit OffscreenScreenshots(Engine& engine) : engine_(engine) {}
  bool Write(const std::string& path, std::string* error);

 private:
  Engine& engine_;
  std::unique_ptr<OffscreenBackend> backend_;
};

}  // namespace mt
