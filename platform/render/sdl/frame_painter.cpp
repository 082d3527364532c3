#include "platform/render/sdl/frame_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "platform/device/data_file.h"
#include "platform/log/log.h"
#include "platform/render/colour_tags.h"
#include "platform/render/drawing.h"

namespace mt {
namespace {

// Frames a cached texture may go unused before it is released (about 3 s at 60 frames/s).
constexpr uint64_t kKeepFrames = 180;
// Colours one shape keeps rasterised at one scale besides those drawn in the current frame (a
// swatch circle drawn in every colour of a palette keeps all of them).
constexpr long kColourVariants = 4;
// Shapes larger than this on either side are rasterised at a lower scale.
constexpr int kMaxTextureSide = 8192;
// The most bytes of coverage the painter keeps between shapes: enough for a shape the size of
// a phone's screen; the scratch of a larger one is freed once its texture is made.
constexpr size_t kKeptCoverageBytes = size_t(4) << 20;
// How far cairo may stray from a curve when it flattens it, in pixels (its own default is a
// tenth): no visible difference, and the outline of a picture of a thousand round parts
// strokes in a third of the time.
constexpr double kCurveTolerance = 0.25;

// Outside the device screen.
constexpr SDL_Color kLetterbox{38, 40, 46, 255};
// The device screen behind everything.
constexpr SDL_Color kBackdrop{250, 247, 242, 255};

Uint8 Channel(float value) {
  return Uint8(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// A cheap identity of a shape's contents, so that a new shape allocated where a freed one was
// does not reuse the old texture.
uint64_t Fingerprint(const SpriteShape& shape) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  auto mixFloat = [&mix](float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    mix(bits);
  };
  mix(shape.rings.size());
  mixFloat(shape.lineWidth);
  mix(uint64_t(shape.fillRule));
  mix(shape.path.size());
  if (!shape.path.empty()) {
    mixFloat(shape.path.front().a.x);
    mixFloat(shape.path.front().a.y);
    mixFloat(shape.path.back().c.x);
    mixFloat(shape.path.back().c.y);
  }
  for (const Ring& ring : shape.rings) {
    mix(ring.size());
    if (!ring.empty()) {
      mixFloat(ring.front().x);
      mixFloat(ring.front().y);
      mixFloat(ring.back().x);
      mixFloat(ring.back().y);
    }
  }
  return hash;
}

cairo_fill_rule_t CairoRule(FillRule rule) {
  return rule == FillRule::NonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

// Writes cairo's coverage (an A8 mask) as the colour with straight alpha, the form SDL's blend
// mode expects, into rows of ARGB pixels. The colour is baked in rather than applied as a tint
// when drawing: the software renderer blends a tinted copy several times slower than a plain
// one.
void ColourMask(const unsigned char* coverage, int coverageStride, int width, int height,
                Color color, unsigned char* out, int outStride) {
  uint32_t rgb = uint32_t(Channel(color.r)) << 16 | uint32_t(Channel(color.g)) << 8 |
                 uint32_t(Channel(color.b));
  uint32_t alpha = Channel(color.a);
  for (int y = 0; y < height; ++y) {
    const unsigned char* from = coverage + size_t(y) * size_t(coverageStride);
    auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * size_t(outStride));
    if (alpha == 255)  // the coverage is the alpha as it is: a loop the compiler vectorises
      for (int x = 0; x < width; ++x) row[x] = uint32_t(from[x]) << 24 | rgb;
    else
      for (int x = 0; x < width; ++x) row[x] = (uint32_t(from[x]) * alpha / 255) << 24 | rgb;
  }
}

}  // namespace

// A mask of `width` x `height` pixels for cairo to draw on in white, which becomes a texture
// in one colour. Cairo draws coverage only (an A8 surface on the painter's scratch buffer,
// kept from one shape to the next up to kKeptCoverageBytes): a quarter of the bytes of a
// colour surface to clear and to draw, which makes a picture's outline of long strokes
// rasterise in about two thirds of the time, with the same coverage. The coloured pixels are then
// written straight into the texture's own pixels where the renderer lets them be written (a
// streaming texture), else copied in.
FramePainter::MaskCanvas::MaskCanvas(FramePainter& painter, int width, int height)
    : painter_(painter), width_(width), height_(height) {
  texture_ = SDL_CreateTexture(painter.renderer_, SDL_PIXELFORMAT_ARGB8888,
                               SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) {
    Log::Warning(std::string("Texture not created: ") + SDL_GetError());
    return;
  }
  ++painter.texturesCreated_;
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
  size_t bytes = size_t(stride) * size_t(height);
  std::vector<unsigned char>& coverage = painter.coverage_;
  if (coverage.size() < bytes) coverage.resize(bytes);
  std::memset(coverage.data(), 0, bytes);
  surface_ =
      cairo_image_surface_create_for_data(coverage.data(), CAIRO_FORMAT_A8, width, height, stride);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    Log::Warning("Shape not rasterised: " +
                 std::string(cairo_status_to_string(cairo_surface_status(surface_))));
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
}

FramePainter::MaskCanvas::~MaskCanvas() {
  if (surface_) cairo_surface_destroy(surface_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (painter_.coverage_.size() > kKeptCoverageBytes)
    std::vector<unsigned char>().swap(painter_.coverage_);
}

FramePainter::Cached* FramePainter::MaskCanvas::Store(Cached& cached, Color color) {
  if (!surface_ || !texture_) return &cached;
  cairo_surface_flush(surface_);
  const unsigned char* coverage = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    ColourMask(coverage, stride, width_, height_, color, static_cast<unsigned char*>(pixels),
               pitch);
    SDL_UnlockTexture(texture_);
  } else {
    std::vector<uint32_t> coloured(size_t(width_) * size_t(height_));
    ColourMask(coverage, stride, width_, height_, color,
               reinterpret_cast<unsigned char*>(coloured.data()), width_ * 4);
    SDL_UpdateTexture(texture_, nullptr, coloured.data(), width_ * 4);
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  cached.texture = std::exchange(texture_, nullptr);
  cached.width = width_;
  cached.height = height_;
  return &cached;
}

namespace {

// True for a filled shape that is one axis-aligned rectangle; its corners come back.
bool AxisRectangle(const SpriteShape& shape, Vec2* low, Vec2* high) {
  if (shape.lineWidth > 0 || shape.rings.size() != 1 || shape.rings[0].size() != 4) return false;
  const Ring& r = shape.rings[0];
  for (size_t i = 0; i < 4; ++i) {
    Vec2 a = r[i], b = r[(i + 1) % 4];
    if (a.x != b.x && a.y != b.y) return false;  // a slanted side
  }
  *low = {std::min({r[0].x, r[1].x, r[2].x, r[3].x}), std::min({r[0].y, r[1].y, r[2].y, r[3].y})};
  *high = {std::max({r[0].x, r[1].x, r[2].x, r[3].x}), std::max({r[0].y, r[1].y, r[2].y, r[3].y})};
  // Each point must be its own corner of the bounds (no side folded back on another).
  int corners = 0;
  for (size_t i = 0; i < 4; ++i) {
    bool onX = r[i].x == low->x || r[i].x == high->x, onY = r[i].y == low->y || r[i].y == high->y;
    bool repeated = false;
    for (size_t j = 0; j < i; ++j) repeated = repeated || r[j] == r[i];
    corners += onX && onY && !repeated;
  }
  return corners == 4 && high->x > low->x && high->y > low->y;
}

// A target within a pixel of the texture's own size is snapped to whole pixels at that size,
// so that the copy is one to one: sharp, and the fast path of the software renderer.
bool OneToOne(int width, int height, SDL_FRect target) {
  return std::abs(target.w - float(width)) < 1 && std::abs(target.h - float(height)) < 1;
}
SDL_Rect Snapped(int width, int height, SDL_FRect target) {
  return {int(std::lround(target.x + (target.w - float(width)) / 2)),
          int(std::lround(target.y + (target.h - float(height)) / 2)), width, height};
}

// Whole output pixels that hold a rectangle, with one to spare on each side.
SDL_Rect Around(SDL_FRect area) {
  int left = int(std::floor(area.x)) - 1, top = int(std::floor(area.y)) - 1;
  return {left, top, int(std::ceil(area.x + area.w)) + 1 - left,
          int(std::ceil(area.y + area.h)) + 1 - top};
}

// The smallest rectangle holding both (an empty one holds nothing).
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (SDL_RectEmpty(&a)) return b;
  if (SDL_RectEmpty(&b)) return a;
  SDL_Rect both;
  SDL_UnionRect(&a, &b, &both);
  return both;
}

// Copies a texture into a target rectangle (one to one where OneToOne says).
void CopyTexture(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height,
                 SDL_FRect target, SDL_RendererFlip flip = SDL_FLIP_NONE) {
  if (OneToOne(width, height, target)) {
    SDL_Rect exact = Snapped(width, height, target);
    if (flip == SDL_FLIP_NONE)
      SDL_RenderCopy(renderer, texture, nullptr, &exact);
    else
      SDL_RenderCopyEx(renderer, texture, nullptr, &exact, 0, nullptr, flip);
    return;
  }
  // The plain copy: the software renderer takes a slower path for any flipped copy.
  if (flip == SDL_FLIP_NONE)
    SDL_RenderCopyF(renderer, texture, nullptr, &target);
  else
    SDL_RenderCopyExF(renderer, texture, nullptr, &target, 0, nullptr, flip);
}

// A colour as one number, for cache keys.
uint32_t ColorKey(Color color) {
  return uint32_t(Channel(color.r)) << 24 | uint32_t(Channel(color.g)) << 16 |
         uint32_t(Channel(color.b)) << 8 | uint32_t(Channel(color.a));
}

// Adds the shape's outline to cairo's current path: its lines and curves themselves where it has
// them (cairo flattens them at the texture's own resolution), else its flattened rings.
void TracePath(cairo_t* cr, const SpriteShape& shape) {
  if (shape.path.empty()) {
    for (const Ring& ring : shape.rings) {
      if (ring.empty()) continue;
      cairo_move_to(cr, ring[0].x, ring[0].y);
      for (size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x, ring[i].y);
      cairo_close_path(cr);
    }
    return;
  }
  for (const PathStep& step : shape.path) {
    switch (step.kind) {
      case PathStep::Kind::Move:
        cairo_move_to(cr, step.a.x, step.a.y);
        break;
      case PathStep::Kind::Line:
        cairo_line_to(cr, step.a.x, step.a.y);
        break;
      case PathStep::Kind::Cubic:
        cairo_curve_to(cr, step.a.x, step.a.y, step.b.x, step.b.y, step.c.x, step.c.y);
        break;
      case PathStep::Kind::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace

std::filesystem::path FindUiFont(bool bold) {
  if (const char* chosen = std::getenv("MIROTALE_FONT"); chosen && *chosen) {
    std::error_code error;
    if (std::filesystem::is_regular_file(chosen, error)) return chosen;
    Log::Warning(std::string("MIROTALE_FONT '") + chosen + "' is not a file; using Roboto");
  }
  const char* name = bold ? "Roboto-Bold.ttf" : "Roboto-Medium.ttf";
  for (const char* folder :
       {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF",
        "/usr/share/fonts/truetype/roboto/hinted", "/usr/share/fonts/truetype/roboto/unhinted"}) {
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

FramePainter::FramePainter(SDL_Renderer* renderer) : renderer_(renderer) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) Log::Warning(std::string("Text rendering unavailable: ") + TTF_GetError());
}

FramePainter::~FramePainter() {
  if (layer_.texture) SDL_DestroyTexture(layer_.texture);
  for (auto& [key, cached] : shapes_)
    if (cached.texture) SDL_DestroyTexture(cached.texture);
  for (auto& [key, cached] : texts_)
    if (cached.texture) SDL_DestroyTexture(cached.texture);
  for (auto& [key, cached] : rounded_)
    if (cached.texture) SDL_DestroyTexture(cached.texture);
  for (auto& [key, cached] : drawings_)
    if (cached.texture) SDL_DestroyTexture(cached.texture);
  for (auto& [key, cached] : bitmaps_)
    if (cached.texture) SDL_DestroyTexture(cached.texture);
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

FramePainter::Fit FramePainter::FitScreen(int screenWidth, int screenHeight, int outputWidth,
                                          int outputHeight) {
  Fit fit;
  if (screenWidth <= 0 || screenHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return fit;
  fit.scale =
      std::min(float(outputWidth) / float(screenWidth), float(outputHeight) / float(screenHeight));
  fit.offsetX = (float(outputWidth) - float(screenWidth) * fit.scale) / 2;
  fit.offsetY = (float(outputHeight) - float(screenHeight) * fit.scale) / 2;
  return fit;
}

void FramePainter::Paint(const FrameModel& frame) {
  ++frame_;
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  fit_ = FitScreen(frame.screenWidth, frame.screenHeight, outputWidth, outputHeight);
  screen_ = SDL_Rect{int(std::lround(fit_.offsetX)), int(std::lround(fit_.offsetY)),
                     int(std::lround(float(frame.screenWidth) * fit_.scale)),
                     int(std::lround(float(frame.screenHeight) * fit_.scale))};

  // What lies under an opaque box over the whole screen cannot be seen (a scene's entrance in
  // its first frame): drawing starts from the last such box, and what it covers is neither
  // drawn nor rasterised in this frame.
  size_t firstUi = 0;
  bool covered = false;
  for (size_t i = frame.ui.size(); i-- > 0 && !covered;) {
    const FrameModel::UiItem& item = frame.ui[i];
    covered = item.text.empty() && !item.shape && !item.drawing && !item.bitmap &&
              item.cornerRadius <= 0 && !item.clipped && item.color.a >= 1 && item.left <= 0 &&
              item.top <= 0 && item.left + item.width >= float(frame.screenWidth) &&
              item.top + item.height >= float(frame.screenHeight);
    if (covered) firstUi = i;
  }
  bool world = frame.view && !covered;
  if (!world || !ShowWorldLayer(frame, outputWidth, outputHeight)) {
    layer_.drawn = layer_.drawn && world;  // kept only across frames that show it
    DrawWorld(frame, world);
  }
  for (size_t i = firstUi; i < frame.ui.size(); ++i) DrawUi(frame.ui[i]);
  for (const FrameModel::UiItem& item : frame.overlay) DrawUi(item);

  SDL_RenderSetClipRect(renderer_, nullptr);
  Evict();
}

void FramePainter::DrawWorld(const FrameModel& frame, bool sprites, WorldLayer* layer) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The letterbox only where the device screen leaves some of the output: a screen that fills
  // it is drawn over every pixel the clear would write.
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  if (screen_.x > 0 || screen_.y > 0 || screen_.x + screen_.w < outputWidth ||
      screen_.y + screen_.h < outputHeight) {
    SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b, kLetterbox.a);
    SDL_RenderClear(renderer_);
  }
  SDL_SetRenderDrawColor(renderer_, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
  SDL_RenderFillRect(renderer_, &screen_);
  SDL_RenderSetClipRect(renderer_, &screen_);
  if (!sprites) return;
  for (size_t i = 0; i < frame.sprites.size(); ++i) {
    SDL_Rect drawn = DrawSprite(frame.sprites[i], *frame.view, frame, true,
                                layer ? &layer->sprites[i].exact : nullptr);
    if (layer) layer->sprites[i].drawn = drawn;
  }
  for (const FrameModel::LabelItem& label : frame.labels) DrawLabel(label);
}

bool FramePainter::ShowWorldLayer(const FrameModel& frame, int outputWidth, int outputHeight) {
  if (layerUnavailable_) return false;
  WorldLayer& layer = layer_;
  const FrameModel::View& view = *frame.view;
  // The same world but for a few sprites (a part painted, one popping in) and labels (its
  // number gone) is drawn again only where those were and are; anything else draws the whole
  // world anew.
  constexpr size_t kMostPatched = 16;
  bool alike = layer.screenWidth == frame.screenWidth && layer.screenHeight == frame.screenHeight &&
               layer.outputWidth == outputWidth && layer.outputHeight == outputHeight &&
               layer.view.eye == view.eye && layer.view.halfHeight == view.halfHeight &&
               layer.view.aspect == view.aspect && layer.sprites.size() == frame.sprites.size();
  // The labels that differ: those between the longest run alike at the start and at the end.
  auto sameLabel = [](const FrameModel::LabelItem& a, const FrameModel::LabelItem& b) {
    return a.x == b.x && a.y == b.y && a.color == b.color && a.fontSize == b.fontSize &&
           a.text == b.text;
  };
  size_t before = layer.labels.size(), after = frame.labels.size(), head = 0, tail = 0;
  while (head < before && head < after && sameLabel(layer.labels[head], frame.labels[head])) ++head;
  while (tail < before - head && tail < after - head &&
         sameLabel(layer.labels[before - 1 - tail], frame.labels[after - 1 - tail]))
    ++tail;
  size_t labelsChanged = (before - head - tail) + (after - head - tail);
  alike = alike && labelsChanged <= kMostPatched;
  changed_.clear();
  for (size_t i = 0; alike && i < frame.sprites.size(); ++i) {
    const WorldLayer::SpriteKey& kept = layer.sprites[i];
    const FrameModel::SpriteItem& item = frame.sprites[i];
    bool same = kept.shape == item.shape && kept.color == item.color &&
                kept.map.offset == item.map.offset && kept.map.scale == item.map.scale &&
                (!item.shape || kept.fingerprint == Fingerprint(*item.shape));
    if (!same) changed_.push_back(i);
    alike = changed_.size() <= kMostPatched;
  }
  bool changes = !changed_.empty() || labelsChanged > 0;
  bool patched = alike && changes && layer.drawn && PatchWorldLayer(frame, changed_, head, tail);
  if (!alike || (changes && !patched)) {
    // A new world: drawn directly in this frame, and into the layer if the next shows it too.
    layer.drawn = false;
    layer.screenWidth = frame.screenWidth;
    layer.screenHeight = frame.screenHeight;
    layer.outputWidth = outputWidth;
    layer.outputHeight = outputHeight;
    layer.view = view;
    layer.sprites.clear();
    for (const FrameModel::SpriteItem& item : frame.sprites)
      layer.sprites.push_back(
          {item.shape, item.shape ? Fingerprint(*item.shape) : 0, item.map, item.color});
    layer.labels = frame.labels;
    return false;
  }
  if (!layer.drawn) {
    if (layer.texture && (layer.width != outputWidth || layer.height != outputHeight)) {
      SDL_DestroyTexture(layer.texture);
      layer.texture = nullptr;
    }
    if (!layer.texture) {
      // The software renderer copies a texture of its window's own format row by row, and
      // blends into it as into the window; other renderers take any format.
      Uint32 format = SDL_PIXELFORMAT_ARGB8888;
      SDL_RendererInfo info{};
      if (SDL_Window* window = SDL_RenderGetWindow(renderer_);
          window && SDL_GetRendererInfo(renderer_, &info) == 0 &&
          (info.flags & SDL_RENDERER_SOFTWARE) &&
          SDL_GetWindowPixelFormat(window) != SDL_PIXELFORMAT_UNKNOWN)
        format = SDL_GetWindowPixelFormat(window);
      layer.texture =
          SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, outputWidth, outputHeight);
      if (!layer.texture && format != SDL_PIXELFORMAT_ARGB8888)
        layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, outputWidth, outputHeight);
      if (!layer.texture) {
        Log::Warning(std::string("The world is drawn every frame: no texture to keep it in: ") +
                     SDL_GetError());
        layerUnavailable_ = true;
        return false;
      }
      ++texturesCreated_;
      layer.width = outputWidth;
      layer.height = outputHeight;
      SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
    }
    if (!DrawIntoLayer()) return false;
    layer.uses.clear();
    uses_ = &layer.uses;
    DrawWorld(frame, true, &layer);
    uses_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    layer.drawn = true;
  } else if (!patched) {
    for (Cached* cached : layer.uses) cached->lastUsed = frame_;
  }
  // The layer holds every pixel of the output: copied as it is, with no blending.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderCopy(renderer_, layer.texture, nullptr, nullptr);
  SDL_RenderSetClipRect(renderer_, &screen_);
  return true;
}

bool FramePainter::DrawIntoLayer() {
  if (SDL_SetRenderTarget(renderer_, layer_.texture) == 0) return true;
  Log::Warning(std::string("The world is drawn every frame: cannot draw into a texture: ") +
               SDL_GetError());
  layerUnavailable_ = true;
  return false;
}

void FramePainter::DrawLabel(const FrameModel::LabelItem& label) {
  DrawText(label.text, label.fontSize, true, label.color, label.x - 2 * label.fontSize,
           label.y - label.fontSize, 4 * label.fontSize, 2 * label.fontSize);
}

SDL_Rect FramePainter::LabelBounds(const FrameModel::LabelItem& label) const {
  // A label is drawn inside its box (DrawLabel), centred, and shrunk to its width; a box twice
  // as high holds a text taller than the box.
  float size = label.fontSize * fit_.scale;
  return Around({fit_.offsetX + label.x * fit_.scale - 2 * size,
                 fit_.offsetY + label.y * fit_.scale - 2 * size, 4 * size, 4 * size});
}

bool FramePainter::PatchWorldLayer(const FrameModel& frame, const std::vector<size_t>& changed,
                                   size_t labelsBefore, size_t labelsAfter) {
  WorldLayer& layer = layer_;
  // Patches add to the textures the layer holds on to, some of them again: past a bound, the
  // list keeps each once, and past it still the layer is drawn anew.
  size_t most = 2 * (frame.sprites.size() + frame.labels.size()) + 64;
  if (layer.uses.size() > most) {
    std::sort(layer.uses.begin(), layer.uses.end());
    layer.uses.erase(std::unique(layer.uses.begin(), layer.uses.end()), layer.uses.end());
    if (layer.uses.size() > most) return false;
  }
  for (Cached* cached : layer.uses) cached->lastUsed = frame_;
  const FrameModel::View& view = *frame.view;
  SDL_Rect dirty{};
  for (size_t i : changed) {
    WorldLayer::SpriteKey& kept = layer.sprites[i];
    const FrameModel::SpriteItem& item = frame.sprites[i];
    dirty = Union(dirty, kept.drawn);
    kept = {item.shape, item.shape ? Fingerprint(*item.shape) : 0, item.map, item.color};
    kept.drawn = DrawSprite(item, view, frame, false, &kept.exact);
    dirty = Union(dirty, kept.drawn);
  }
  for (size_t i = labelsBefore; i + labelsAfter < layer.labels.size(); ++i)
    dirty = Union(dirty, LabelBounds(layer.labels[i]));
  for (size_t i = labelsBefore; i + labelsAfter < frame.labels.size(); ++i)
    dirty = Union(dirty, LabelBounds(frame.labels[i]));
  layer.labels = frame.labels;
  // Drawn again inside the dirty rectangle only, a fill or a one-to-one copy leaves the same
  // pixels there as when drawn whole; a scaled copy or a label must then lie wholly inside it,
  // which grows the rectangle until every such one crossing its edge is inside.
  auto crossesEdge = [&dirty](const SDL_Rect& drawn) {
    SDL_Rect both;
    return SDL_IntersectRect(&drawn, &dirty, &both) && !SDL_RectEquals(&both, &drawn);
  };
  for (bool grown = true; grown;) {
    grown = false;
    for (const WorldLayer::SpriteKey& kept : layer.sprites)
      if (!kept.exact && crossesEdge(kept.drawn)) {
        dirty = Union(dirty, kept.drawn);
        grown = true;
      }
    for (const FrameModel::LabelItem& label : frame.labels)
      if (SDL_Rect drawn = LabelBounds(label); crossesEdge(drawn)) {
        dirty = Union(dirty, drawn);
        grown = true;
      }
  }
  SDL_Rect region;
  if (!SDL_IntersectRect(&dirty, &screen_, &region)) return true;  // nothing shown changed
  // Most of the screen: drawing it all costs the same.
  if (int64_t(region.w) * region.h * 2 > int64_t(screen_.w) * screen_.h) return false;
  if (!DrawIntoLayer()) return false;
  uses_ = &layer.uses;
  SDL_RenderSetClipRect(renderer_, &region);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a);
  SDL_RenderFillRect(renderer_, &region);
  for (size_t i = 0; i < frame.sprites.size(); ++i)
    if (SDL_HasIntersection(&layer.sprites[i].drawn, &region))
      DrawSprite(frame.sprites[i], view, frame);
  for (const FrameModel::LabelItem& label : frame.labels)
    if (SDL_Rect drawn = LabelBounds(label); SDL_HasIntersection(&drawn, &region)) DrawLabel(label);
  uses_ = nullptr;
  SDL_SetRenderTarget(renderer_, nullptr);
  return true;
}

SDL_Rect FramePainter::DrawSprite(const FrameModel::SpriteItem& item, const FrameModel::View& view,
                                  const FrameModel& frame, bool draw, bool* exact) {
  if (exact) *exact = true;  // what draws nothing is drawn alike in part
  if (!item.shape || (item.shape->rings.empty() && item.shape->path.empty()) || item.color.a <= 0)
    return {};
  if (view.halfHeight <= 0 || view.aspect <= 0 || frame.screenHeight <= 0) return {};
  // The view spans 2 * halfHeight units up the screen and aspect times that across it.
  float perUnitX = float(frame.screenWidth) / (2 * view.halfHeight * view.aspect);
  float perUnitY = float(frame.screenHeight) / (2 * view.halfHeight);
  // Local to device pixels: world = offset + local * scale; device y grows downwards.
  auto deviceX = [&](float worldX) {
    return (worldX - view.eye.x) * perUnitX + float(frame.screenWidth) / 2;
  };
  auto deviceY = [&](float worldY) {
    return float(frame.screenHeight) / 2 - (worldY - view.eye.y) * perUnitY;
  };
  const WorldMap& map = item.map;

  // A filled axis-aligned rectangle (a backdrop, a plain block) is a rectangle fill: no
  // texture, whatever its size.
  if (Vec2 low, high; AxisRectangle(*item.shape, &low, &high)) {
    float x0 = deviceX(map.offset.x + low.x * map.scale.x);
    float x1 = deviceX(map.offset.x + high.x * map.scale.x);
    float y0 = deviceY(map.offset.y + high.y * map.scale.y);
    float y1 = deviceY(map.offset.y + low.y * map.scale.y);
    float left = std::min(x0, x1), top = std::min(y0, y1);
    float width = std::abs(x1 - x0), height = std::abs(y1 - y0);
    if (draw) DrawRect(left, top, width, height, item.color, 0);
    // A fill of whole pixels, the same drawn in part.
    return Around({fit_.offsetX + left * fit_.scale, fit_.offsetY + top * fit_.scale,
                   width * fit_.scale, height * fit_.scale});
  }

  Cached* cached =
      ShapeTexture(*item.shape, perUnitX * fit_.scale, perUnitY * fit_.scale, item.color);
  if (!cached || !cached->texture) return {};
  if (draw && uses_) uses_->push_back(cached);
  float unitsWide = float(cached->width) / cached->perUnitX;
  float unitsHigh = float(cached->height) / cached->perUnitY;
  float x0 = deviceX(map.offset.x + cached->left * map.scale.x);
  float y0 = deviceY(map.offset.y + cached->top * map.scale.y);
  float x1 = deviceX(map.offset.x + (cached->left + unitsWide) * map.scale.x);
  float y1 = deviceY(map.offset.y + (cached->top - unitsHigh) * map.scale.y);
  int flip = SDL_FLIP_NONE;
  if (x1 < x0) {
    std::swap(x0, x1);
    flip |= SDL_FLIP_HORIZONTAL;
  }
  if (y1 < y0) {
    std::swap(y0, y1);
    flip |= SDL_FLIP_VERTICAL;
  }
  if (x1 - x0 <= 0 || y1 - y0 <= 0) return {};
  SDL_FRect target{fit_.offsetX + x0 * fit_.scale, fit_.offsetY + y0 * fit_.scale,
                   (x1 - x0) * fit_.scale, (y1 - y0) * fit_.scale};
  if (draw)
    CopyTexture(renderer_, cached->texture, cached->width, cached->height, target,
                SDL_RendererFlip(flip));
  // A scaled or flipped copy samples its texture by where its whole target lies.
  bool oneToOne = OneToOne(cached->width, cached->height, target) && flip == SDL_FLIP_NONE;
  if (exact) *exact = oneToOne;
  return oneToOne ? Snapped(cached->width, cached->height, target) : Around(target);
}

void FramePainter::DrawUi(const FrameModel::UiItem& item) {
  if (item.width <= 0 || item.height <= 0 || item.color.a <= 0) return;
  // Inside a scroll view only its rectangle shows; what lies wholly outside is skipped.
  SDL_Rect clip = screen_;
  if (item.clipped) {
    SDL_Rect view{int(std::floor(fit_.offsetX + item.clipLeft * fit_.scale)),
                  int(std::floor(fit_.offsetY + item.clipTop * fit_.scale)),
                  int(std::ceil(item.clipWidth * fit_.scale)),
                  int(std::ceil(item.clipHeight * fit_.scale))};
    if (!SDL_IntersectRect(&screen_, &view, &clip)) return;
  }
  SDL_FRect bounds{fit_.offsetX + item.left * fit_.scale, fit_.offsetY + item.top * fit_.scale,
                   item.width * fit_.scale, item.height * fit_.scale};
  if (bounds.x > float(clip.x + clip.w) || bounds.y > float(clip.y + clip.h) ||
      bounds.x + bounds.w < float(clip.x) || bounds.y + bounds.h < float(clip.y))
    return;
  SDL_RenderSetClipRect(renderer_, &clip);
  if (!item.text.empty())
    DrawText(item.text, item.fontSize, item.bold, item.color, item.left, item.top, item.width,
             item.height, item.minFontSize);
  else if (item.drawing)
    DrawDrawing(*item.drawing, item.color.a, bounds);
  else if (item.bitmap)
    DrawBitmap(*item.bitmap, item.color, bounds);
  else if (item.shape)
    DrawShapeInRect(*item.shape, item.color, bounds);
  else
    DrawRect(item.left, item.top, item.width, item.height, item.color, item.cornerRadius);
  if (item.clipped) SDL_RenderSetClipRect(renderer_, &screen_);
}

void FramePainter::DrawShapeInRect(const SpriteShape& shape, Color color, SDL_FRect bounds) {
  // The shape's unit box (-0.5 to 0.5, y up) fills the rectangle.
  Cached* cached = ShapeTexture(shape, std::max(1.0f, bounds.w), std::max(1.0f, bounds.h), color);
  if (!cached || !cached->texture) return;
  float centreX = bounds.x + bounds.w / 2, centreY = bounds.y + bounds.h / 2;
  SDL_FRect target{centreX + cached->left * cached->perUnitX,
                   centreY - cached->top * cached->perUnitY, float(cached->width),
                   float(cached->height)};
  CopyTexture(renderer_, cached->texture, cached->width, cached->height, target);
}

void FramePainter::DrawDrawing(const Drawing& drawing, float alpha, SDL_FRect bounds) {
  int width = int(std::lround(bounds.w)), height = int(std::lround(bounds.h));
  Cached* cached = DrawingTexture(drawing, width, height);
  if (!cached || !cached->texture) return;
  SDL_SetTextureAlphaMod(cached->texture, Channel(alpha));
  CopyTexture(renderer_, cached->texture, cached->width, cached->height, bounds);
}

FramePainter::Cached* FramePainter::DrawingTexture(const Drawing& drawing, int width, int height) {
  auto key = std::make_tuple(drawing.serial, width, height);
  if (auto found = drawings_.find(key); found != drawings_.end()) {
    found->second.lastUsed = frame_;
    return &found->second;
  }
  Cached& cached = drawings_[key];
  cached.lastUsed = frame_;
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return &cached;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    Log::Warning("Drawing not rasterised: " +
                 std::string(cairo_status_to_string(cairo_surface_status(surface))));
    cairo_surface_destroy(surface);
    return &cached;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_tolerance(cr, kCurveTolerance);
  for (const Drawing::Layer& layer : drawing.layers) {
    const SpriteShape* shape = layer.shape.get();
    if (!shape || layer.color.a <= 0) continue;
    // The unit box, y up, fills the texture.
    cairo_identity_matrix(cr);
    cairo_translate(cr, width / 2.0, height / 2.0);
    cairo_scale(cr, width, -double(height));
    cairo_new_path(cr);
    TracePath(cr, *shape);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, layer.color.r, layer.color.g, layer.color.b, layer.color.a);
    if (shape->lineWidth > 0) {
      cairo_set_line_width(cr, std::max(1.0, double(shape->lineWidth) * height));
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr);
    } else {
      cairo_set_fill_rule(cr, CairoRule(shape->fillRule));
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  // Cairo keeps colours multiplied by their alpha; SDL's blending takes them straight.
  cairo_surface_flush(surface);
  int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = row[x], a = pixel >> 24;
      if (a == 0 || a == 255) continue;
      auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      row[x] = a << 24 | straight(pixel >> 16 & 0xff) << 16 | straight(pixel >> 8 & 0xff) << 8 |
               straight(pixel & 0xff);
    }
  }
  cached.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     width, height);
  if (cached.texture) {
    ++texturesCreated_;
    SDL_UpdateTexture(cached.texture, nullptr, data, stride);
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    cached.width = width;
    cached.height = height;
  } else {
    Log::Warning(std::string("Texture not created: ") + SDL_GetError());
  }
  cairo_surface_destroy(surface);
  return &cached;
}

void FramePainter::DrawBitmap(const Bitmap& bitmap, Color color, SDL_FRect bounds) {
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() < size_t(bitmap.width) * size_t(bitmap.height) * 4)
    return;
  Cached& cached = bitmaps_[bitmap.serial];
  if (!cached.texture) {
    // The bytes are R, G, B, A in memory: SDL's RGBA32 on either byte order.
    cached.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       bitmap.width, bitmap.height);
    if (!cached.texture) {
      Log::Warning(std::string("Picture not drawn: ") + SDL_GetError());
      bitmaps_.erase(bitmap.serial);
      return;
    }
    ++texturesCreated_;
    SDL_UpdateTexture(cached.texture, nullptr, bitmap.rgba.data(), bitmap.width * 4);
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(cached.texture, SDL_ScaleModeLinear);
    cached.width = bitmap.width;
    cached.height = bitmap.height;
  }
  cached.lastUsed = frame_;
  SDL_SetTextureColorMod(cached.texture, Channel(color.r), Channel(color.g), Channel(color.b));
  SDL_SetTextureAlphaMod(cached.texture, Channel(color.a));
  CopyTexture(renderer_, cached.texture, cached.width, cached.height, bounds);
}

