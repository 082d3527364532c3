// The numbering's search for each part's roomiest point, against the plain grid search it
// speeds up: a 17 by 17 grid over the part's bounds, then a 9 by 9 grid around the best cell,
// every grid point measured against every edge of the part, of the parts over it and of the
// outline's strokes near it, the first best point winning. The numbering must pick the very
// same point, to the bit, and so give every number the same place and size, for pictures of
// overlapping, concave, holed and covered parts, with and without an outline, and for every
// shipped level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "game/image_part.h"
#include "game/part_numbers.h"
#include "game/picture_loader.h"
#include "game/shape_holder.h"
#include "platform/render/render.h"
#include "platform/render/svg_picture.h"
#include "platform/render/world_label.h"

namespace mt {
namespace {

// The plain search, as the numbering first did it.
namespace plain {

// The point query's own winding test, under the part's fill rule.
bool Inside(const std::vector<Ring>& rings, FillRule rule, Vec2 p) {
  return InsideRings(rings, p, rule);
}

// Keeps the smallest squared distance and takes one root at the end. With no edges at all the
// result is the root of the largest float, so an empty list never limits the room.
float DistanceToEdges(const std::vector<Ring>& rings, Vec2 p) {
  float best = std::numeric_limits<float>::max();
  for (const Ring& ring : rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      Vec2 a = ring[j], b = ring[i];
      float dx = b.x - a.x, dy = b.y - a.y;
      float length = dx * dx + dy * dy;
      // t is the nearest spot along the edge, held to 0..1 so that it stays between the ends. An
      // edge of zero length is measured as the single point a.
      float t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f)
                           : 0.0f;
      float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
      best = std::min(best, ex * ex + ey * ey);
    }
  return std::sqrt(best);
}

struct Shape {
  std::vector<Ring> rings;
  FillRule rule = FillRule::EvenOdd;
  // The box starts inside out, so the first point sets all four sides. A shape without points
  // keeps it that way, and RoomiestPoint turns it down.
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
};

Shape ToWorld(const ImagePart& part) {
  Shape shape;
  const Sprite* sprite = part.object().Get<Sprite>();
  WorldMap map = WorldMapOf(part.object());
  shape.rule = sprite->shape->fillRule;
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

// Compares boxes only, and touching boxes count as overlapping. A cover let through needlessly
// costs time but does not change the answer.
bool Overlaps(const Shape& a, const Shape& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Cuts every outline ring into two-point rings, one for each edge, so that Near can drop edges
// singly. DistanceToEdges walks such a pair once in each direction, which still measures just that
// edge.
std::vector<Ring> Segments(const Sprite* outline) {
  std::vector<Ring> segments;
  if (!outline) return segments;
  WorldMap map = WorldMapOf(outline->object());
  for (const Ring& ring : outline->shape->rings)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      segments.push_back({map.Apply(ring[j]), map.Apply(ring[i])});
  return segments;
}

// Drops strokes whose box lies further than `reach` from the part's box. With reach equal to half
// the line width this loses nothing: from a point inside the part, the part's own edge is at least
// as near as the painted side of such a stroke.
std::vector<Ring> Near(const std::vector<Ring>& segments, const Shape& own, float reach) {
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

Vec2 RoomiestPoint(const Shape& own, const std::vector<Shape>& over,
                   const std::vector<Ring>& outline, float lineHalf, float* room) {
  *room = 0;
  Vec2 best{(own.minX + own.maxX) / 2, (own.minY + own.maxY) / 2};
  if (!(own.minX < own.maxX && own.minY < own.maxY)) return best;
  auto clearance = [&](Vec2 p) {
    if (!Inside(own.rings, own.rule, p)) return 0.0f;
    float distance = DistanceToEdges(own.rings, p);
    for (const Shape& cover : over) {
      if (Inside(cover.rings, cover.rule, p)) return 0.0f;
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

}  // namespace plain

// A part's number as the numbering leaves it, or as the plain search says it should be.
struct Number {
  bool shown = false;  // the part has a number at all
  Vec3 position;       // in the part's own space
  float fontSize = 0;
  bool enabled = false;
  std::string text;
};

// Reads the first child named "Number". A part without one gives the default Number, whose `shown`
// is false, which is also what Expected returns when there is no room.
Number NumberOf(const ImagePart& part) {
  for (const SceneObject* child : part.object().children())
    if (child->name() == "Number") {
      const WorldLabel* label = child->Get<WorldLabel>();
      return {true, child->Get<Placement>()->position(), label->fontSize, label->enabled(),
              label->text};
    }
  return {};
}

// What the numbering gives part `index` (number index + 1) when the plain search finds its
// point, in a picture seen at `pixelsPerUnit`.
Number Expected(const ImagePart& part, int index, const plain::Shape& own,
                const std::vector<plain::Shape>& covers, const std::vector<Ring>& outline,
                float lineHalf, float pixelsPerUnit, float fontSize, float mostZoom,
                float smallest) {
  float room = 0;
  Vec2 point = plain::RoomiestPoint(own, covers, outline, lineHalf, &room);
  std::string text = std::to_string(index + 1);
  float fit = 2 * room * pixelsPerUnit * 0.85f / std::max(0.75f, 0.6f * float(text.size()));
  float size = std::min(fontSize, fit);
  if (size * std::max(mostZoom, 1.0f) < smallest) return {};
  WorldMap map = WorldMapOf(part.object());
  Vec2 local{(point.x - map.offset.x) / map.scale.x, (point.y - map.offset.y) / map.scale.y};
  return {true, {local.x, local.y, 0}, size, size >= smallest, text};
}

// Pictures in a 1000 by 1000 view. Parts later in the list lie over earlier ones.
Ring Polygon(std::vector<Vec2> points) {
  return points;
}

Ring Circle(Vec2 centre, float radius, int points, float phase = 0) {
  Ring ring;
  for (int k = 0; k < points; ++k) {
    double angle = phase + 2 * std::numbers::pi * k / points;
    ring.push_back(
        {centre.x + float(radius * std::cos(angle)), centre.y + float(radius * std::sin(angle))});
  }
  return ring;
}

// Points alternate between the outer and inner radius, so a star of 5 tips has 10 points and a
// notch between each two tips.
Ring Star(Vec2 centre, float outer, float inner, int tips) {
  Ring ring;
  for (int k = 0; k < 2 * tips; ++k) {
    double angle = std::numbers::pi * k / tips;
    float r = k % 2 ? inner : outer;
    ring.push_back({centre.x + float(r * std::cos(angle)), centre.y + float(r * std::sin(angle))});
  }
  return ring;
}

// A grid of round parts, each overlapping its neighbours, of uneven sizes and point counts;
// the outline strokes every part's edge.
SvgPicture Circles() {
  SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 1000;
  constexpr int kSide = 12;
  float cell = 1000.0f / kSide;
  for (int i = 0; i < kSide * kSide; ++i) {
    Vec2 centre{(float(i % kSide) + 0.5f) * cell, (float(i / kSide) + 0.5f) * cell};
    // Radii run from 0.45 to 0.65 of a cell, about 37.5 to 54.2 units. The cycles of 5, 6 and 7
    // for radius, point count and phase repeat together only after 210 parts, so none of the 144
    // circles share all three.
    float radius = cell * (0.45f + 0.05f * float(i % 5));
    Ring ring = Circle(centre, radius, 12 + 4 * (i % 6), 0.1f * float(i % 7));
    picture.parts.push_back({"c" + std::to_string(i), {1, 0.5f, 0, 1}, {ring}, 1});
    picture.outline.push_back({"", {0, 0, 0, 1}, {ring}, 1});
  }
  return picture;
}

// Concave and holed parts scattered over each other (stars, L shapes, squares with a square
// hole, slivers), and an outline of some of their edges and of strokes across the picture.
SvgPicture Shapes(bool outline) {
  SvgPicture picture;
  picture.viewWidth = picture.viewHeight = 1000;
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so the picture is the same in every run and a failing
  // part can be found again by its index. The unsigned product wraps by definition, and the upper
  // 24 bits fit a float exactly.
  auto next = [&seed](float low, float high) {
    seed = seed * 1664525u + 1013904223u;
    return low + (high - low) * float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 120; ++i) {
    Vec2 c{next(60, 940), next(60, 940)};
    float s = next(15, 90);
    std::vector<Ring> rings;
    switch (i % 5) {
      case 0:
        rings = {Star(c, s, s * next(0.3f, 0.6f), 5 + i % 4)};
        break;
      case 1:
        rings = {Polygon({{c.x - s, c.y - s},
                          {c.x + s, c.y - s},
                          {c.x + s, c.y - s / 3},
                          {c.x - s / 3, c.y - s / 3},
                          {c.x - s / 3, c.y + s},
                          {c.x - s, c.y + s}})};
        break;
      case 2:
        // The second ring is the hole. It takes away the middle, where the centre of the box lies,
        // so the roomiest point has to be found in the band around it.
        rings = {
            Polygon(
                {{c.x - s, c.y - s}, {c.x + s, c.y - s}, {c.x + s, c.y + s}, {c.x - s, c.y + s}}),
            Polygon({{c.x - s / 2, c.y - s / 2},
                     {c.x - s / 2, c.y + s / 2},
                     {c.x + s / 2, c.y + s / 2},
                     {c.x + s / 2, c.y - s / 2}})};
        break;
      case 3:
        // A sliver that starts as a point on the left and is only 5 units high on the right, so
        // coarse grid points can easily miss it.
        rings = {Polygon({{c.x - s, c.y}, {c.x + s, c.y - 2}, {c.x + s, c.y + 3}})};
        break;
      default:
        rings = {Circle(c, s, 20 + i % 9)};
        break;
    }
    // The outline copies the rings here because the next line moves them into the part. Every
    // third part is taken, and as 3 and 5 share no factor, all five kinds of shape get strokes.
    if (outline && i % 3 == 0) picture.outline.push_back({"", {0, 0, 0, 1}, rings, 1});
    picture.parts.push_back({"s" + std::to_string(i), {0, 0.5f, 1, 1}, std::move(rings), 1});
  }
  // These strokes are drawn from the generator after all the parts, so Shapes(true) and
  // Shapes(false) have identical parts and differ only in the outline.
  if (outline)
    for (int i = 0; i < 15; ++i)
      picture.outline.push_back({"",
                                 {0, 0, 0, 1},
                                 {{{next(0, 1000), next(0, 1000)}, {next(0, 1000), next(0, 1000)}}},
                                 1});
  return picture;
}

struct SearchCase {
  std::string name;
  SvgPicture picture;
  float fontSize;
  float mostZoom;
};

// The made pictures, then every shipped level.
const std::vector<SearchCase>& Cases() {
  // Built once and kept for the whole run: the fixture holds a pointer into this list, and the
  // suite's parameters are indices into it.
  static const std::vector<SearchCase> cases = [] {
    // The same circles at two zooms test the limit for leaving numbers out: fitted sizes from 2.75
    // pixels are kept at zoom 4, but only those from 11 at zoom 1.
    std::vector<SearchCase> made = {{"circles", Circles(), 52, 4},
                                    {"circles at zoom 1", Circles(), 52, 1},
                                    {"shapes with an outline", Shapes(true), 60, 4},
                                    {"shapes without an outline", Shapes(false), 40, 1}};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(MIROTALE_SOURCE_DIR) / "assets/levels"))
      if (entry.path().extension() == ".svg") files.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps each index on the same level from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
      if (SvgLoad loaded = LoadSvgPicture(file); loaded.picture)
        made.push_back({file.filename().string(), std::move(*loaded.picture), 52, 4});
    return made;
  }();
  return cases;
}

class NumberSearch : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    given = &Cases()[GetParam()];
    SceneObject& camera = engine.CreateObject("Camera");
    camera.Add<Placement>().SetPosition({0, 0, -10});
    camera.Add<Camera>().halfHeight = 5;
    // The shifted root and the height of 7 give the parts a real offset and scale, so a mistake in
    // going to world space or back shows up in the positions.
    root = &BuildPicture(engine, given->picture, {.position = {0.3f, -0.2f, 0}, .height = 7});
    engine.Frame();
    for (const SceneObject* child : root->children())
      if (child->name() == "Outline") outline = child->Get<Sprite>();
  }

  // Every part numbered as the plain search would, later parts lying over earlier ones.
  std::vector<Number> PlainNumbers() {
    const std::vector<Handle<ImagePart>>& parts = root->Get<ShapeHolder>()->imageParts;
    float pixelsPerUnit = float(engine.device().screenHeight) / 10;
    float lineHalf = outline && outline->shape ? outline->shape->lineWidth / 2 : 0;
    std::vector<plain::Shape> shapes;
    for (const Handle<ImagePart>& part : parts) shapes.push_back(plain::ToWorld(*part));
    std::vector<Ring> segments = plain::Segments(outline);
    std::vector<Number> numbers;
    for (size_t i = 0; i < parts.size(); ++i) {
      std::vector<plain::Shape> covers;
      for (size_t j = i + 1; j < parts.size(); ++j)
        if (plain::Overlaps(shapes[i], shapes[j])) covers.push_back(shapes[j]);
      numbers.push_back(Expected(*parts[i], int(i), shapes[i], covers,
                                 plain::Near(segments, shapes[i], lineHalf), lineHalf,
                                 pixelsPerUnit, given->fontSize, given->mostZoom,
                                 SmallestNumber(engine.device())));
    }
    return numbers;
  }

  void ExpectNumbers(const std::vector<Number>& expected) {
    const std::vector<Handle<ImagePart>>& parts = root->Get<ShapeHolder>()->imageParts;
    ASSERT_EQ(expected.size(), parts.size());
    int shown = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      Number got = NumberOf(*parts[i]);
      const Number& want = expected[i];
      SCOPED_TRACE(given->name + ", part " + std::to_string(i));
      // Stops at the first part where only one side has a number, as the fields below would then
      // compare a real number with defaults.
      ASSERT_EQ(got.shown, want.shown);
      if (!want.shown) continue;
      ++shown;
      // Bit for bit: the same grid point, not a nearby one.
      EXPECT_EQ(got.position.x, want.position.x);
      EXPECT_EQ(got.position.y, want.position.y);
      EXPECT_EQ(got.fontSize, want.fontSize);
      EXPECT_EQ(got.enabled, want.enabled);
      EXPECT_EQ(got.text, want.text);
    }
    EXPECT_GT(shown, 0) << "a picture whose parts have no numbers tests nothing";
  }

  Engine engine;
  const SearchCase* given = nullptr;
  SceneObject* root = nullptr;
  const Sprite* outline = nullptr;
};

TEST_P(NumberSearch, NumberingAllPartsFindsThePlainSearchsPoints) {
  std::vector<Number> expected = PlainNumbers();
  NumberParts(engine, root->Get<ShapeHolder>()->imageParts, given->fontSize, outline,
              given->mostZoom);
  ExpectNumbers(expected);
}

TEST_P(NumberSearch, NumberingOnePartAtATimeFindsThePlainSearchsPoints) {
  std::vector<Number> expected = PlainNumbers();
  const std::vector<Handle<ImagePart>>& parts = root->Get<ShapeHolder>()->imageParts;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::vector<const ImagePart*> over;
    // Every later part is passed, even those far away, while PlainNumbers keeps only overlapping
    // boxes; both must lead to the same point.
    for (size_t j = i + 1; j < parts.size(); ++j) over.push_back(parts[j].get());
    NumberPart(engine, *parts[i], int(i) + 1, given->fontSize, over, outline, given->mostZoom);
  }
  ExpectNumbers(expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NumberSearch, ::testing::Range<size_t>(0, Cases().size()));

}  // namespace
}  // namespace mt
