/*
 * Turns the stored level number into one active level, and a finished picture into one payout.
 * NextActivity leaves its choice in currentActivity, which the palette builder and the completion
 * chain both read, so it has to run before either. The completed_ flag is set once and not cleared
 * again, so choosing another level on the same manager does not allow a second payout.
 */
#include "game/activity_manager.h"

#include <limits>
#include <string>

#include "ads/facade/ads_manager.h"
#include "frame/pref_keys.h"
#include "game/colors_maker.h"
#include "game/ui_manager.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {

void ActivityManager::OnSceneStart() {
  engine().SetTimeScale(1);
  NextActivity();
}

void ActivityManager::NextActivity() {
  // Every root goes off first, so that switching the chosen one on starts it afresh even if it was
  // already showing.
  for (const ActivityData& entry : Activity)
    if (mt::Activity* activity = entry.m_Activity.get()) activity->object().SetActive(false);
  int32_t level = engine().prefs().GetInt(pref::kActivity);
  bool found = false;
  for (const ActivityData& entry : Activity) {
    if (entry.LevelIndex != level) continue;
    if (mt::Activity* activity = entry.m_Activity.get()) {
      activity->object().SetActive(true);
      Log::Info("inside");
      currentActivity = activity->handle<mt::Activity>();
      found = true;
    }
    // The first entry with this number ends the search even if its activity is gone, which then
    // counts as not found.
    break;
  }
  if (!found) {
    Log::Warning("ActivityManager: no activity for the stored level " + std::to_string(level) +
                 "; nothing to colour");
    if (UIManager* ui = UIManager::Instance()) ui->ShowNothingToColour();
  }
  if (ColorsMaker* palette = ColorsMaker::Instance()) palette->AssignColors();
}

bool ActivityManager::CurrentActivityComplete(bool isMatched) {
  mt::Activity* activity = currentActivity.get();
  if (!activity) {
    Log::Warning("ActivityManager: no current activity to complete; nothing paid or unlocked");
    return false;
  }
  if (completed_) {
    Log::Warning("ActivityManager: the activity is already complete; ignored");
    return false;
  }
  // Set before the chain runs, so that a completion hook calling back into this method is turned
  // away.
  completed_ = true;
  Trace::Emit("activity", {{"event", "complete"}, {"isMatched", isMatched}});
  activity->ActivityComplete(isMatched);
  UIManager* ui = UIManager::Instance();
  if (!ui || !ui->is_skip) {
    AdsManager::Analytics("Activity" + std::to_string(engine().prefs().GetInt(pref::kActivity)) +
                          "Complete");
    AdsManager::Interstitial_Ad();
  }
  NexActivityUnlock();
  return true;
}

// Finishing level 4 with the frontier at 4 stores 5; replaying level 2 after that changes nothing.
void ActivityManager::NexActivityUnlock() {
  PreferenceStore& prefs = engine().prefs();
  int32_t unlocked = prefs.GetInt(pref::kUnlockLevel);
  // The frontier cannot move past the largest storable level number.
  if (prefs.GetInt(pref::kActivity) == unlocked && unlocked < std::numeric_limits<int32_t>::max())
    prefs.SetInt(pref::kUnlockLevel, unlocked + 1);
}

}  // namespace mt
