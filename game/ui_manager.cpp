/*
 * Ends a level and leads out of it: a completion pays the coins and opens the panel, and the
 * button handlers choose which scene loads next. The handlers are registered with Operations under
 * their own names. The level number in the preferences links the parts, since it names the
 * analytics events and OnclickNext changes it before the gameplay scene loads again. Handles and
 * singletons are tested before use, so a missing panel part skips its own step and leaves the
 * others to run.
 */
#include "game/ui_manager.h"

#include "ads/facade/ads_manager.h"
#include "frame/flow/loading.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/activity_manager.h"
#include "game/coins.h"
#include "game/menus/store_links.h"
#include "game/reward_manager.h"
#include "platform/links/links.h"
#include "platform/log/log.h"

namespace mt {
namespace {

// The stored level, as the screen names spell it.
std::string StoredLevel(Engine& engine) {
  // Read at each call, so a name built before OnclickNext stores a new level still carries the
  // finished one: 7 gives "Activity7Complete".
  return std::to_string(engine.prefs().GetInt(pref::kActivity));
}

// Without a Loading instance the request is dropped and the current scene stays.
void LoadThroughLoading(const std::string& scene) {
  if (Loading* loading = Loading::Instance()) loading->LoadScene(scene);
}

}  // namespace

void UIManager::RegisterOperations() {
  Operations::Register<UIManager>("OnclickRestart", &UIManager::OnclickRestart);
  Operations::Register<UIManager>("OnclickNext", &UIManager::OnclickNext);
  Operations::Register<UIManager>("OnclickHome", &UIManager::OnclickHome);
  Operations::Register<UIManager>("OnclickSkip", &UIManager::OnclickSkip);
  Operations::Register<UIManager>("Rate_us", &UIManager::Rate_us);
}

void UIManager::SetPanelParts(PanelParts parts) {
  completePanel = std::move(parts.completePanel);
  starsController = std::move(parts.starsController);
  skip_btn = std::move(parts.skip_btn);
  noLevelNotice = std::move(parts.noLevelNotice);
}

void UIManager::ShowNothingToColour() {
  if (SceneObject* skip = skip_btn.get()) skip->SetActive(false);
  if (SceneObject* notice = noLevelNotice.get()) notice->SetActive(true);
}

// Asks for the state in the hierarchy, so a panel under an inactive parent counts as closed.
bool UIManager::PanelOpen() const {
  const SceneObject* panel = completePanel.get();
  return panel && panel->ActiveInHierarchy();
}

// Each call pays `cash` again, so a finished picture must reach this once.
void UIManager::MissionComplete(std::string /*str*/, bool isMatched, int cash) {
  if (RewardManager* reward = RewardManager::Instance())
    reward->coins(AddCoins(reward->coins(), cash));
  if (Text* line = completeReward_txt.get()) line->text = std::to_string(cash);
  if (StarEffect* stars = starsController.get()) stars->SetStars(isMatched ? 3 : 1);
  if (SceneObject* panel = completePanel.get()) panel->SetActive(true);
  if (SceneObject* confetti = confettiParticle.get()) confetti->SetActive(false);
  if (SoundSource* source = object().Get<SoundSource>()) source->PlayOnce(level_complete_audio);
  AdsManager::Analytics("Activity" + StoredLevel(engine()) + "Complete");
}

void UIManager::OnclickRestart() {
  LoadThroughLoading(scene::kGamePlay.name);
}

void UIManager::OnclickNext() {
  PreferenceStore& prefs = engine().prefs();
  int32_t level = prefs.GetInt(pref::kActivity);
  ActivityManager* activities = ActivityManager::Instance();
  int count = activities ? int(activities->Activity.size()) : 0;
  // With 10 activities, level 3 becomes 4, while level 9 fails 9 < 9 and draws from Range(0, 10).
  // A stored number past the end takes the random branch too.
  if (level < count - 1)
    prefs.SetInt(pref::kActivity, level + 1);
  else
    prefs.SetInt(pref::kActivity, engine().random().Range(0, count));
  LoadThroughLoading(scene::kGamePlay.name);
}

void UIManager::OnclickHome() {
  AdsManager::Analytics("Go_Home");
  LoadThroughLoading(scene::kMainMenu.name);
}

void UIManager::OnclickSkip() {
  if (PanelOpen()) {
    Log::Warning("Skip: the completion panel is open; ignored");
    return;
  }
  ActivityManager* activities = ActivityManager::Instance();
  const Activity* activity = activities ? activities->currentActivity.get() : nullptr;
  if (!activity) {
    Log::Warning("Skip: no level to skip");
    ShowNothingToColour();
    return;
  }
  // Parts are filled only by a completed paint, so a full picture is one whose painted
  // completion has begun (a picture without parts has none to wait for).
  if (const ShapeHolder* shape = activity->currentShape.get();
      shape && !shape->imageParts.empty() && shape->AllPartsFilled()) {
    Log::Warning("Skip: every part is painted; the completion is on its way");
    return;
  }
  if (SceneObject* skip = skip_btn.get()) skip->SetActive(false);
  AdsManager::Analytics("Activity" + StoredLevel(engine()) + "Skip");
  AdsManager::Rewarded_Ad({});
  // Set before the completion call, so that code run from it already sees the level as skipped.
  is_skip = true;
  activities->CurrentActivityComplete(true);
}

void UIManager::Rate_us() {
  Links::Open(links::StorePage());
}

}  // namespace mt
