// Simulated phones' covered screen edges, for trying the game's layout on a development machine:
// `--safe-area` takes the insets in pixels or the name of one of these profiles, which are
// fractions of the screen, one set for a portrait screen and one for a landscape one.
#pragma once

#include <string>
#include <vector>

#include "platform/device/device.h"

namespace mt {

// Fractions of the screen's width (left, right) and height (top, bottom).
struct InsetFractions {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct SafeAreaProfile {
  std::string name;
  std::string about;
  InsetFractions portrait;
  InsetFractions landscape;  // the screen wider than high (a square one counts as landscape)
  bool notch = false;        // a notch or cut-out in the covered top edge
  bool homeBar = false;      // a home indicator in the covered bottom edge
};

// notched, notched-large, cutout and rounded.
const std::vector<SafeAreaProfile>& SafeAreaProfiles();

// The profile of that name, or nullptr.
const SafeAreaProfile* FindSafeAreaProfile(const std::string& name);

// The insets of a screen of `width` by `height` pixels for "LEFT,TOP,RIGHT,BOTTOM" (whole
// pixels, 0 or more, none larger than the screen's side) or a profile's name. False, with the
// reason in *why, for anything else.
bool ParseSafeArea(const std::string& text, int width, int height, ScreenInsets* insets,
                   std::string* why);

}  // namespace mt
