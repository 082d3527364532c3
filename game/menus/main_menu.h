// The main menu: shows the coin count and leads to the level list, grants free coins along
// with a rewarded ad, and opens the store page, the maker's other apps and the privacy page.
//
// When its scene starts it sends the screen name "Main_Menu" and shows stored "Coins".
// Button operations (bound by the scene builder): OnClickPlay, Free_coins (with the amount),
// Rate_us, More_Games, Privacy_policy.
#pragma once

#include "platform/engine/engine.h"
#include "platform/ui/text.h"

namespace mt {

class MainMenu : public Component {
 public:
  static void RegisterOperations();

  Handle<Text> currentReward_txt;  // the coin count (set by the scene builder)

  // Loads "LevelSelection" through the loading screen, sends "PlaY", asks for an interstitial.
  void OnClickPlay();
  // Adds i coins to "Coins" (stopping at the 32-bit limits) and shows the total, sends
  // "GetFreeCoins", then asks for a rewarded ad with no reward: the coins never wait for it.
  void Free_coins(int i);
  void Rate_us();
  void More_Games();
  void Privacy_policy();

 protected:
  void OnSceneStart() override;

 private:
  void ShowCoins();
};

}  // namespace mt
