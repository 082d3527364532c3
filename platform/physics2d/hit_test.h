// The point query over every polygon collider of an engine.
//
// Colliders register while enabled on active objects. Their world bounds sit in an R-tree
// (the broad phase); a query takes the colliders whose bounds hold the point and tests each
// exactly in its own local space. The index is brought up to date lazily, at the first query
// after any placement changed or a collider came, went or changed shape: moved entries are
// replaced, and after comings and goings the tree is packed afresh. Moving a collider's object
// under another parent is not noticed until some placement changes; call Invalidate() after doing
// so.
//
// The first hit is the one on top: the highest `order`, and among equal orders the collider
// registered last.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt {

class HitPolygon;

inline constexpr uint32_t kAllLayers = 0xffffffffu;

class HitTest : public EngineService<HitTest> {
 public:
  explicit HitTest(Engine& engine);
  ~HitTest();
  HitTest(const HitTest&) = delete;
  HitTest& operator=(const HitTest&) = delete;

  // The first collider on the chosen layers whose area holds the world point; nullptr if none.
  HitPolygon* FirstAt(Vec2 point, uint32_t layers = kAllLayers);
  // Every collider on the chosen layers whose world bounds come within `radius` of the point
  // (the broad phase only: the caller measures them), in no particular order.
  std::vector<HitPolygon*> Around(Vec2 point, float radius, uint32_t layers = kAllLayers);
  size_t colliderCount() const;
  void Invalidate();

 private:
  friend class HitPolygon;
  void Register(HitPolygon& collider);
  void Unregister(HitPolygon& collider);
  void Sync();

  struct Index;
  std::unique_ptr<Index> index_;
};

}  // namespace mt
