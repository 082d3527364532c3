/*
 * Composes local positions and scales into world maps: ToWorld asks WorldMapOf for the parent's
 * map, which calls ToWorld on the nearest placed ancestor, and so on up to the root.
 */
#include "platform/engine/placement.h"

#include "platform/engine/scene_object.h"

namespace mt {

void Placement::SetPosition(Vec3 position) {
  if (position == position_) return;
  position_ = position;
  ++generation_;
}

void Placement::SetScale(Vec3 scale) {
  if (scale == scale_) return;
  scale_ = scale;
  ++generation_;
}

WorldMap Placement::ToWorld() const {
  WorldMap parent = object().parent() ? WorldMapOf(*object().parent()) : WorldMap{};
  WorldMap map;
  map.scale = {parent.scale.x * scale_.x, parent.scale.y * scale_.y, parent.scale.z * scale_.z};
  // The parent's scale stretches position_, this object's own scale does not: parent offset 10 and
  // scale 2 with position 3 give 16.
  map.offset = {parent.offset.x + position_.x * parent.scale.x,
                parent.offset.y + position_.y * parent.scale.y,
                parent.offset.z + position_.z * parent.scale.z};
  return map;
}

WorldMap WorldMapOf(const SceneObject& object) {
  for (const SceneObject* current = &object; current; current = current->parent())
    if (const Placement* placement = current->Get<Placement>()) return placement->ToWorld();
  return {};
}

}  // namespace mt
