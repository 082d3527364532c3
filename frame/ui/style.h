// The look of the game's screens: one palette of interface colours and one scale of sizes and
// spacing, shared by every scene builder, so the screens look like one game.
//
// Sizes are in dp (density-independent pixels, 160 per inch, as phones measure touch targets);
// Dp() turns them into the device's pixels. Anything a finger must hit is at least
// kTouchTarget (48 dp) on both sides.
#pragma once

#include "platform/device/device.h"
#include "platform/engine/geometry.h"

namespace mt::style {

// --- Colours -----------------------------------------------------------------------------------
inline constexpr Color kBackground{0.976f, 0.965f, 0.945f, 1};    // warm paper behind everything
inline constexpr Color kSurface{1, 1, 1, 1};                      // cards, panels, the palette bar
inline constexpr Color kSurfaceShade{0.925f, 0.914f, 0.957f, 1};  // a pressed or quiet surface
inline constexpr Color kPrimary{0.384f, 0.310f, 0.851f, 1};       // main buttons (violet)
inline constexpr Color kPrimaryPressed{0.290f, 0.227f, 0.714f, 1};
inline constexpr Color kOnPrimary{1, 1, 1, 1};                 // text on a main button
inline constexpr Color kText{0.133f, 0.141f, 0.180f, 1};       // body and titles
inline constexpr Color kTextMuted{0.431f, 0.443f, 0.510f, 1};  // hints, secondary lines
inline constexpr Color kTrack{0.878f, 0.871f, 0.914f, 1};      // the accuracy bar's empty part
inline constexpr Color kGood{0.282f, 0.690f, 0.404f, 1};       // the accuracy bar's fill
inline constexpr Color kStar{1.0f, 0.757f, 0.110f, 1};         // an earned star
inline constexpr Color kStarEmpty{0.851f, 0.847f, 0.878f, 1};  // a star not earned
inline constexpr Color kCoin{0.976f, 0.659f, 0.145f, 1};       // the coin counter
inline constexpr Color kScrim{0.078f, 0.071f, 0.110f, 0.55f};  // behind panels and loading
inline constexpr Color kLocked{0.788f, 0.780f, 0.820f, 1};     // a locked level
inline constexpr Color kNumber{0.345f, 0.353f, 0.420f, 1};     // part numbers on the picture
inline constexpr Color kConfetti[] = {{0.937f, 0.325f, 0.314f, 1},
                                      {1.0f, 0.757f, 0.110f, 1},
                                      {0.282f, 0.690f, 0.404f, 1},
                                      {0.259f, 0.647f, 0.961f, 1},
                                      {0.671f, 0.278f, 0.737f, 1}};

// --- Sizes and spacing (dp) ----------------------------------------------------------------------
inline constexpr float kSpaceXs = 4;
inline constexpr float kSpaceS = 8;
inline constexpr float kSpaceM = 16;
inline constexpr float kSpaceL = 24;
inline constexpr float kSpaceXl = 32;
inline constexpr float kTouchTarget = 48;  // the smallest thing a finger must hit
inline constexpr float kCorner = 16;       // card and panel corners
inline constexpr float kButtonHeight = 56;
inline constexpr float kSwatch = 48;       // a palette swatch (a circle): a touch target
inline constexpr float kPaletteBar = 96;   // the palette bar's height
inline constexpr float kAccuracyBar = 12;  // the accuracy bar's thickness
inline constexpr float kTopBar = 64;       // the gameplay screen's top bar

// --- Type sizes (dp) -----------------------------------------------------------------------------
inline constexpr float kTextSmall = 14;
inline constexpr float kTextBody = 18;
inline constexpr float kTextTitle = 28;
inline constexpr float kTextDisplay = 44;
inline constexpr float kTextNumber = 20;  // numbers on swatches and parts

// dp to the device's pixels.
inline float Dp(const Device& device, float dp) {
  return dp * (device.dpi > 0 ? device.dpi : 160) / 160;
}

}  // namespace mt::style