void FramePainter::DrawRect(float left, float top, float width, float height, Color color,
                            float radius) {
  SDL_FRect target{fit_.offsetX + left * fit_.scale, fit_.offsetY + top * fit_.scale,
                   width * fit_.scale, height * fit_.scale};
  int pixelRadius = int(std::lround(std::min({radius * fit_.scale, target.w / 2, target.h / 2})));
  if (pixelRadius < 1) {
    // An opaque colour is written as it is: blending it gives the same pixels at several times
    // the cost in the software renderer.
    SDL_SetRenderDrawBlendMode(renderer_,
                               Channel(color.a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Channel(color.r), Channel(color.g), Channel(color.b),
                           Channel(color.a));
    SDL_RenderFillRectF(renderer_, &target);
    return;
  }
  Cached* cached =
      RoundedTexture(int(std::ceil(target.w)), int(std::ceil(target.h)), pixelRadius, color);
  if (!cached || !cached->texture) return;
  CopyTexture(renderer_, cached->texture, cached->width, cached->height, target);
}

void FramePainter::DrawText(const std::string& text, float fontSize, bool bold, Color color,
                            float left, float top, float width, float height, float minFontSize) {
  int pixelSize = int(std::lround(fontSize * fit_.scale));
  if (pixelSize < 4) return;
  // Each run of one colour is its own texture, laid side by side.
  std::vector<Cached*> pieces;
  int totalWidth = 0, totalHeight = 0;
  auto layOut = [&](const std::string& shown) {
    pieces.clear();
    totalWidth = totalHeight = 0;
    for (const ColouredRun& run : SplitColourTags(shown, color)) {
      Color shade = run.color;
      shade.a *= color.a;
      Cached* cached = TextTexture(run.text, pixelSize, bold, shade);
      if (!cached || !cached->texture) continue;
      if (uses_) uses_->push_back(cached);
      pieces.push_back(cached);
      totalWidth += cached->width;
      totalHeight = std::max(totalHeight, cached->height);
    }
  };
  layOut(text);
  if (pieces.empty() || totalWidth <= 0) return;
  // Centred in its rectangle; shrunk to fit when wider, down to the smallest size allowed, and
  // cut short with an ellipsis where even that is too wide: the longest start of the text (whole
  // characters) that fits, found by halving.
  float boxWidth = width * fit_.scale, boxHeight = height * fit_.scale;
  float least = fontSize > 0 ? std::clamp(minFontSize / fontSize, 0.0f, 1.0f) : 0;
  if (float(totalWidth) * least > boxWidth) {
    std::vector<size_t> ends;  // byte offsets after each UTF-8 character
    for (size_t i = 1; i <= text.size(); ++i)
      if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
        ends.push_back(i);
    size_t low = 0, high = ends.size();  // characters kept: `low` fits, `high` does not
    while (high - low > 1) {
      size_t middle = (low + high) / 2;
      layOut(text.substr(0, ends[middle - 1]) + "…");
      (float(totalWidth) * least <= boxWidth ? low : high) = middle;
    }
    layOut(low > 0 ? text.substr(0, ends[low - 1]) + "…" : "…");
    if (pieces.empty() || totalWidth <= 0) return;
  }
  float shrink = std::min(1.0f, boxWidth / float(totalWidth));
  float x = fit_.offsetX + left * fit_.scale + (boxWidth - float(totalWidth) * shrink) / 2;
  float y = fit_.offsetY + top * fit_.scale + (boxHeight - float(totalHeight) * shrink) / 2;
  for (Cached* cached : pieces) {
    float w = float(cached->width) * shrink, h = float(cached->height) * shrink;
    SDL_FRect target{x, y, w, h};
    CopyTexture(renderer_, cached->texture, cached->width, cached->height, target);
    x += w;
  }
}

FramePainter::Cached* FramePainter::ShapeTexture(const SpriteShape& shape, float perUnitX,
                                                 float perUnitY, Color color) {
  // One texture per shape and raster scale (in quarter pixels per unit): sprites keep one
  // scale, interface shapes one per size they are drawn at.
  ShapeKey key{&shape, int(std::lround(perUnitX * 4)), int(std::lround(perUnitY * 4)),
               ColorKey(color)};
  uint64_t fingerprint = Fingerprint(shape);
  auto found = shapes_.find(key);
  if (found != shapes_.end()) {
    Cached& cached = found->second;
    if (cached.fingerprint == fingerprint) {
      cached.lastUsed = frame_;
      return &cached;
    }
    if (cached.texture) SDL_DestroyTexture(cached.texture);
    shapes_.erase(found);
  }
  // A shape whose colour keeps changing (an animated tint) keeps a few colours, not one per
  // frame: past kColourVariants the one used longest ago goes, unless it was drawn in this
  // frame too, so that the colours one frame draws a shape in all stay.
  auto first = shapes_.lower_bound({&shape, std::get<1>(key), std::get<2>(key), 0});
  auto last = shapes_.upper_bound({&shape, std::get<1>(key), std::get<2>(key), UINT32_MAX});
  long kept = 0, drawnNow = 0;
  for (auto it = first; it != last; ++it, ++kept) drawnNow += it->second.lastUsed == frame_;
  if (kept - drawnNow >= kColourVariants) {
    auto oldest = std::min_element(first, last, [](const auto& a, const auto& b) {
      return a.second.lastUsed < b.second.lastUsed;
    });
    if (oldest->second.texture) SDL_DestroyTexture(oldest->second.texture);
    shapes_.erase(oldest);
  }

  // The bounds of what is drawn: a path's points with its curves' control points (which hold
  // the curves), else the rings.
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  auto include = [&](Vec2 p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  };
  if (!shape.path.empty()) {
    for (const PathStep& step : shape.path) {
      if (step.kind == PathStep::Kind::Close) continue;
      include(step.a);
      if (step.kind == PathStep::Kind::Cubic) {
        include(step.b);
        include(step.c);
      }
    }
  } else {
    for (const Ring& ring : shape.rings)
      for (Vec2 p : ring) include(p);
  }
  Cached& cached = shapes_[key];
  cached.fingerprint = fingerprint;
  cached.lastUsed = frame_;
  if (!(minX <= maxX) || !(minY <= maxY) || !(perUnitX > 0) || !(perUnitY > 0))
    return &cached;  // no points

  // A margin for the anti-aliased edge, and for half the line of an outline (drawn in pixels
  // of the vertical scale, so that a squeezed view does not squeeze the line).
  float lineHalf = shape.lineWidth / 2 * perUnitY;  // pixels
  float marginX = (lineHalf + 2) / perUnitX, marginY = (lineHalf + 2) / perUnitY;
  minX -= marginX;
  maxX += marginX;
  minY -= marginY;
  maxY += marginY;
  float scaleX = perUnitX, scaleY = perUnitY, lineScale = 1;
  float longest = std::max((maxX - minX) * scaleX, (maxY - minY) * scaleY);
  if (longest > kMaxTextureSide) {
    lineScale = kMaxTextureSide / longest;
    scaleX *= lineScale;
    scaleY *= lineScale;
  }
  int width = std::max(1, int(std::ceil((maxX - minX) * scaleX)));
  int height = std::max(1, int(std::ceil((maxY - minY) * scaleY)));
  cached.left = minX;
  cached.top = maxY;
  cached.perUnitX = scaleX;
  cached.perUnitY = scaleY;

  MaskCanvas canvas(*this, width, height);
  if (!canvas.surface()) return &cached;
  cairo_t* cr = cairo_create(canvas.surface());
  cairo_set_tolerance(cr, kCurveTolerance);
  cairo_scale(cr, scaleX, -scaleY);  // world units, y up
  cairo_translate(cr, -minX, -maxY);
  TracePath(cr, shape);
  cairo_identity_matrix(cr);  // the path stays; the line is measured in pixels
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  if (shape.lineWidth > 0) {
    // Lines take cairo's faster anti-aliasing (fewer levels of coverage on their edges), which
    // does not show on lines this thin and halves the time a picture's outline takes.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    cairo_set_line_width(cr, 2 * lineHalf * lineScale);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, CairoRule(shape.fillRule));
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return canvas.Store(cached, color);
}

FramePainter::Cached* FramePainter::RoundedTexture(int width, int height, int radius, Color color) {
  auto key = std::make_tuple(width, height, radius, ColorKey(color));
  if (auto found = rounded_.find(key); found != rounded_.end()) {
    found->second.lastUsed = frame_;
    return &found->second;
  }
  Cached& cached = rounded_[key];
  cached.lastUsed = frame_;
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return &cached;
  MaskCanvas canvas(*this, width, height);
  if (!canvas.surface()) return &cached;
  cairo_t* cr = cairo_create(canvas.surface());
  double r = radius, w = width, h = height;
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  return canvas.Store(cached, color);
}

TTF_Font* FramePainter::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  TTF_Font*& font = fonts_[key];
  if (!ttfReady_) return font = nullptr;
  // A level's numbers open the face at several sizes: the file is read once, not once a size
  // in the small reads a font file is opened with.
  auto [files, first] = fontFiles_.try_emplace(bold);
  std::string& bytes = files->second;
  if (first) {
    std::filesystem::path file = FindUiFont(bold);
    if (file.empty()) {
      if (!fontMissingLogged_)
        Log::Warning(
            "No UI font found (install fonts-roboto or set MIROTALE_FONT); texts are not "
            "drawn");
      fontMissingLogged_ = true;
      return font = nullptr;
    }
    // A file that cannot be read, an empty one or one past what SDL can take leaves the bytes
    // empty: texts go undrawn.
    auto read = ReadWholeFile(file);
    if (read && *read && (*read)->size() <= size_t(std::numeric_limits<int>::max()))
      bytes = std::move(**read);
    if (bytes.empty()) {
      if (!fontMissingLogged_)
        Log::Warning("Font '" + file.string() + "' not read" +
                     (read ? std::string() : ": " + read.error()));
      fontMissingLogged_ = true;
      return font = nullptr;
    }
  }
  if (bytes.empty()) return font = nullptr;
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  font = source ? TTF_OpenFontRW(source, 1, pixelSize) : nullptr;
  if (!font && !fontMissingLogged_) {
    Log::Warning("Font '" + FindUiFont(bold).string() + "' not opened: " + TTF_GetError());
    fontMissingLogged_ = true;
  }
  return font;
}

FramePainter::Cached* FramePainter::TextTexture(const std::string& text, int pixelSize, bool bold,
                                                Color color) {
  TextKey key{text, pixelSize, bold, ColorKey(color)};
  if (auto found = texts_.find(key); found != texts_.end()) {
    found->second.lastUsed = frame_;
    return &found->second;
  }
  Cached& cached = texts_[key];
  cached.lastUsed = frame_;
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return &cached;
  // Rendered in its colour (see MaskTexture); a translucent colour fades the whole text.
  SDL_Surface* surface = TTF_RenderUTF8_Blended(
      font, text.c_str(), SDL_Color{Channel(color.r), Channel(color.g), Channel(color.b), 255});
  if (!surface) return &cached;
  cached.texture = SDL_CreateTextureFromSurface(renderer_, surface);
  cached.width = surface->w;
  cached.height = surface->h;
  SDL_FreeSurface(surface);
  if (cached.texture) {
    ++texturesCreated_;
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(cached.texture, Channel(color.a));
  }
  return &cached;
}

void FramePainter::Evict() {
  // No texture was last used before `leastUsed_` (a texture's last use only moves on, and a new
  // one is used in the frame it is made), so until that is too long ago there is nothing to
  // release, and the thousands of textures of a level are not walked every frame.
  if (frame_ - leastUsed_ <= kKeepFrames) return;
  uint64_t least = frame_;
  auto sweep = [this, &least](auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (frame_ - it->second.lastUsed > kKeepFrames) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = cache.erase(it);
      } else {
        least = std::min(least, it->second.lastUsed);
        ++it;
      }
    }
  };
  sweep(shapes_);
  sweep(texts_);
  sweep(rounded_);
  sweep(drawings_);
  sweep(bitmaps_);
  leastUsed_ = least;
}

}  // namespace mt
