// The covered edges of a simulated phone, drawn over every frame: the screen outside the
// device's safe area (Device::safeInsets) in the near-black of a phone's status and home bars,
// with a notch hanging from a covered top edge and a home indicator in a covered bottom edge
// where the phone has them, so that the window and screenshots show what the game's fitted
// panels keep clear of. Nothing is drawn while the insets are all zero. It only draws: it takes
// no pointer presses.
#pragma once

namespace mt {

class Engine;

struct CoveredEdgesLook {
  bool notch = false;    // drawn in a covered top edge
  bool homeBar = false;  // drawn in a covered bottom edge
};

// Adds the covered edges to the engine's frame overlays, for the rest of the engine's life.
void ShowCoveredEdges(Engine& engine, CoveredEdgesLook look = {});

}  // namespace mt
