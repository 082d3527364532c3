#include "game/picture_loader.h"

#include <algorithm>
#include <limits>

#include "game/image_part.h"
#include "game/shape_holder.h"
#include "platform/log/log.h"
#include "platform/physics2d/physics2d.h"
#include "platform/render/render.h"

namespace mt {
namespace {

// SVG user units (y down) to picture-root units (y up, centred).
struct ViewMap {
  float scale, centreX, centreY;
  Vec2 operator()(Vec2 p) const { return {(p.x - centreX) * scale, (centreY - p.y) * scale}; }
};

// The rings in root units, and their bounds' centre.
std::vector<Ring> ToRoot(const std::vector<Ring>& rings, const ViewMap& map, Vec2* centre) {
  std::vector<Ring> out;
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  for (const Ring& ring : rings) {
    Ring& mapped = out.emplace_back();
    for (Vec2 point : ring) {
      Vec2 p = map(point);
      mapped.push_back(p);
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  *centre = out.empty() ? Vec2{} : Vec2{(minX + maxX) / 2, (minY + maxY) / 2};
  return out;
}

std::vector<Ring> Around(std::vector<Ring> rings, Vec2 centre) {
  for (Ring& ring : rings)
    for (Vec2& point : ring) point = {point.x - centre.x, point.y - centre.y};
  return rings;
}

// The outline's stroke, in SVG units.
constexpr float kOutlineWidth = 4;

}  // namespace

SceneObject& BuildPicture(Engine& engine, const SvgPicture& picture, const PictureLayout& layout,
                          SceneObject* parent) {
  ViewMap map{layout.height / picture.viewHeight, picture.viewLeft + picture.viewWidth / 2,
              picture.viewTop + picture.viewHeight / 2};
  SceneObject& root = engine.CreateObject(layout.name, parent);
  // Built inactive, so that the shape's enable step (the slider set-up) sees every part.
  root.SetActive(false);
  root.Add<Placement>().SetPosition(layout.position);
  auto& shape = root.Add<ShapeHolder>();

  int order = 0;
  for (const SvgShape& authored : picture.parts) {
    Vec2 centre;
    std::vector<Ring> rings = Around(ToRoot(authored.rings, map, &centre), centre);
    std::string name = authored.id.empty() ? "Part " + std::to_string(order) : authored.id;
    SceneObject& part = engine.CreateObject(name, &root);
    part.SetTag("ImagePart");
    part.Add<Placement>().SetPosition({centre.x, centre.y, 0});
    auto& sprite = part.Add<Sprite>();
    sprite.color = authored.color;
    sprite.order = order;
    sprite.shape = std::make_shared<SpriteShape>(SpriteShape{rings});
    auto& collider = part.Add<HitPolygon>();
    collider.SetRings(rings);
    collider.order = order;
    shape.imageParts.push_back(part.Add<ImagePart>().handle<ImagePart>());
    ++order;
  }

  SceneObject& outline = engine.CreateObject("Outline", &root);
  outline.Add<Placement>();
  auto outlineShape = std::make_shared<SpriteShape>();
  outlineShape->lineWidth = kOutlineWidth * map.scale;
  Color outlineColor{0, 0, 0, 1};
  for (const SvgShape& line : picture.outline) {
    Vec2 unused;
    for (Ring& ring : ToRoot(line.rings, map, &unused))
      outlineShape->rings.push_back(std::move(ring));
    outlineColor = line.color;
  }
  auto& outlineSprite = outline.Add<Sprite>();
  outlineSprite.shape = std::move(outlineShape);
  outlineSprite.color = outlineColor;
  outlineSprite.order = order;
  root.SetActive(true);
  return root;
}

SceneObject* LoadPicture(Engine& engine, const std::filesystem::path& file,
                         const PictureLayout& layout, SceneObject* parent) {
  SvgLoad loaded = LoadSvgPicture(file);
  if (!loaded.picture) {
    Log::Error("Picture not loaded: " + loaded.error);
    return nullptr;
  }
  return &BuildPicture(engine, *loaded.picture, layout, parent);
}

}  // namespace mt
