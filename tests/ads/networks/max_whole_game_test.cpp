// A whole game, headless, with every secret setting given: the MAX SDK is started with its key
// and shows a rewarded ad, interstitials and an app-open ad, and yet no secret value appears in
// the log file, the trace or standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/headless_run.h"

namespace mt::testing {
namespace {

struct SecretSetting {
  const char* name;
  std::string value;
};

// Values that cannot turn up by chance: no number the trace writes has these digits.
const std::vector<SecretSetting> kSecrets = {
    {"MIROTALE_APPLOVIN_SDK_KEY",
     "Zq3-Secret_MaxKey_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_7788"},
    {"MIROTALE_SDK_KEY_1", std::string(80, 'a') + "-key-1"},
    {"MIROTALE_SDK_KEY_2", std::string(80, 'b') + "-key-2"},
    {"MIROTALE_SDK_KEY_3", std::string(80, 'c') + "-key-3"},
    {"MIROTALE_SDK_KEY_4", std::string(80, 'd') + "-key-4"},
    {"MIROTALE_SDK_KEY_5", std::string(80, 'e') + "-key-5"},
    {"MIROTALE_LOGIN_PASSWORD", "Pw-Secret-Login-4711"},
    {"MIROTALE_KEY_PASS", "904417"},
};

// Free coins (a rewarded ad), a level (interstitials on the way), then a return to the app (an
// app-open ad), each waited for in the trace; MAX is the only network with ads here (the
// ironSource SDK, asked first, never finishes starting, and AdMob fills nothing: kNoAdmobFills
// is played first).
constexpr const char* kScript = R"(sdk-init ironsource hold
until scene MainMenu 20
pref Show_Ads 1
pref Miss_Second_Ad 1
until trace sdk "\"op\":\"loaded\"" 20
wait-real 0.5
click MainMenu/FreeCoins
until trace sdk "\"op\":\"reward\"" 10
wait-real 2.5
click MainMenu/Play
until scene LevelSelection 20
click LevelSelection/List/Content/Level0
until scene GamePlay 20
frames 10
click Canvas/TopBar/Skip
until active Canvas/CompletePanel 20
wait-real 3
pause
resume
until trace sdk "\"format\":\"app-open\",\"net\":\"max\",\"op\":\"show\"" 10
wait-real 2
quit
)";

class SecretsInAWholeGame : public HeadlessGame {};

TEST_F(SecretsInAWholeGame, NeverReachTheLogTheTraceOrStandardError) {
  for (const SecretSetting& secret : kSecrets)
    environment += std::string(secret.name) + "='" + secret.value + "' ";
  HeadlessRun run = Play(kNoAdmobFills + kScript, "--log '" + (folder / "log.txt").string() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.errors;

  // The key was handed over, and MAX served the game.
  Events keys = run.Where("sdk", "op", "set-key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0]["key"], "set");
  EXPECT_EQ(keys[0]["length"], 86);
  Strings shown;
  for (const auto& event : run.Where("sdk", "net", "max"))
    if (event["dir"] == "event" && (event["op"] == "opened" || event["op"] == "reward"))
      shown.push_back(event["op"].get<std::string>() + " " + event["format"].get<std::string>());
  for (const char* expected :
       {"opened rewarded", "reward rewarded", "opened interstitial", "opened app-open"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << expected;

  // The ad settings switch the log off at once, so the log file holds only the first lines;
  // the trace holds every line, suppressed or not.
  const std::string trace = Read(folder / "trace.jsonl");
  const std::string log = Read(folder / "log.txt");
  ASSERT_FALSE(trace.empty());
  ASSERT_TRUE(std::filesystem::exists(folder / "log.txt"));
  for (const SecretSetting& secret : kSecrets) {
    EXPECT_EQ(trace.find(secret.value), std::string::npos) << secret.name << " in the trace";
    EXPECT_EQ(log.find(secret.value), std::string::npos) << secret.name << " in the log";
    EXPECT_EQ(run.errors.find(secret.value), std::string::npos)
        << secret.name << " on standard error";
  }
}

}  // namespace
}  // namespace mt::testing
