/*
 * Keeps no copy of the balance: a read goes to the preferences each time, and both the setter and
 * the scene start draw the number through Show.
 */
#include "game/reward_manager.h"

#include <string>

#include "frame/pref_keys.h"
#include "game/sound/music_manager.h"

namespace mt {

namespace {
// The music player's gameplay track.
constexpr int kGameplayTrack = 1;
}  // namespace

int32_t RewardManager::coins() const {
  return engine().prefs().GetInt(pref::kCoins);
}

void RewardManager::coins(int32_t value) {
  engine().prefs().SetInt(pref::kCoins, value);
  Show(value);
}

void RewardManager::OnSceneStart() {
  Show(coins());
  if (MusicManager* music = MusicManager::instance()) music->Change_audio(kGameplayTrack);
}

void RewardManager::Show(int32_t value) {
  // Without a counter only the display is skipped.
  if (Text* counter = currentReward_txt.get()) counter->text = std::to_string(value);
}

}  // namespace mt
