// Draws a frame model through an SDL renderer: the one drawing routine the window and the
// offscreen backends share, so both show the same frame.
//
// The device screen (the model's screenWidth x screenHeight pixels) is scaled to fit the output
// and centred on it; the margins are filled with the letterbox colour. Everything is drawn at
// output resolution: sprite shapes (the lines and curves of their paths, else their rings) are
// rasterised with cairo (anti-aliased) at the output's pixels per world unit, once per colour they
// are drawn in (a part again when it is painted), so that every copy is a plain blend, the software
// renderer's fast path; texts are rendered with SDL2_ttf at their output size and in their colour;
// an image's drawing is rasterised whole with cairo at the pixel size it is shown at; bitmaps are
// uploaded once and scaled into their rectangle. Rasterised shapes and texts are kept while they
// are used and released a few seconds of frames after they were last drawn.
//
// The world (the sprites and the labels over them) changes in few frames of a game: it is kept
// drawn in a texture and copied whole, unblended, while a frame shows the same sprites, labels
// and view, so that a steady frame draws only its interface afresh (WorldLayer below).
//
// Private to the SDL backends: nothing outside platform/ includes this header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/frame_renderer.h"

#include <SDL_rect.h>

typedef struct _cairo_surface cairo_surface_t;

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace mt {

// The UI font: Roboto from Debian's fonts-roboto when installed. MIROTALE_FONT names another
// TrueType file. Empty when none is found (texts are then not drawn, with one warning).
std::filesystem::path FindUiFont(bool bold = false);

class FramePainter {
 public:
  // The renderer is not owned and must outlive the painter.
  explicit FramePainter(SDL_Renderer* renderer);
  ~FramePainter();
  FramePainter(const FramePainter&) = delete;
  FramePainter& operator=(const FramePainter&) = delete;

  // Clears the output and draws the frame on it (does not present).
  void Paint(const FrameModel& frame);

  // Where the device screen lands on the output: output = offset + device * scale.
  struct Fit {
    float scale = 1;
    float offsetX = 0, offsetY = 0;
  };
  static Fit FitScreen(int screenWidth, int screenHeight, int outputWidth, int outputHeight);
  const Fit& lastFit() const { return fit_; }

  size_t cachedShapes() const { return shapes_.size(); }
  // Textures created since the painter was made: a steady frame, whose shapes and texts are all
  // kept, adds none.
  uint64_t texturesCreated() const { return texturesCreated_; }

 private:
  struct Cached {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;         // texture pixels
    float left = 0, top = 0;           // local point at the texture's top-left corner (shapes)
    float perUnitX = 0, perUnitY = 0;  // raster scale, pixels per unit (shapes)
    uint64_t fingerprint = 0;          // guards against a new shape at a freed shape's address
    uint64_t lastUsed = 0;             // frame counter
  };
  class MaskCanvas {
   public:
    MaskCanvas(FramePainter& painter, int width, int height);
    ~MaskCanvas();
    MaskCanvas(const MaskCanvas&) = delete;
    MaskCanvas& operator=(const MaskCanvas&) = delete;
    // Where cairo draws; null when neither the texture nor a surface could be made.
    cairo_surface_t* surface() const { return surface_; }
    // Colours the mask, makes it the cached texture and returns the entry.
    Cached* Store(Cached& cached, Color color);

   private:
    FramePainter& painter_;
    int width_, height_;
    SDL_Texture* texture_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
  };
  using TextKey = std::tuple<std::string, int, bool, uint32_t>;  // text, pixel size, bold, colour

  // The world as recent frames showed it (the letterbox, the device screen's backdrop, the
  // sprites and the labels over them), kept in a texture of the output's size: while a frame's
  // sprites, labels, view and fit are those it was drawn from, the frame copies it whole and
  // draws only its interface over it. It is drawn in the second of two frames that show the
  // same world (a world that changes every frame is drawn directly, at no extra cost) and kept
  // only across consecutive frames that show it. A frame in which a few sprites or labels
  // changed (a part painted, popping in, its number gone) draws it again only where those were
  // and are (PatchWorldLayer).
  struct WorldLayer {
    struct SpriteKey {
      const SpriteShape* shape = nullptr;
      uint64_t fingerprint = 0;
      WorldMap map;
      Color color;
      SDL_Rect drawn{};    // the output pixels it was drawn on (none when empty)
      bool exact = false;  // a fill or a one-to-one copy: drawn in part, its pixels are the same
    };
    std::vector<SpriteKey> sprites;
    std::vector<FrameModel::LabelItem> labels;
    FrameModel::View view;
    int screenWidth = 0, screenHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // the texture's pixels
    bool drawn = false;         // the texture shows the world described above
    // The cached textures drawn in it: marked used in every frame that shows it, so that none
    // is released (and these pointers stay valid) while it is shown.
    std::vector<Cached*> uses;
  };

  // Clears the output to the letterbox, fills the device screen's backdrop and, with `sprites`,
  // draws the world over it (noting in `layer`, when given, where each sprite was drawn).
  void DrawWorld(const FrameModel& frame, bool sprites, WorldLayer* layer = nullptr);
  bool ShowWorldLayer(const FrameModel& frame, int outputWidth, int outputHeight);
  // Draws the layer again where the sprites `changed` and the labels between the first
  // `labelsBefore` and the last `labelsAfter` (both alike) were and are; false when it cannot.
  bool PatchWorldLayer(const FrameModel& frame, const std::vector<size_t>& changed,
                       size_t labelsBefore, size_t labelsAfter);
  bool DrawIntoLayer();
  void DrawLabel(const FrameModel::LabelItem& label);
  SDL_Rect LabelBounds(const FrameModel::LabelItem& label) const;
  // Draws the sprite (or, with `draw` off, only finds where it would be drawn); returns the
  // output pixels it covers, and whether the copy is exact (see SpriteKey).
  SDL_Rect DrawSprite(const FrameModel::SpriteItem& item, const FrameModel::View& view,
                      const FrameModel& frame, bool draw = true, bool* exact = nullptr);
  void DrawUi(const FrameModel::UiItem& item);
  void DrawShapeInRect(const SpriteShape& shape, Color color, SDL_FRect bounds);
  void DrawDrawing(const Drawing& drawing, float alpha, SDL_FRect bounds);
  void DrawBitmap(const Bitmap& bitmap, Color color, SDL_FRect bounds);
  void DrawRect(float left, float top, float width, float height, Color color, float radius);
  void DrawText(const std::string& text, float fontSize, bool bold, Color color, float left,
                float top, float width, float height, float minFontSize = 0);
  Cached* ShapeTexture(const SpriteShape& shape, float perUnitX, float perUnitY, Color color);
  Cached* TextTexture(const std::string& text, int pixelSize, bool bold, Color color);
  Cached* RoundedTexture(int width, int height, int radius, Color color);
  Cached* DrawingTexture(const Drawing& drawing, int width, int height);
  TTF_Font* Font(int pixelSize, bool bold);
  void Evict();

  SDL_Renderer* renderer_;
  Fit fit_;
  SDL_Rect screen_{};  // the device screen on the output
  WorldLayer layer_;
  bool layerUnavailable_ = false;         // the renderer cannot draw into a texture
  std::vector<Cached*>* uses_ = nullptr;  // while the world layer is drawn: its textures
  std::vector<size_t> changed_;           // the sprites that differ from the layer's
  uint64_t frame_ = 0;
  uint64_t leastUsed_ = 0;  // no cached texture was last used in an earlier frame
  uint64_t texturesCreated_ = 0;
  using ShapeKey = std::tuple<const SpriteShape*, int, int, uint32_t>;  // and the colour
  std::map<ShapeKey, Cached> shapes_;
  std::map<TextKey, Cached> texts_;
  std::map<std::tuple<int, int, int, uint32_t>, Cached> rounded_;
  std::map<std::tuple<uint64_t, int, int>, Cached> drawings_;  // serial, pixel size
  std::map<uint64_t, Cached> bitmaps_;                         // by the bitmap's serial
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  // Each face's file, read once: every size is opened from these bytes, which outlive the
  // fonts (closed in the destructor's body).
  std::map<bool, std::string> fontFiles_;
  std::vector<unsigned char> coverage_;  // where shapes are rasterised (see MaskCanvas)
  bool ttfReady_ = false;
  bool fontMissingLogged_ = false;
};

}  // namespace mt
