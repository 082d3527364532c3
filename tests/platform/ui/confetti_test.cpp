// Confetti: its pieces fall over the screen and start again from the top, a button under them
// still takes clicks, and the effect leaves the game's random sequence alone.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/confetti.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace mt {
namespace {

class ConfettiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject& panel = engine.CreateObject("Panel");
    panel.Add<UiRect>().size = {1080, 1920};
    SceneObject& next = engine.CreateObject("Next", &panel);
    next.Add<UiRect>().size = {600, 200};
    next.Add<Image>();
    next.Add<Button>().onClick.AddListener([this] { ++clicks; });
    burst = &engine.CreateObject("Confetti");  // after the panel: drawn and hit over it
    burst->Add<UiRect>().size = {1080, 1920};
    confetti = &burst->Add<Confetti>();
    confetti->pieces = 400;  // dense enough to lie over the button's centre
    burst->SetActive(false);
    engine.Frame();
  }
  std::vector<float> Heights() {
    std::vector<float> heights;
    for (const SceneObject* piece : burst->children())
      heights.push_back(piece->Get<UiRect>()->offset.y);
    return heights;
  }

  Engine engine;
  SceneObject* burst = nullptr;
  Confetti* confetti = nullptr;
  int clicks = 0;
};

TEST_F(ConfettiTest, PiecesFallAndStartAgainFromTheTop) {
  burst->SetActive(true);
  engine.Frame();
  ASSERT_EQ(burst->children().size(), 400u);
  std::vector<float> before = Heights();
  engine.Frame();
  std::vector<float> after = Heights();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_GT(after[i], before[i]) << "piece " << i;
  for (int i = 0; i < 60 * 8; ++i) engine.Frame();  // long enough for every piece to land
  for (float y : Heights()) EXPECT_LT(y, 1920 + 2 * confetti->pieceSize);
}

TEST_F(ConfettiTest, AButtonUnderThePiecesStillTakesClicks) {
  confetti->pieceSize = 80;
  burst->SetActive(true);
  bool covered = false;  // a piece lies over the button's centre when the press comes
  for (int i = 0; i < 60 * 10 && !covered; ++i) {
    engine.Frame();
    for (const SceneObject* piece : burst->children())
      covered = covered || piece->Get<UiRect>()->ScreenBounds().Contains({540, 960});
  }
  ASSERT_TRUE(covered);
  engine.pointer().QueuePress({540, 960});
  engine.pointer().QueueRelease({540, 960});
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ConfettiTest, LeavesTheGamesRandomSequenceAlone) {
  Random reference(0);
  burst->SetActive(true);
  for (int i = 0; i < 10; ++i) engine.Frame();
  EXPECT_EQ(engine.random().Range(0, 1 << 30), reference.Range(0, 1 << 30));
}

}  // namespace
}  // namespace mt
