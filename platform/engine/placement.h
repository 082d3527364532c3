// Where a scene object sits in the world: a position and a per-axis scale, relative to the
// nearest ancestor that has a placement (or to the world when none has).
//
// World units are y-up; the main camera looks along +z, so a smaller z is nearer the camera.
// Every change goes through a setter, which bumps one counter shared by all placements; the
// collider index compares it to know when world shapes may have moved (see physics2d).
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

// A scale-then-translate map from an object's local space to the world.
struct WorldMap {
  Vec3 offset;
  Vec3 scale{1, 1, 1};
  Vec2 Apply(Vec2 local) const {
    return {offset.x + local.x * scale.x, offset.y + local.y * scale.y};
  }
};

class Placement : public Component {
 public:
  const Vec3& position() const { return position_; }
  const Vec3& scale() const { return scale_; }
  void SetPosition(Vec3 position);
  void SetScale(Vec3 scale);

  // The map from this object's local space to the world, through every placed ancestor.
  WorldMap ToWorld() const;
  Vec3 WorldPosition() const { return ToWorld().offset; }

  // Changes whenever any placement changes, is enabled or goes away.
  static uint64_t generation() { return generation_; }

 protected:
  void OnEnabled() override { ++generation_; }
  void OnDisabled() override { ++generation_; }

 private:
  Vec3 position_;
  Vec3 scale_{1, 1, 1};
  static inline uint64_t generation_ = 0;
};

// The map of an object without a placement of its own: its nearest placed ancestor's, or none.
WorldMap WorldMapOf(const SceneObject& object);

}  // namespace mt
