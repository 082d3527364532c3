// The Android system stand-in: the launch-intent query answers from the set of installed
// packages, the Android ID is made once per data folder and kept there, and a damaged ID file is
// replaced without stopping the start.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/android/android_system.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

namespace mt {
namespace {

using testing::TempFolder;
using testing::TraceCapture;

// Call it before the settings are moved into an engine. The returned pointer shares the backend
// with that engine, so a test can still steer it afterwards.
std::shared_ptr<AndroidSandbox> PlugIn(EngineSettings& settings) {
  auto android = std::make_shared<AndroidSandbox>();
  settings.backends.Set<AndroidSystemBackend>(android);
  return android;
}

// One complete run: the engine is created and destroyed inside the call, so two calls on one
// folder behave like two launches on one device.
std::string IdOf(const std::filesystem::path& folder) {
  EngineSettings settings;
  settings.device.dataFolder = folder;
  PlugIn(settings);
  Engine engine(std::move(settings));
  return AndroidSystemOf(engine)->AndroidId();
}

TEST(AndroidSystem, WithoutABackendTheBridgeIsUnavailable) {
  Engine engine;
  EXPECT_EQ(AndroidSystemOf(engine), nullptr);
}

TEST(AndroidSystem, LaunchIntentQueryAnswersFromTheInstalledSet) {
  TraceCapture trace;
  EngineSettings settings;
  auto android = PlugIn(settings);
  Engine engine(std::move(settings));
  AndroidSystemBackend& system = *AndroidSystemOf(engine);

  EXPECT_FALSE(system.QueryLaunchIntent("com.maker.puzzle").found)
      << "nothing is installed at first";
  android->SetInstalled({"com.maker.puzzle", "com.maker.cards"});
  struct Case {
    const char* package;
    bool found;
  } cases[] = {{"com.maker.puzzle", true},
               {"com.maker.cards", true},
               {"com.maker", false},
               {"COM.MAKER.PUZZLE", false},
               {"", false}};
  for (const Case& c : cases) {
    LaunchIntentAnswer answer = system.QueryLaunchIntent(c.package);
    EXPECT_EQ(answer.found, c.found) << c.package;
    EXPECT_TRUE(answer.error.empty());
  }
  android->SetInstalled({});
  EXPECT_FALSE(system.QueryLaunchIntent("com.maker.puzzle").found) << "the set is replaced";

  android->SetQueryError("package manager gone");
  LaunchIntentAnswer failed = system.QueryLaunchIntent("com.maker.puzzle");
  EXPECT_FALSE(failed.found);
  EXPECT_EQ(failed.error, "package manager gone");

  auto events = trace.OfKind("android");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0]["op"], "launch-intent");
  EXPECT_EQ(events[0]["package"], "com.maker.puzzle");
  EXPECT_EQ(events[0]["result"], false);
  EXPECT_EQ(events[1]["op"], "installed");
  EXPECT_EQ(events[1]["packages"], nlohmann::ordered_json({"com.maker.cards", "com.maker.puzzle"}));
  EXPECT_EQ(events.back()["error"], "package manager gone");
  EXPECT_FALSE(events.back().contains("result"));
}

TEST(AndroidSystem, AndroidIdIsStableAcrossRunsAndDifferentPerDataFolder) {
  TempFolder first("first"), second("second");
  std::string id = IdOf(first.path());
  // The ID is 16 lower-case hex digits, the same form that the damaged file test relies on.
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(IdOf(first.path()), id) << "a second run on the same folder";
  EXPECT_NE(IdOf(second.path()), id) << "another folder is another device";
}

TEST(AndroidSystem, ADamagedIdFileIsKeptAsideAndReplaced) {
  TempFolder folder;
  // Each value breaks the form in one way: empty, too short, upper case, 17 digits, and a space
  // among the digits.
  for (const char* damaged :
       {"", "xyz", "0123456789ABCDEF", "0123456789abcdef0", "01234567 9abcdef"}) {
    { std::ofstream(folder / AndroidSandbox::kAndroidIdFile, std::ios::binary) << damaged; }
    // Created after the damaged file is written and before the first run, so it sees the log of
    // both runs below.
    TraceCapture trace;
    std::string id = IdOf(folder.path());
    EXPECT_NE(id, damaged);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(IdOf(folder.path()), id) << "the replacement is stored";
    // The bad content is kept unchanged under this name, and the next value in the loop replaces
    // it.
    std::ifstream aside(folder / "android_id.txt.corrupt", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(kept, damaged);
    // Two runs but one error: the first finds the damage, and the second accepts the replacement.
    int errors = 0;
    for (const auto& event : trace.OfKind("log")) errors += event["level"] == "error";
    EXPECT_EQ(errors, 1) << "'" << damaged << "'";
  }
}

// The line ending is not counted as part of the ID; otherwise these 16 digits would be too long
// and be replaced as damaged.
TEST(AndroidSystem, AnIdWithANewlineAtTheEndIsReadAsWritten) {
  TempFolder folder;
  std::ofstream(folder / AndroidSandbox::kAndroidIdFile) << "00ff00ff00ff00ff\r\n";
  EXPECT_EQ(IdOf(folder.path()), "00ff00ff00ff00ff");
}

// With nowhere to store it, the ID is held in memory: asking twice within one engine gives the
// same value.
TEST(AndroidSystem, WithoutADataFolderTheIdHoldsForTheEngine) {
  EngineSettings settings;
  PlugIn(settings);
  Engine engine(std::move(settings));
  std::string id = AndroidSystemOf(engine)->AndroidId();
  EXPECT_EQ(AndroidSystemOf(engine)->AndroidId(), id);
}

}  // namespace
}  // namespace mt
