#include "game/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/image_part.h"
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
  for (PathStep& step : out->path)
    if (!map(step.a, &step.a) || !map(step.b, &step.b) || !map(step.c, &step.c)) return false;
  out->centre = out->rings.empty() ? Vec2{} : Vec2{(minX + maxX) / 2, (minY + maxY) / 2};
  return true;
}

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

// The outline's stroke, in SVG units.
constexpr float kOutlineWidth = 4;
// The boundary line of a picture without an outline layer: a quiet grey that shows on white
// and on the paper behind the picture.
constexpr Color kBoundaryColor{0.55f, 0.56f, 0.6f, 1};

std::string PartName(const SvgShape& shape, int order) {
  return shape.id.empty() ? "Part " + std::to_string(order) : shape.id;
}

}  // namespace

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
  bool boundaries = picture.outline.empty();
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
    if (boundaries) {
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
    }
    sprite.shape = std::make_shared<SpriteShape>(
        SpriteShape{std::move(mapped.rings), 0, std::move(mapped.path), authored.fillRule});
    ++order;
  }

  SceneObject& outline = engine.CreateObject("Outline", &root);
  outline.Add<Placement>();
  auto outlineShape = std::make_shared<SpriteShape>();
  outlineShape->lineWidth = kOutlineWidth * float(map.scale);
  Color outlineColor{0, 0, 0, 1};
  for (const SvgShape& line : picture.outline) {
    Mapped mapped;
    if (!ToRoot(line, map, &mapped)) {
      Log::Warning("Picture outline (line " + std::to_string(line.line) +
                   ") left out: its coordinates do not fit the picture's size");
      continue;
    }
    for (Ring& ring : mapped.rings) outlineShape->rings.push_back(std::move(ring));
    outlineShape->path.insert(outlineShape->path.end(), mapped.path.begin(), mapped.path.end());
    outlineColor = line.color;
  }
  auto& outlineSprite = outline.Add<Sprite>();
  outlineSprite.shape = std::move(outlineShape);
  outlineSprite.color = outlineColor;
  outlineSprite.order = order;
  root.SetActive(true);
  return root;
}

std::optional<SvgPicture> ReadPicture(const std::filesystem::path& file) {
  SvgLoad loaded = LoadSvgPicture(file);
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
  if (!picture) return nullptr;
  return &BuildPicture(engine, *picture, layout, parent);
}

}  // namespace mt
