// Where a player taps to paint the shipped levels: for each level, each part's own swatch and a
// point of the part that is on top there, in pixels of the default 1080x1920 screen. They are
// worked out on an engine of this process, built from the same scenes and level list as a run,
// so that a script made from them paints what a player painting by the numbers would.
#pragma once

#include <vector>

namespace mt::soak {

struct Tap {
  int x = 0;
  int y = 0;
};

// The two taps that paint one part with its own colour.
struct PartTaps {
  Tap swatch;
  Tap part;
};

struct LevelTaps {
  int level = 0;
  std::vector<PartTaps> parts;  // in part order
  bool complete = true;         // every part has taps (none hidden under others or off screen)
};

// Every level of the shipped list, in order. Each level is opened in its own gameplay scene on
// a fresh engine without a data folder, so nothing is stored.
std::vector<LevelTaps> WorkOutLevelTaps();

}  // namespace mt::soak
