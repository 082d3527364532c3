// Lays out the children of a UI object in rows of equal cells, centred in the object's
// rectangle, every frame; children without a UiRect or inactive ones are skipped.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/geometry.h"

namespace mt {

class GridLayout : public Component {
 public:
  Vec2 cellSize{100, 100};
  Vec2 spacing{10, 10};
  int columns = 8;

  void Arrange();

 protected:
  void OnFrame() override { Arrange(); }
};

}  // namespace mt
