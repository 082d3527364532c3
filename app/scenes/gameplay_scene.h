// The gameplay scene: every level of the level list as an activity (all off until the manager
// shows the stored one, whose picture is read and built only then), its palette, the coin counter,
// the accuracy slider and text, Skip, the confetti, the completion panel (stars, accuracy and
// reward lines, Restart, Next, Home and Rate) with its sound, the brush, and the loading screen.
//
// Objects scripts reach:
//   Canvas/TopBar/Coins/Count     the coin counter
//   Canvas/TopBar/Skip            Skip
//   Canvas/Percentage             the accuracy percentage (Canvas/AccuracySlider its slider)
//   Canvas/PaletteBar/Palette     the swatches
//   Canvas/Confetti               the confetti effect
//   Canvas/Hint                   the help line the levels' start hooks show
//   Canvas/CompletePanel          the completion panel, with Accuracy, Reward, Stars/Star1..3,
//                                 Restart, Next, Home and Rate
//   Canvas/NoLevel                shown when the stored level names none: Text and Home
//   Loading/Overlay               the loading overlay
//   ActivityManager/Activity<n>   level n's activity, its picture under it ("Picture") once the
//                                 level has been shown
#pragma once

#include <filesystem>

#include "frame/scenes.h"
#include "platform/engine/engine.h"

namespace mt {

// Builds the scene from the shipped level list.
void BuildGamePlayScene(Engine& engine);
// Builds the scene from a level list file; its pictures are read from the list's folder. A bad
// list leaves the scene without activities (the loader says why in the log).
void BuildGamePlaySceneFromList(Engine& engine, const std::filesystem::path& levelList);

}  // namespace mt
