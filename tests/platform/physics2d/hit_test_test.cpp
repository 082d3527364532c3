// The point query: exact shapes, the top hit among overlaps, layers, colliders coming and going,
// and placements that move; a large random scene is checked against testing every collider.
#include <gtest/gtest.h>

#include <random>

#include "platform/engine/engine.h"
#include "platform/physics2d/physics2d.h"
#include "platform/engine/placement.h"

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
