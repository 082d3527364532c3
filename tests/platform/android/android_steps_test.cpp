// The installed step: its packages replace the stand-in's set; with none, nothing is installed.
#include <gtest/gtest.h>

#include "platform/android/android_steps.h"
#include "platform/android/android_system.h"
#include "platform/engine/engine.h"

namespace mt {
namespace {

using Words = std::vector<std::string>;

TEST(AndroidSteps, InstalledReplacesTheSet) {
  Engine bare;
  EXPECT_EQ(RunAndroidStep({}, bare), "this run has no Android stand-in");

  auto android = std::make_shared<AndroidSandbox>();
  EngineSettings settings;
  settings.backends.Set<AndroidSystemBackend>(android);
  Engine engine(std::move(settings));
  // Asserts that the line is well formed before running it; no value from the run means success.
  auto run = [&](const Words& words) {
    auto parsed = ParseAndroidStep(words);
    ASSERT_TRUE(std::holds_alternative<InstalledStep>(parsed));
    EXPECT_EQ(RunAndroidStep(std::get<InstalledStep>(parsed), engine), std::nullopt);
  };
  // The repeated package counts once, as the packages end up in a set.
  run({"installed", "com.maker.puzzle", "com.maker.cards", "com.maker.puzzle"});
  EXPECT_EQ(android->installed(), (std::set<std::string>{"com.maker.cards", "com.maker.puzzle"}));
  EXPECT_TRUE(android->QueryLaunchIntent("com.maker.cards").found);
  run({"installed", "com.maker.other"});
  EXPECT_FALSE(android->QueryLaunchIntent("com.maker.cards").found);
  // The word alone is valid and empties the set, whereas an empty package name is refused by the
  // parser.
  run({"installed"});
  EXPECT_TRUE(android->installed().empty());
  EXPECT_TRUE(std::holds_alternative<std::string>(ParseAndroidStep(Words{"installed", ""})));
}

}  // namespace
}  // namespace mt
