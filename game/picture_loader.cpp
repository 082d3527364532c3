#include "game/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/image_part.h"
#include "game/kept_files.h"
#include "game/shape_holder.h"
#include "platform/log/log.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"

namespace mt {
namespace {

// SVG user units (y down) to picture-root units (y up, centred), worked in doubles so that a
// coordinate the fitting would overflow is caught rather than turned into infinity.
struct ViewMap {
  double scale, centreX, centreY;
  // The negated test also refuses NaN, which fails every comparison. On false, `out` is left
  // untouched.
  bool operator()(Vec2 p, Vec2* out) const {
    double x = (double(p.x) - centreX) * scale, y = (centreY - double(p.y)) * scale;
    if (!(std::fabs(x) <= std::numeric_limits<float>::max() &&
          std::fabs(y) <= std::numeric_limits<float>::max()))
      return false;
    *out = {float(x), float(y)};
    return true;
  }
};

// A shape's rings and path in root units, and their bounds' centre.
struct Mapped {
  std::vector<Ring> rings;
  Path path;
  Vec2 centre;
};

// False when a point does not fit.
bool ToRoot(const SvgShape& shape, const ViewMap& map, Mapped* out) {
  // The bounds start inside out, so the first point replaces both ends.
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (const Ring& ring : shape.rings) {
    Ring& mapped = out->rings.emplace_back();
    mapped.reserve(ring.size());
    for (Vec2 point : ring) {
      Vec2 p;
      if (!map(point, &p)) return false;
      mapped.push_back(p);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  out->path = shape.path;
  // Mapping in place works because ViewMap takes its point by value. Path points can make the
  // shape fail but do not count towards the centre, which comes from the rings alone.
  for (PathStep& step : out->path)
    if (!map(step.a, &step.a) || !map(step.b, &step.b) || !map(step.c, &step.c)) return false;
  out->centre = out->rings.empty() ? Vec2{} : Vec2{(minX + maxX) / 2, (minY + maxY) / 2};
  return true;
}

// Makes the geometry relative to `centre`, which itself stays unchanged for the caller to place
// the part with. Calling it twice would shift the shape twice.
void Around(Mapped& shape) {
  Vec2 centre = shape.centre;
  auto move = [centre](Vec2& p) { p = {p.x - centre.x, p.y - centre.y}; };
  for (Ring& ring : shape.rings)
    for (Vec2& point : ring) move(point);
  for (PathStep& step : shape.path) {
    move(step.a);
    move(step.b);
    move(step.c);
  }
}

// The boundary line of a picture without an outline layer: a quiet grey that shows on white
// and on the paper behind the picture.
constexpr Color kBoundaryColor{0.55f, 0.56f, 0.6f, 1};

// Orders start at 0, so a first part without an id is called "Part 0".
std::string PartName(const SvgShape& shape, int order) {
  return shape.id.empty() ? "Part " + std::to_string(order) : shape.id;
}

}  // namespace

void ScreenLine::OnEnabled() {
  if (width == 0)
    if (const Sprite* line = object().Get<Sprite>(); line && line->shape)
      width = line->shape->lineWidth;
}

void ScreenLine::SetZoom(float zoom) {
  Sprite* line = object().Get<Sprite>();
  if (!line || !line->shape || !(zoom > 0) || width <= 0) return;
  float wanted = width / zoom;
  if (line->shape->lineWidth == wanted) return;
  auto shape = std::make_shared<SpriteShape>(*line->shape);
  shape->lineWidth = wanted;
  line->shape = std::move(shape);
}

void ZoomLines(SceneObject& picture, float zoom) {
  if (ScreenLine* line = picture.Get<ScreenLine>()) line->SetZoom(zoom);
  for (SceneObject* child : picture.children()) ZoomLines(*child, zoom);
}

// Checked each frame, so the line comes back if the part stops being filled.
void PartBoundary::OnFrame() {
  const ImagePart* owner = part.get();
  Sprite* line = object().Get<Sprite>();
  if (owner && line) line->SetEnabled(!owner->isFilled);
}

SceneObject& BuildPicture(Engine& engine, const SvgPicture& picture, const PictureLayout& layout,
                          SceneObject* parent) {
  ViewMap map{double(layout.height) / picture.viewHeight,
              double(picture.viewLeft) + double(picture.viewWidth) / 2,
              double(picture.viewTop) + double(picture.viewHeight) / 2};
  SceneObject& root = engine.CreateObject(layout.name, parent);
  // Built inactive, so that the shape's enable step (the slider set-up) sees every part.
  root.SetActive(false);
  root.Add<Placement>().SetPosition(layout.position);
  auto& shape = root.Add<ShapeHolder>();
  float boundaryWidth = kBoundaryWidth * layout.height;

  int order = 0;
  for (const SvgShape& authored : picture.parts) {
    Mapped mapped;
    if (!ToRoot(authored, map, &mapped)) {
      Log::Warning("Picture part '" + PartName(authored, order) + "' (line " +
                   std::to_string(authored.line) +
                   ") left out: its coordinates do not fit the picture's size");
      continue;
    }
    Around(mapped);
    SceneObject& part = engine.CreateObject(PartName(authored, order), &root);
    part.SetTag("ImagePart");
    part.Add<Placement>().SetPosition({mapped.centre.x, mapped.centre.y, 0});
    auto& sprite = part.Add<Sprite>();
    sprite.color = authored.color;
    sprite.order = order;
    auto& collider = part.Add<HitPolygon>();
    collider.SetRings(mapped.rings, authored.fillRule);
    collider.order = order;
    ImagePart& imagePart = part.Add<ImagePart>();
    shape.imageParts.push_back(imagePart.handle<ImagePart>());
    {
      // Its own object right after the part's: drawn over the part, under every later part.
      SceneObject& boundary = engine.CreateObject("Boundary", &part);
      boundary.Add<Placement>();
      auto& line = boundary.Add<Sprite>();
      auto lineShape = std::make_shared<SpriteShape>();
      lineShape->lineWidth = boundaryWidth;
      if (mapped.path.empty())
        lineShape->rings = mapped.rings;
      else
        lineShape->path = mapped.path;
      line.shape = std::move(lineShape);
      line.color = kBoundaryColor;
      line.order = order;
      boundary.Add<PartBoundary>().part = imagePart.handle<ImagePart>();
      boundary.Add<ScreenLine>();
    }
    sprite.shape = std::make_shared<SpriteShape>(
        SpriteShape{std::move(mapped.rings), 0, std::move(mapped.path), authored.fillRule});
    ++order;
  }

  // The outline layer: its shapes in document order, each run of shapes drawn alike (filled,
  // or stroked at one width, in one colour) one sprite: the first on "Outline" itself, the
  // others on its children "Lines N", drawn in turn over every part.
  SceneObject& outline = engine.CreateObject("Outline", &root);
  outline.Add<Placement>();
  SceneObject* holder = &outline;
  std::shared_ptr<SpriteShape> run;
  Color runColor;
  int runs = 0;
  auto finish = [&] {
    if (!run) return;
    auto& sprite = holder->Add<Sprite>();
    sprite.color = runColor;
    sprite.order = order;
    if (run->lineWidth > 0) holder->Add<ScreenLine>();
    sprite.shape = std::move(run);
    run = nullptr;
  };
  for (const SvgShape& line : picture.outline) {
    Mapped mapped;
    if (!ToRoot(line, map, &mapped)) {
      Log::Warning("Picture outline (line " + std::to_string(line.line) +
                   ") left out: its coordinates do not fit the picture's size");
      continue;
    }
    float width = line.lineWidth * float(map.scale);
    if (!run || run->lineWidth != width || !(runColor == line.color) ||
        (width == 0 && run->fillRule != line.fillRule)) {
      finish();
      if (runs > 0) {
        holder = &engine.CreateObject("Lines " + std::to_string(runs), &outline);
        holder->Add<Placement>();
      }
      ++runs;
      run = std::make_shared<SpriteShape>();
      run->lineWidth = width;
      run->fillRule = line.fillRule;
      runColor = line.color;
    }
    for (Ring& ring : mapped.rings) run->rings.push_back(std::move(ring));
    run->path.insert(run->path.end(), mapped.path.begin(), mapped.path.end());
  }
  if (!run) {  // no outline layer: an empty one, so that the object is always there
    run = std::make_shared<SpriteShape>();
    runColor = Color{0, 0, 0, 1};
  }
  finish();
  root.SetActive(true);
  return root;
}

std::optional<SvgPicture> ReadPicture(const std::filesystem::path& file) {
  SvgLoad loaded = LoadKeptSvgPicture(file);
  for (const std::string& warning : loaded.warnings) Log::Warning("Picture: " + warning);
  if (!loaded.picture) {
    Log::Error("Picture not loaded: " + loaded.error);
    return std::nullopt;
  }
  return std::move(loaded.picture);
}

SceneObject* LoadPicture(Engine& engine, const std::filesystem::path& file,
                         const PictureLayout& layout, SceneObject* parent) {
  std::optional<SvgPicture> picture = ReadPicture(file);
  // Returns before any object is created, so a failed read leaves the scene as it was.
  if (!picture) return nullptr;
  return &BuildPicture(engine, *picture, layout, parent);
}

}  // namespace mt
