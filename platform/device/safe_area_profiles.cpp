/*
 * Turns the text of a safe area into pixel insets. The text is first looked up as a profile name,
 * whose fractions are scaled to the given screen, and otherwise parsed as four numbers. The insets
 * are written only on success and the reason only on failure, so callers must pass both pointers.
 */
#include "platform/device/safe_area_profiles.h"

#include <charconv>
#include <cmath>

namespace mt {

// Built once and kept for the whole run, so pointers from FindSafeAreaProfile stay valid.
const std::vector<SafeAreaProfile>& SafeAreaProfiles() {
  // Held upright, the notched phones lose a strip at the top to the notch and one at the bottom
  // to the home bar; turned, the notch's side and both sides' rounded corners, and the bar.
  static const std::vector<SafeAreaProfile> profiles = {
      {"notched",
       "a tall notch at the top and a home bar at the bottom",
       {0, 0.05418719f, 0, 0.04187192f},
       {0.05418719f, 0, 0.05418719f, 0.056f},
       true,
       true},
      {"notched-large",
       "a wide notch at the top and a home bar at the bottom",
       {0, 0.04910714f, 0, 0.03794643f},
       {0.04910714f, 0, 0.04910714f, 0.05072464f},
       true,
       true},
      {"cutout",
       "a deep cut-out at the top (on the left when turned)",
       {0, 0.05777027f, 0, 0},
       {0.05777027f, 0, 0, 0},
       true,
       false},
      {"rounded", "rounded corners and no notch", {0, 0.03f, 0, 0.03f}, {0.03f, 0, 0.03f, 0}},
  };
  return profiles;
}

const SafeAreaProfile* FindSafeAreaProfile(const std::string& name) {
  for (const SafeAreaProfile& profile : SafeAreaProfiles())
    if (profile.name == name) return &profile;
  return nullptr;
}

bool ParseSafeArea(const std::string& text, int width, int height, ScreenInsets* insets,
                   std::string* why) {
  if (const SafeAreaProfile* profile = FindSafeAreaProfile(text)) {
    // "cutout" on 1080x1920 takes its portrait set: 0.05777027 * 1920 = 110.9, rounded to a top
    // inset of 111 pixels.
    const InsetFractions& f = height > width ? profile->portrait : profile->landscape;
    auto pixels = [](float fraction, int side) { return int(std::lround(fraction * side)); };
    *insets = {pixels(f.left, width), pixels(f.top, height), pixels(f.right, width),
               pixels(f.bottom, height)};
    return true;
  }
  int values[4] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    auto [next, error] = std::from_chars(at, end, values[i]);
    bool last = i == 3;
    // The first three numbers must be followed by a comma and the fourth by the end of the text:
    // "0,80,0" fails at the third, "0,80,0,40px" at the fourth.
    if (error != std::errc() || (last ? next != end : (next == end || *next != ','))) {
      std::string names;
      for (const SafeAreaProfile& profile : SafeAreaProfiles())
        names += (names.empty() ? "" : ", ") + profile.name;
      *why = "'" + text + "' is neither LEFT,TOP,RIGHT,BOTTOM in whole pixels nor one of " + names;
      return false;
    }
    at = last ? next : next + 1;
  }
  // Each inset is checked alone. Left 600 with right 600 passes on a screen 1080 wide, and
  // SafeAreaOf then gives a width of 0.
  const int sides[4] = {width, height, width, height};
  for (int i = 0; i < 4; ++i)
    if (values[i] < 0 || values[i] > sides[i]) {
      *why = "'" + text + "' has an inset below 0 or beyond the screen's " + std::to_string(width) +
             "x" + std::to_string(height) + " pixels";
      return false;
    }
  *insets = {values[0], values[1], values[2], values[3]};
  return true;
}

}  // namespace mt
