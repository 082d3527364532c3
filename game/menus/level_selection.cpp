/*
 * Shows which levels can be played and starts the chosen one. At scene start each button is locked
 * and the reached ones are then opened, both through ButtonStatus; after that the registered
 * operations answer the buttons. Stored preferences carry the state: progress is read from them
 * and the choice is written to them.
 */
#include "game/menus/level_selection.h"

#include <algorithm>
#include <string>

#include "ads/facade/ads_manager.h"
#include "frame/flow/loading.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/menus/store_links.h"
#include "platform/links/links.h"

namespace mt {

void LevelSelection::RegisterOperations() {
  Operations::Register<LevelSelection>("select", &LevelSelection::select);
  Operations::Register<LevelSelection>("back", &LevelSelection::back);
  Operations::Register<LevelSelection>("rateUs", &LevelSelection::rateUs);
  Operations::Register<LevelSelection>("btnclick", &LevelSelection::btnclick);
}

void LevelSelection::OnSceneStart() {
  AdsManager::Analytics("Level_selection");
  if (SoundSource* source = audioSource.get())
    source->volume = engine().prefs().GetFloat(pref::kVolume);

  int count = int(Levels.size());
  // Locking comes first because it also clears every border. With 5 levels and a stored 2, levels
  // 0 to 2 are then opened, 0 and 1 are ticked and 2 is framed; a stored 5 opens all and frames
  // none.
  for (int i = 0; i < count; ++i) ButtonStatus(i, true);
  int32_t unlocked = engine().prefs().GetInt(pref::kUnlockLevel);
  // Only valid entries are walked, so a huge stored value costs nothing extra.
  for (int i = 0; i <= std::min(unlocked, count - 1); ++i) ButtonStatus(i, false);
  if (unlocked >= 0 && unlocked < count && Levels[size_t(unlocked)].Level)
    if (SceneObject* border = Levels[size_t(unlocked)].Border.get()) border->SetActive(true);
}

void LevelSelection::ButtonStatus(int i, bool Status) {
  if (i < 0 || size_t(i) >= Levels.size()) return;
  LevelDetails& level = Levels[size_t(i)];
  if (Button* button = level.Level.get()) button->interactable = !Status;
  if (Status)
    if (SceneObject* border = level.Border.get()) border->SetActive(false);
  if (SceneObject* lock = level.Lock_Image.get()) lock->SetActive(Status);
  // The tick depends on stored progress alone, not on Status.
  if (i < engine().prefs().GetInt(pref::kUnlockLevel))
    if (SceneObject* tick = level.Tick_Mark.get()) tick->SetActive(true);
}

void LevelSelection::select(int levelname) {
  // Stored before the load is requested, so the choice is in place whenever the next scene starts.
  // Without a Loading instance the scene stays, but the rest still runs.
  engine().prefs().SetInt(pref::kActivity, levelname);
  if (Loading* loading = Loading::Instance()) loading->LoadScene(scene::kGamePlay.name);
  btnclick();
  AdsManager::Analytics("Activity" + std::to_string(engine().prefs().GetInt(pref::kActivity)) +
                        "Selected");
  AdsManager::Interstitial_Ad();
}

void LevelSelection::back() {
  if (Loading* loading = Loading::Instance()) loading->LoadScene(scene::kMainMenu.name);
}

void LevelSelection::rateUs() {
  Links::Open(links::StorePage());
  btnclick();
}

void LevelSelection::btnclick() {
  if (SoundSource* source = audioSource.get(); source && !btnSound.empty())
    source->PlayOnce(btnSound);
}

}  // namespace mt
