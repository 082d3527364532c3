// The coin balance of the gameplay scene: the stored "Coins", shown on the screen's coin
// counter. When the scene starts it shows the stored count and switches the persistent music
// player to its gameplay track (track 1).
//
// Writing `coins` stores the value and refreshes the counter at once. Payments go through
// AddCoins (game/coins.h), so a total stops at the 32-bit limit instead of wrapping round.
#pragma once

#include <cstdint>

#include "frame/singleton.h"
#include "platform/ui/text.h"

namespace mt {

class RewardManager : public Singletonn<RewardManager> {
 public:
  Handle<Text> currentReward_txt;  // the coin counter

  // The stored "Coins" (0 when absent).
  int32_t coins() const;
  // Stores the value under "Coins" and shows it on the counter, in decimal.
  void coins(int32_t value);

 protected:
  void OnSceneStart() override;

 private:
  void Show(int32_t value);
};

}  // namespace mt
