// The covered edges of a simulated phone, drawn over every frame: the screen outside the
// device's safe area (Device::safeInsets) in the near-black of a phone's status and home bars,
// with a notch at the top and a home indicator at the bottom where those edges are covered, so
// that the window and screenshots show what the game's fitted panels keep clear of. Nothing is
// drawn while the insets are all zero. It only draws: it takes no pointer presses.
#pragma once

namespace mt {

class Engine;

// Adds the covered edges to the engine's frame overlays, for the rest of the engine's life.
void ShowCoveredEdges(Engine& engine);

}  // namespace mt
