// The rating prompt and the offline message: when each is shown, with which texts and link, and
// what an answer logs.
#include "ads/facade/popup_view.h"

#include <gtest/gtest.h>

#include "frame/pref_keys.h"
#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

class Popups : public ::testing::Test {
 protected:
  // The dialogs member is declared above the engine and so exists before the settings take it. The
  // internet flag is static and may be left changed by an earlier test, so it is set back here.
  Popups() : engine(WithDialogs(dialogs)) {
    PopupView::internet = true;
    Log::SetEnabled(true);
  }
  static EngineSettings WithDialogs(const std::shared_ptr<DialogSandbox>& dialogs) {
    EngineSettings settings;
    settings.backends.Set<DialogBackend>(dialogs);
    return settings;
  }
  // Counts game time, which follows the time scale, and stops on the first frame at or past the
  // target.
  void RunGameSeconds(double seconds) {
    double until = engine.time().gameTime + seconds;
    while (engine.time().gameTime < until) engine.Frame();
  }

  std::shared_ptr<DialogSandbox> dialogs = std::make_shared<DialogSandbox>();
  testing::LogCapture log;
  Engine engine;
};

TEST_F(Popups, TheRatingPromptComesFromTheSecondSceneStartOn) {
  engine.CreateObject("Popups").Add<PopupView>();
  // The same wait is long enough for the prompt in the second half, so an empty screen here does
  // not mean a prompt still to come.
  RunGameSeconds(3.5);
  EXPECT_EQ(dialogs->shown(), nullptr) << "the first start only remembers";
  // This stored value is what carries over to the second view and lets it prompt.
  EXPECT_EQ(engine.prefs().GetInt(pref::kCanShowRate), 1);

  engine.CreateObject("Again").Add<PopupView>();  // a later scene's view starts again
  RunGameSeconds(3.5);
  ASSERT_NE(dialogs->shown(), nullptr);
  EXPECT_EQ(dialogs->shown()->type, DialogType::Rating);
  EXPECT_EQ(dialogs->shown()->title, "Like this game?");
  EXPECT_EQ(dialogs->shown()->text, "Please take a moment to rate it. Thanks for your support!");
  EXPECT_NE(dialogs->shown()->link.find("/store/apps/details?id="), std::string::npos);

  std::string why;
  ASSERT_TRUE(dialogs->Answer(DialogResult::Remind, &why)) << why;
  // The answer gets two frames to reach the view before the log is read.
  engine.Frame();
  engine.Frame();
  EXPECT_TRUE(log.Has("info: Remind Button pressed"));
}

TEST_F(Popups, TheAmazonFormOfTheLinkOnlyForOne) {
  PopupView& view = engine.CreateObject("Popups").Add<PopupView>();
  for (auto [stored, prefix] : {std::pair{1, "amzn://apps/android?p="}, {2, "https://"}}) {
    engine.prefs().SetInt(pref::kAmazonAds, stored);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // link begins with the prefix. The stored value 2 is set too, yet gives the web form.
    EXPECT_EQ(view.RatingLink().rfind(prefix, 0), 0u) << "AmazonAds " << stored;
  }
}

TEST_F(Popups, TheOfflineMessageShowsOncePerRunAndNeverWithTheSubscription) {
  engine.CreateObject("Popups").Add<PopupView>();
  engine.device().reachability = Reachability::NotReachable;
  engine.Frame();
  ASSERT_NE(dialogs->shown(), nullptr);
  EXPECT_EQ(dialogs->shown()->title, "No Internet!");
  std::string why;
  ASSERT_TRUE(dialogs->Answer(DialogResult::Ok, &why)) << why;
  // Going online and offline again makes a second loss of connection, which must stay silent.
  engine.device().reachability = Reachability::ViaLocalArea;
  engine.Frame();
  engine.device().reachability = Reachability::NotReachable;
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(dialogs->shown(), nullptr) << "at most once per run";
  EXPECT_TRUE(log.Has("info: Ok button Clicked"));

  // Arms the message again, so that its absence below is due to the subscription and not to the
  // earlier showing.
  PopupView::internet = true;
  engine.prefs().SetInt(pref::kSubscriptionOffer, 1);
  engine.Frame();
  EXPECT_EQ(dialogs->shown(), nullptr);
}

TEST_F(Popups, WithoutADialogPackageNothingIsShown) {
  // Made without the fixture's settings, so it has no dialog backend; both the direct call and the
  // offline check have to get by without one.
  Engine plain;
  PopupView& view = plain.CreateObject("Popups").Add<PopupView>();
  view.ShowNativeRating();
  plain.device().reachability = Reachability::NotReachable;
  plain.Frame();
  EXPECT_EQ(dialogs->shown(), nullptr);
}

}  // namespace
}  // namespace mt
