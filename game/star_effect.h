// The completion panel's stars: a set of star objects (three on the panel), of which the first
// `count` are revealed and the rest stay hidden. Revealing a star shows its object and pops it
// from nothing to full size, each star a little later than the one before, on real time so that
// a slowed game does not hold the panel back. Stars hidden by a smaller count are switched off.
#pragma once

#include <vector>

#include "platform/engine/component.h"

namespace mt {

class StarEffect : public Component {
 public:
  std::vector<Handle<SceneObject>> stars;  // configured, in reveal order

  // Reveals the first `count` stars (clamped to 0 and the number configured) and hides the rest.
  void SetStars(int count);
  // The number of stars revealed by the last SetStars; 0 before any.
  int starCount() const { return starCount_; }

 private:
  int starCount_ = 0;
};

}  // namespace mt
