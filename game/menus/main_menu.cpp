/*
 * Answers the main menu's buttons and keeps the coin text in step with the stored count. The
 * preference store holds the only count: ShowCoins copies it to the text at scene start and after
 * each grant, so no second total can drift.
 */
#include "game/menus/main_menu.h"

#include <string>

#include "ads/facade/ads_manager.h"
#include "frame/flow/loading.h"
#include "frame/pref_keys.h"
#include "frame/scenes.h"
#include "game/coins.h"
#include "game/menus/store_links.h"
#include "platform/links/links.h"

namespace mt {

void MainMenu::RegisterOperations() {
  Operations::Register<MainMenu>("OnClickPlay", &MainMenu::OnClickPlay);
  Operations::Register<MainMenu>("Free_coins", &MainMenu::Free_coins);
  Operations::Register<MainMenu>("Rate_us", &MainMenu::Rate_us);
  Operations::Register<MainMenu>("More_Games", &MainMenu::More_Games);
  Operations::Register<MainMenu>("Privacy_policy", &MainMenu::Privacy_policy);
}

void MainMenu::OnSceneStart() {
  AdsManager::Analytics("Main_Menu");
  ShowCoins();
}

void MainMenu::ShowCoins() {
  if (Text* coins = currentReward_txt.get())
    coins->text = std::to_string(engine().prefs().GetInt(pref::kCoins));
}

void MainMenu::OnClickPlay() {
  if (Loading* loading = Loading::Instance()) loading->LoadScene(scene::kLevelSelection.name);
  AdsManager::Analytics("PlaY");
  AdsManager::Interstitial_Ad();
}

void MainMenu::Free_coins(int i) {
  PreferenceStore& prefs = engine().prefs();
  // The new total must be written before ShowCoins runs, since that reads the store again; in the
  // other order the text would show the old count.
  prefs.SetInt(pref::kCoins, AddCoins(prefs.GetInt(pref::kCoins), i));
  ShowCoins();
  AdsManager::Analytics("GetFreeCoins");
  AdsManager::Rewarded_Ad({});
}

void MainMenu::Rate_us() {
  Links::Open(links::StorePage());
}

void MainMenu::More_Games() {
  Links::Open(links::DeveloperPage());
}

void MainMenu::Privacy_policy() {
  Links::Open(links::PrivacyPage());
}

}  // namespace mt
