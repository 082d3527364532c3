// A polygon collider: the area of a scene object that point queries hit (see hit_test.h).
//
// The area is a set of closed rings in the object's local space, placed in the world by the
// object's placement (or its nearest placed ancestor's). Which points are inside follows the
// fill rule (geometry.h's winding test): even-odd unless told otherwise, so that an inner ring
// cuts a hole; a picture's parts take their file's rule. The collider takes part in queries while
// it is enabled on an active object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

struct HitArea;  // the rings, prepared for point tests (hit_test.cpp)

class HitPolygon : public Component {
 public:
  HitPolygon() = default;
  HitPolygon(const HitPolygon& other);  // copies the area and settings, not the registration

  // Replaces the area; rings with fewer than three points are dropped.
  void SetRings(const std::vector<std::vector<Vec2>>& rings, FillRule fillRule = FillRule::EvenOdd);
  const std::shared_ptr<const HitArea>& area() const { return area_; }
  // Whether a point in this object's local space is inside the area.
  bool ContainsLocal(Vec2 point) const;

  int layer = 0;  // 0 to 31; queries choose layers by mask
  int order = 0;  // among overlapping hits, the highest order comes first

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class HitTest;
  std::shared_ptr<const HitArea> area_;
  int64_t slot_ = -1;  // position in the engine's index while registered
};

}  // namespace mt
