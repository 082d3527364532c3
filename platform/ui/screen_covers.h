// What lies over the scenes' interface and takes the presses there: banners and rectangles an
// ad SDK shows, the in-house windows that sit on a layer above every scene. Whoever shows such a
// thing adds a source of its rectangles; scenes read Covered() and keep their controls outside.
//
// A source is a function that adds the rectangles it shows now (in screen pixels, y down);
// CoversScreen is the source of a UI object: its rectangle while the object is active.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/ui_rect.h"

namespace mt {

class ScreenCovers : public EngineService<ScreenCovers> {
 public:
  explicit ScreenCovers(Engine& /*engine*/) {}
  using Source = std::function<void(std::vector<ScreenRect>&)>;
  int Add(Source source);
  void Remove(int id);
  // Every rectangle shown now, without empty ones.
  std::vector<ScreenRect> Covered() const;

 private:
  std::map<int, Source> sources_;
  int next_ = 1;
};

// Marks a UI object drawn over the scenes: its on-screen rectangle counts as covered while it
// is active in the hierarchy.
class CoversScreen : public Component {
 protected:
  void OnCreated() override;
  void OnDestroying() override;

 private:
  int source_ = 0;
};

// The largest part of `area` that none of `covers` reaches, cutting each cover that meets it
// off along one side (the side that keeps more of the area): a strip across the top or bottom
// takes a band, a box at an edge a side.
ScreenRect FreeArea(ScreenRect area, const std::vector<ScreenRect>& covers);

// Whether two rectangles share more than an edge.
bool Overlap(const ScreenRect& a, const ScreenRect& b);

}  // namespace mt
