// The point query: exact shapes, the top hit among overlaps, layers, colliders coming and going,
// and placements that move; a large random scene is checked against testing every collider.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/ring.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/placement.h"
#include "platform/physics2d/physics2d.h"

namespace mt {
namespace {

using Rings = std::vector<std::vector<Vec2>>;

// An L-shaped (concave) area with a square hole in its long arm.
const Rings kLWithHole = {
    {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}},
    {{0.25f, 2}, {0.75f, 2}, {0.75f, 3}, {0.25f, 3}},
};

struct PointCase {
  Vec2 point;
  bool inside;
};

class ShapeTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(ShapeTest, ConcaveAreasAndHolesAreTestedExactly) {
  Engine engine;
  SceneObject& object = engine.CreateObject("L");
  object.Add<Placement>().SetPosition({10, 20, 0});
  HitPolygon& collider = object.Add<HitPolygon>();
  collider.SetRings(kLWithHole);
  Vec2 world{GetParam().point.x + 10, GetParam().point.y + 20};
  EXPECT_EQ(HitTest::Of(engine).FirstAt(world) == &collider, GetParam().inside)
      << GetParam().point.x << ", " << GetParam().point.y;
}

INSTANTIATE_TEST_SUITE_P(Points, ShapeTest,
                         ::testing::Values(PointCase{{0.5f, 0.5f}, true},   // the corner
                                           PointCase{{3.5f, 0.5f}, true},   // the short arm
                                           PointCase{{0.5f, 3.5f}, true},   // the long arm
                                           PointCase{{2, 2}, false},        // in the bend's bounds
                                           PointCase{{0.5f, 2.5f}, false},  // in the hole
                                           PointCase{{5, 0.5f}, false}));

// A five-pointed star drawn in one stroke: its middle is wound twice, so nonzero fills it and
// even-odd leaves a hole; a square inside a square wound the same way (a hole only by even-odd)
// and the other way (a hole by both).
TEST(FillRule, DecidesSelfCrossingAndNestedRings) {
  Ring star;
  for (int k = 0; k < 5; ++k) {
    double angle = std::numbers::pi / 2 + 4 * std::numbers::pi / 5 * k;
    star.push_back({float(std::cos(angle)), float(std::sin(angle))});
  }
  Ring outer{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, same{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  Ring reversed(same.rbegin(), same.rend());
  struct Case {
    std::vector<Ring> rings;
    Vec2 point;
    bool nonZero, evenOdd;
  } cases[] = {
      {{star}, {0, 0}, true, false},          // the doubly wound middle
      {{star}, {0, 0.8f}, true, true},        // a tip
      {{star}, {0.9f, -0.9f}, false, false},  // between tips
      {{outer, same}, {0, 0}, true, false},
      {{outer, reversed}, {0, 0}, false, false},
      {{outer, reversed}, {1.5f, 0}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsideRings(c.rings, c.point, FillRule::NonZero), c.nonZero)
        << c.point.x << ", " << c.point.y;
    EXPECT_EQ(InsideRings(c.rings, c.point, FillRule::EvenOdd), c.evenOdd)
        << c.point.x << ", " << c.point.y;
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      Engine engine;
      SceneObject& object = engine.CreateObject("shape");
      object.Add<Placement>();
      HitPolygon& collider = object.Add<HitPolygon>();
      collider.SetRings(c.rings, rule);
      EXPECT_EQ(HitTest::Of(engine).FirstAt(c.point) == &collider,
                rule == FillRule::NonZero ? c.nonZero : c.evenOdd);
    }
  }
}

// The exact winding test against two independent answers on random rings: the winding number
// as the turning of the angle round the point (its parity is the even-odd answer), on rings
// that cross themselves, and the epsilon-based point-in-ring test of Boost.Geometry that the
// point query used before, on simple rings (Boost's test is defined for valid rings only), one
// ring at a time and counted. Points within a hair of an edge are left out: there the answers
// may differ by rounding, and nothing is promised.
TEST(FillRule, AgreesWithTheAngleSumAndWithBoostOnRandomRings) {
  namespace bg = boost::geometry;
  using BgPoint = bg::model::d2::point_xy<double>;
  using BgRing = bg::model::ring<BgPoint, true, false>;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-10, 10);
  int checked = 0;
  for (int shape = 0; shape < 200; ++shape) {
    std::vector<Ring> rings(1 + random() % 3);
    bool simple = shape % 2 == 0;  // star-shaped rings about a centre: no edge crosses another
    for (Ring& ring : rings) {
      ring.resize(3 + random() % 9);
      Vec2 centre{coordinate(random) / 2, coordinate(random) / 2};
      std::vector<double> angles;
      for (size_t k = 0; k < ring.size(); ++k)
        angles.push_back(std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random));
      std::sort(angles.begin(), angles.end());
      for (size_t k = 0; k < ring.size(); ++k) {
        float radius = std::uniform_real_distribution<float>(0.5f, 5)(random);
        ring[k] = simple ? Vec2{centre.x + radius * float(std::cos(angles[k])),
                                centre.y + radius * float(std::sin(angles[k]))}
                         : Vec2{coordinate(random), coordinate(random)};
      }
    }
    for (int q = 0; q < 200; ++q) {
      Vec2 p{coordinate(random), coordinate(random)};
      double turning = 0, nearest = INFINITY;
      int odd = 0;
      for (const Ring& ring : rings) {
        BgRing reference;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
          double ax = ring[j].x - p.x, ay = ring[j].y - p.y, bx = ring[i].x - p.x,
                 by = ring[i].y - p.y;
          turning += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
          double dx = bx - ax, dy = by - ay;
          double t = std::clamp(-(ax * dx + ay * dy) / (dx * dx + dy * dy), 0.0, 1.0);
          nearest = std::min(nearest, std::hypot(ax + t * dx, ay + t * dy));
          reference.push_back({ring[i].x, ring[i].y});
        }
        bg::correct(reference);
        odd ^= int(bg::within(BgPoint{p.x, p.y}, reference));
      }
      if (nearest < 1e-4) continue;
      int winding = int(std::lround(turning / (2 * std::numbers::pi)));
      ASSERT_EQ(std::abs(WindingNumber(rings, p)), std::abs(winding)) << shape << " " << q;
      ASSERT_EQ(InsideRings(rings, p, FillRule::NonZero), winding != 0) << shape << " " << q;
      ASSERT_EQ(InsideRings(rings, p, FillRule::EvenOdd), winding % 2 != 0) << shape << " " << q;
      if (simple) {
        ASSERT_EQ(InsideRings(rings, p, FillRule::EvenOdd), odd != 0) << shape << " " << q;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 39000);
}

class HitTestScene : public ::testing::Test {
 protected:
  HitPolygon& Square(const char* name, Vec3 at, float half, int order = 0,
                     SceneObject* parent = nullptr) {
    SceneObject& object = engine.CreateObject(name, parent);
    object.Add<Placement>().SetPosition(at);
    HitPolygon& collider = object.Add<HitPolygon>();
    collider.SetRings({{{-half, -half}, {half, -half}, {half, half}, {-half, half}}});
    collider.order = order;
    return collider;
  }
  HitPolygon* At(float x, float y, uint32_t layers = kAllLayers) {
    return HitTest::Of(engine).FirstAt({x, y}, layers);
  }
  Engine engine;
};

TEST_F(HitTestScene, TheTopHitIsTheHighestOrderThenTheLastRegistered) {
  HitPolygon& low = Square("low", {0, 0, 0}, 1, 5);
  HitPolygon& high = Square("high", {0.5f, 0, 0}, 1, 7);
  HitPolygon& later = Square("later", {0.5f, 0, 0}, 1, 5);
  EXPECT_EQ(At(0.2f, 0), &high);
  EXPECT_EQ(At(-0.8f, 0), &low);
  high.SetEnabled(false);
  EXPECT_EQ(At(0.2f, 0), &later);
  EXPECT_EQ(At(0.2f, 0, ~(1u << 0)), nullptr);  // every collider is on layer 0
}

TEST_F(HitTestScene, OnlyEnabledCollidersOnActiveObjectsAreHit) {
  HitPolygon& square = Square("square", {0, 0, 0}, 1);
  square.object().SetActive(false);
  EXPECT_EQ(At(0, 0), nullptr);
  square.object().SetActive(true);
  EXPECT_EQ(At(0, 0), &square);
  engine.Destroy(square.object());
  engine.Frame();
  EXPECT_EQ(At(0, 0), nullptr);
  EXPECT_EQ(HitTest::Of(engine).colliderCount(), 0u);
}

TEST_F(HitTestScene, MovingOrScalingAPlacementOrItsParentMovesTheArea) {
  SceneObject& root = engine.CreateObject("root");
  Placement& rootPlacement = root.Add<Placement>();
  HitPolygon& square = Square("square", {1, 0, 0}, 0.5f, 0, &root);
  EXPECT_EQ(At(1, 0), &square);
  rootPlacement.SetPosition({0, 5, 0});
  EXPECT_EQ(At(1, 0), nullptr);
  EXPECT_EQ(At(1, 5), &square);
  rootPlacement.SetScale({2, 2, 2});  // the child's offset and size double
  EXPECT_EQ(At(2.9f, 5), &square);
  square.object().Get<Placement>()->SetScale({0, 0, 0});  // a part popping in from nothing
  EXPECT_EQ(At(2, 5), nullptr);
}

// A broad phase that loses or keeps stale entries shows up as a difference from testing every
// collider; the scene is shuffled between rounds of queries.
TEST_F(HitTestScene, AgreesWithTestingEveryColliderOnARandomScene) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-50, 50), size(0.2f, 4);
  std::vector<HitPolygon*> colliders;
  for (int i = 0; i < 2000; ++i) {
    Vec3 at{coordinate(random), coordinate(random), 0};
    float w = size(random), h = size(random);
    SceneObject& object = engine.CreateObject("t");
    object.Add<Placement>().SetPosition(at);
    HitPolygon& triangle = object.Add<HitPolygon>();
    triangle.SetRings({{{-w, -h}, {w, -h}, {0, h}}});
    triangle.order = i % 13;
    colliders.push_back(&triangle);
  }
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 200; ++i) {
      HitPolygon* moved = colliders[size_t(random() % colliders.size())];
      moved->object().Get<Placement>()->SetPosition({coordinate(random), coordinate(random), 0});
      if (i % 50 == 0) moved->SetEnabled(!moved->enabled());
    }
    for (int q = 0; q < 500; ++q) {
      Vec2 point{coordinate(random), coordinate(random)};
      HitPolygon* expected = nullptr;
      for (HitPolygon* candidate : colliders) {  // registration order equals creation order here
        if (!candidate->IsActiveAndEnabled()) continue;
        Vec3 at = candidate->object().Get<Placement>()->position();
        if (!candidate->ContainsLocal({point.x - at.x, point.y - at.y})) continue;
        if (!expected || candidate->order >= expected->order) expected = candidate;
      }
      ASSERT_EQ(At(point.x, point.y), expected) << "round " << round << " query " << q;
    }
  }
}

}  // namespace
}  // namespace mt
