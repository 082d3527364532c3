// The soak's script: rounds of whole-game play for the headless driver, each with its own plan
// for the ad SDK sandboxes, so that over an hour the ads of every network fill, fail to fill,
// fail with an error and fail to show, in turn, through the same script steps a test uses.
//
// A round, from the main menu: the sandboxes' plans for the round; free coins (a rewarded ad)
// and the settings panel, or the menu's links; Play (an interstitial), sometimes Back and Play
// again; a level (another interstitial), painted by its numbers to the end where every part can
// be reached, else partly painted (some parts with a wrong swatch) and skipped (a rewarded ad);
// then from the completion panel Next, Restart, Home or Rate; back on the main menu the app goes
// to the background and returns (an app-open ad), loses and regains focus, and now and then the
// device goes offline for a while.
#pragma once

#include <string>
#include <vector>

#include "soak/level_taps.h"

namespace mt::soak {

// Every round waits at least this many seconds in its steps alone, so that a script of
// RoundsFor(minutes) rounds outlasts a run of that many minutes; the run ends at its frame
// count, in the middle of a round.
inline constexpr double kShortestRoundSeconds = 10;
int RoundsFor(int minutes);

// The script of `rounds` rounds. Round r plays level r modulo the number of levels (the rounds
// before unlock them in order), and leads with network r modulo 3.
std::string SoakScript(const std::vector<LevelTaps>& levels, int rounds);

}  // namespace mt::soak
