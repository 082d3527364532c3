/*
 * Renders frames into a memory surface through a software renderer and reads the result back as
 * single pixels or a PNG. The surface holds the pixels, the renderer draws into it and the painter
 * draws through the renderer, so they are built in that order and torn down in reverse. When a
 * step of construction fails, the later pointers stay null and drawing does nothing.
 */
#include "platform/render/offscreen/offscreen_backend.h"

#include <SDL.h>
#include <cairo.h>

#include <filesystem>

#include "platform/log/log.h"
#include "platform/render/sdl/frame_painter.h"

namespace mt {

OffscreenBackend::OffscreenBackend(OffscreenSettings settings) {
  // Sizes below 1 are raised to 1, so 0 x 1920 gives a surface 1 pixel wide.
  surface_ = SDL_CreateRGBSurfaceWithFormat(
      0, std::max(1, settings.width), std::max(1, settings.height), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface_) {
    Log::Error(std::string("Offscreen surface not created: ") + SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    Log::Error(std::string("Software renderer not created: ") + SDL_GetError());
    return;
  }
  painter_ = std::make_unique<FramePainter>(renderer_);
}

OffscreenBackend::~OffscreenBackend() {
  painter_.reset();  // its textures belong to the renderer
  // The renderer draws into the surface without owning it, so the surface is freed last.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

int OffscreenBackend::width() const {
  return surface_ ? surface_->w : 0;
}
int OffscreenBackend::height() const {
  return surface_ ? surface_->h : 0;
}

void OffscreenBackend::DrawFrame(const FrameModel& frame) {
  if (!painter_) return;
  painter_->Paint(frame);
  // SDL may queue drawing commands; presenting carries them out, so the surface holds the whole
  // frame before it is read.
  SDL_RenderPresent(renderer_);
}

size_t OffscreenBackend::cachedShapes() const {
  return painter_ ? painter_->cachedShapes() : 0;
}

uint64_t OffscreenBackend::texturesCreated() const {
  return painter_ ? painter_->texturesCreated() : 0;
}

OffscreenBackend::Rgb OffscreenBackend::PixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  // The pitch counts bytes, so the row is found on a byte pointer before it is read as 32-bit
  // pixels.
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch;
  uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  // Alpha is dropped: 0xff2040a0 gives 32, 64, 160.
  return {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)};
}

// `error` must not be null: it is set on failure and left alone on success.
bool OffscreenBackend::WritePng(const std::string& path, std::string* error) const {
  if (!surface_) {
    *error = "the offscreen surface could not be created";
    return false;
  }
  // The surface is opaque ARGB8888, which is cairo's RGB24 layout: cairo writes the PNG.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(surface_->pixels), CAIRO_FORMAT_RGB24, surface_->w, surface_->h,
      surface_->pitch);
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no folder to make. A failure here is not reported itself; it surfaces as
  // the write's status.
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
  // Frees only cairo's wrapper; the pixels still belong to the SDL surface.
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = std::string("cannot write '") + path + "': " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

bool OffscreenScreenshots::Write(const std::string& path, std::string* error) {
  const Device& device = engine_.device();
  // The backend, with its cached textures, is reused until the device screen changes size.
  if (!backend_ || backend_->width() != device.screenWidth ||
      backend_->height() != device.screenHeight)
    backend_ = std::make_unique<OffscreenBackend>(
        OffscreenSettings{.width = device.screenWidth, .height = device.screenHeight});
  if (!backend_->ready()) {
    *error = "the offscreen renderer could not be created";
    return false;
  }
  backend_->DrawFrame(GatherFrame(engine_));
  return backend_->WritePng(path, error);
}

}  // namespace mt
