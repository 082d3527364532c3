#include "game/part_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/render.h"
#include "platform/render/world_label.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace mt {
namespace {

// Smallest number worth drawing, in pixels.
constexpr float kSmallestNumber = 11;

bool Inside(const std::vector<Ring>& rings, Vec2 p) {
  bool inside = false;
  for (const Ring& ring : rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Vec2 a = ring[i], b = ring[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
        inside = !inside;
    }
  return inside;
}

float DistanceToEdges(const std::vector<Ring>& rings, Vec2 p) {
  float best = std::numeric_limits<float>::max();
  for (const Ring& ring : rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      Vec2 a = ring[j], b = ring[i];
      float dx = b.x - a.x, dy = b.y - a.y;
      float length = dx * dx + dy * dy;
      float t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f)
                           : 0.0f;
      float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
      best = std::min(best, ex * ex + ey * ey);
    }
  return std::sqrt(best);
}

// A part's rings in world units, with their bounds.
struct WorldShape {
  std::vector<Ring> rings;
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
};

WorldShape ToWorld(const ImagePart& part) {
  WorldShape shape;
  const Sprite* sprite = part.object().Get<Sprite>();
  if (!sprite || !sprite->shape) return shape;
  WorldMap map = WorldMapOf(part.object());
  for (const Ring& ring : sprite->shape->rings) {
    Ring& out = shape.rings.emplace_back();
    for (Vec2 p : ring) {
      Vec2 w = map.Apply(p);
      out.push_back(w);
      shape.minX = std::min(shape.minX, w.x);
      shape.maxX = std::max(shape.maxX, w.x);
      shape.minY = std::min(shape.minY, w.y);
      shape.maxY = std::max(shape.maxY, w.y);
    }
  }
  return shape;
}

bool Overlaps(const WorldShape& a, const WorldShape& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The outline's strokes as world-unit segments (two-point rings), converted once.
std::vector<Ring> OutlineSegments(const Sprite* outline) {
  std::vector<Ring> segments;
  if (!outline || !outline->shape) return segments;
  WorldMap map = WorldMapOf(outline->object());
  for (const Ring& ring : outline->shape->rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      segments.push_back({map.Apply(ring[j]), map.Apply(ring[i])});
  return segments;
}

// The segments near `own` (within `reach` of its bounds).
std::vector<Ring> Near(const std::vector<Ring>& segments, const WorldShape& own, float reach) {
  std::vector<Ring> near;
  for (const Ring& segment : segments) {
    Vec2 a = segment[0], b = segment[1];
    if (std::max(a.x, b.x) < own.minX - reach || std::min(a.x, b.x) > own.maxX + reach ||
        std::max(a.y, b.y) < own.minY - reach || std::min(a.y, b.y) > own.maxY + reach)
      continue;
    near.push_back(segment);
  }
  return near;
}

// The point of `own` that is not covered by `over` and farthest from every edge (its own, the
// covering parts' and the outline's strokes, `lineHalf` wide on each side), by a coarse grid
// search refined once around the best cell; its clearance comes back through `room`.
Vec2 RoomiestPoint(const WorldShape& own, const std::vector<WorldShape>& over,
                   const std::vector<Ring>& outline, float lineHalf, float* room) {
  *room = 0;
  Vec2 best{(own.minX + own.maxX) / 2, (own.minY + own.maxY) / 2};
  if (!(own.minX < own.maxX && own.minY < own.maxY)) return best;
  auto clearance = [&](Vec2 p) {
    if (!Inside(own.rings, p)) return 0.0f;
    float distance = DistanceToEdges(own.rings, p);
    for (const WorldShape& cover : over) {
      if (Inside(cover.rings, p)) return 0.0f;
      distance = std::min(distance, DistanceToEdges(cover.rings, p));
    }
    if (!outline.empty())
      distance = std::min(distance, std::max(0.0f, DistanceToEdges(outline, p) - lineHalf));
    return distance;
  };
  auto search = [&](float left, float bottom, float width, float height, int steps) {
    for (int i = 0; i <= steps; ++i)
      for (int j = 0; j <= steps; ++j) {
        Vec2 p{left + width * float(i) / float(steps), bottom + height * float(j) / float(steps)};
        if (float c = clearance(p); c > *room) {
          *room = c;
          best = p;
        }
      }
  };
  constexpr int kSteps = 16;
  float cellX = (own.maxX - own.minX) / kSteps, cellY = (own.maxY - own.minY) / kSteps;
  search(own.minX, own.minY, own.maxX - own.minX, own.maxY - own.minY, kSteps);
  search(best.x - cellX, best.y - cellY, 2 * cellX, 2 * cellY, 8);
  return best;
}

}  // namespace

void PartNumber::OnFrame() {
  const ImagePart* painted = part.get();
  WorldLabel* label = object().Get<WorldLabel>();
  if (!painted || !label) return;
  const Sprite* sprite = painted->object().Get<Sprite>();
  bool white = !sprite || sprite->color == Color::White();
  bool readable = true;
  if (fitSize > 0) {
    label->fontSize = std::min(std::max(largest, fitSize), fitSize * zoom);
    readable = label->fontSize >= kSmallestNumber;
  }
  label->SetEnabled(white && !painted->isFilled && readable);
}

namespace {

// Numbers one part whose shape, covering parts and nearby outline are already in world units.
void NumberOne(Engine& engine, ImagePart& part, int number, float fontSize, float pixelsPerUnit,
               const WorldShape& own, const std::vector<WorldShape>& covers,
               const std::vector<Ring>& outline, float lineHalf, float mostZoom) {
  float room = 0;
  Vec2 point = RoomiestPoint(own, covers, outline, lineHalf, &room);
  float roomPixels = room * pixelsPerUnit;
  // A number's glyphs are about 0.6 of the size wide each and 0.75 high: fit them in the room.
  std::string text = std::to_string(number);
  float fit = 2 * roomPixels * 0.85f / std::max(0.75f, 0.6f * float(text.size()));
  float size = std::min(fontSize, fit);
  if (size * std::max(mostZoom, 1.0f) < kSmallestNumber) return;
  // The label sits in the part's own space, so it moves and scales with the part.
  WorldMap map = WorldMapOf(part.object());
  if (map.scale.x == 0 || map.scale.y == 0) return;
  Vec2 local{(point.x - map.offset.x) / map.scale.x, (point.y - map.offset.y) / map.scale.y};
  SceneObject& label = engine.CreateObject("Number", &part.object());
  label.Add<Placement>().SetPosition({local.x, local.y, 0});
  WorldLabel& world = label.Add<WorldLabel>();
  world.text = std::move(text);
  world.fontSize = size;
  world.SetEnabled(size >= kSmallestNumber);  // smaller ones wait for the zoom
  PartNumber& keeper = label.Add<PartNumber>();
  keeper.part = part.handle<ImagePart>();
  keeper.fitSize = size;
  keeper.largest = fontSize;
}

float PixelsPerUnit(Engine& engine) {
  const Camera* camera = Camera::Primary(engine);
  if (!camera || camera->halfHeight <= 0) return 0;
  return float(engine.device().screenHeight) / (2 * camera->halfHeight);
}

float LineHalf(const Sprite* outline) {
  return outline && outline->shape ? outline->shape->lineWidth / 2 : 0;
}

}  // namespace

void NumberPart(Engine& engine, ImagePart& part, int number, float fontSize,
                const std::vector<const ImagePart*>& over, const Sprite* outline, float mostZoom) {
  float pixelsPerUnit = PixelsPerUnit(engine);
  WorldShape own = ToWorld(part);
  if (pixelsPerUnit <= 0 || own.rings.empty()) return;
  std::vector<WorldShape> covers;
  for (const ImagePart* cover : over)
    if (cover && cover != &part)
      if (WorldShape shape = ToWorld(*cover); Overlaps(own, shape))
        covers.push_back(std::move(shape));
  float lineHalf = LineHalf(outline);
  NumberOne(engine, part, number, fontSize, pixelsPerUnit, own, covers,
            Near(OutlineSegments(outline), own, lineHalf), lineHalf, mostZoom);
}

void NumberParts(Engine& engine, const std::vector<Handle<ImagePart>>& parts, float fontSize,
                 const Sprite* outline, float mostZoom) {
  float pixelsPerUnit = PixelsPerUnit(engine);
  if (pixelsPerUnit <= 0) return;
  std::vector<WorldShape> shapes;  // each part's, converted once
  for (const Handle<ImagePart>& part : parts)
    shapes.push_back(part ? ToWorld(*part) : WorldShape{});
  std::vector<Ring> segments = OutlineSegments(outline);
  float lineHalf = LineHalf(outline);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i] || shapes[i].rings.empty()) continue;
    std::vector<WorldShape> covers;  // the later parts, drawn over this one
    for (size_t j = i + 1; j < parts.size(); ++j)
      if (!shapes[j].rings.empty() && Overlaps(shapes[i], shapes[j])) covers.push_back(shapes[j]);
    NumberOne(engine, *parts[i], int(i) + 1, fontSize, pixelsPerUnit, shapes[i], covers,
              Near(segments, shapes[i], lineHalf), lineHalf, mostZoom);
  }
}

void ZoomNumbers(const std::vector<Handle<ImagePart>>& parts, float zoom) {
  for (const Handle<ImagePart>& part : parts)
    if (const ImagePart* numbered = part.get())
      for (SceneObject* child : numbered->object().children())
        if (child->name() == "Number")
          if (PartNumber* number = child->Get<PartNumber>()) number->zoom = zoom;
}

Color InkOn(Color background) {
  float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
  return luminance > 0.6f ? Color{0.13f, 0.14f, 0.18f, 0.85f} : Color{1, 1, 1, 0.95f};
}

void NumberSwatch(SceneObject& swatch, int number) {
  const Image* image = swatch.Get<Image>();
  for (SceneObject* child : swatch.children())
    if (child->name() == "Number")
      if (Text* text = child->Get<Text>()) {
        text->text = std::to_string(number);
        if (image) text->color = InkOn(image->color);
      }
}

}  // namespace mt
