// The in-house ad units' windows, as the scenes carry them.
//
// BuildInHouseUnits makes the persistent "InHouse" root (above every scene's interface) with the
// registry and its five stand-by units, each downloading the deployment's promotion descriptor:
//   InHouse/InHouseAd  a full-screen promotion (the interstitial and rewarded stand-by) with a
//                      close button
//   InHouse/Big        the app-open stand-by: the same with the game's title over it
//   InHouse/TopBanner, InHouse/SmartBanner  a banner strip at the top of the screen
//   InHouse/Native     a rectangle at the bottom, laid out for the orientation
// MakeLevelListSlot adds an ad slot to the level list's content: a card-sized unit of the
// level-list kind that joins the list once it has its app. Its place is kept ("AdSlotPlace",
// an empty cell before it) while its unit is still loading, so that the cards after it do not
// move when it arrives; the place goes once the slot is in the list, or once its unit has
// nothing to show (no gap is left for a slot that never comes).
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/geometry.h"

namespace mt {

void BuildInHouseUnits(Engine& engine);
SceneObject& MakeLevelListSlot(Engine& engine, SceneObject& content, Vec2 cell, float corner);

}  // namespace mt
