/*
 * Checks how the program's settings and deployment values are resolved and when a change to them
 * is taken up. Settings come from the environment first, then from the settings file, and links
 * fall back to a built-in value. ReadDeployment resolves them at the moment of the call,
 * CurrentDeployment keeps its values until ReloadDeployment, and AddIds keeps a copy of its own
 * until Reset, so a change of link needs the reload first and the reset second. The fixture gives
 * each test its own settings file and puts the shared state back afterwards.
 */
#include "config/deployment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "ads/config/add_ids.h"
#include "ads/config/sdk_key_manager.h"
#include "config/settings.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

TEST(LocalSettings, AreReadFromNameValueLines) {
  // The warnings are part of the result, so the capture and the logging switch must both be in
  // place before the parse.
  testing::LogCapture log;
  Log::SetEnabled(true);
  // The text is passed in directly, and "local.env" serves to label the warnings. Comment and
  // blank lines count in the numbering, which is why the two bad lines are reported as 6 and 7.
  auto values = config::ParseSettings(
      "# a comment\n"
      "\n"
      "MIROTALE_KEY_PASS=482913\n"
      "  MIROTALE_LOGIN_USERNAME = studio \r\n"
      "MIROTALE_LOGIN_PASSWORD=\"pass word=with equals\"\n"
      "not a setting line\n"
      "9LIVES=1\n"
      "MIROTALE_EMPTY=\n",
      "local.env");
  EXPECT_EQ(values.at("MIROTALE_KEY_PASS"), "482913");
  // The blanks around the name and the value are dropped, and so is the carriage return of a
  // Windows line ending.
  EXPECT_EQ(values.at("MIROTALE_LOGIN_USERNAME"), "studio");
  // The surrounding quotes go, and only the first equals sign separates, so the value may contain
  // another one.
  EXPECT_EQ(values.at("MIROTALE_LOGIN_PASSWORD"), "pass word=with equals");
  EXPECT_EQ(values.at("MIROTALE_EMPTY"), "");
  // Four of the eight lines give a setting. 9LIVES is turned down because its name starts with a
  // digit.
  EXPECT_EQ(values.size(), 4u);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "warning: local.env line 6 is not NAME=value; it is ignored",
                           "warning: local.env line 7 is not NAME=value; it is ignored"}));
}

class SettingsFile : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time off each other's file. The file
  // is not created here, so a test that has not called Write starts with a missing one.
  SettingsFile() {
    file = std::filesystem::temp_directory_path() /
           ("mirotale-local-" + std::to_string(::getpid()) + ".env");
    ::setenv("MIROTALE_LOCAL_ENV", file.c_str(), 1);
  }
  // The file and the variables must be gone before the reload, or the test's links would stay in
  // the current deployment for the next test. AddIds comes last because it copies from that
  // deployment.
  ~SettingsFile() override {
    std::filesystem::remove(file);
    for (const char* name :
         {"MIROTALE_KEY_PASS", "MIROTALE_LOGIN_USERNAME", "MIROTALE_LOGIN_PASSWORD",
          "MIROTALE_AD_IDS_LINK", "MIROTALE_PROMO_LINK"})
      ::unsetenv(name);
    config::ReloadDeployment();
    AddIds::Reset();
  }
  // Each call replaces the whole file. The temporary stream closes at the end of the statement, so
  // the text can be read as soon as Write returns.
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::filesystem::path file;
};

TEST_F(SettingsFile, TheEnvironmentWinsOverTheFile) {
  Write("MIROTALE_KEY_PASS=111111\nMIROTALE_LOGIN_USERNAME=from-file\n");
  ::setenv("MIROTALE_KEY_PASS", "222222", 1);
  EXPECT_EQ(config::KeyPass().Reveal(), "222222");
  EXPECT_EQ(config::LoginUsername(), "from-file");
  EXPECT_EQ(config::Setting("MIROTALE_NOT_SET"), std::nullopt);
}

TEST_F(SettingsFile, SecretsComeOnlyFromSettings) {
  // Nothing has been written yet, and the pass has no built-in value to fall back on.
  EXPECT_TRUE(config::KeyPass().empty());
  Write("MIROTALE_KEY_PASS=482913\nMIROTALE_LOGIN_USERNAME=studio\nMIROTALE_LOGIN_PASSWORD=pw\n");
  // AddIds holds its own copy of the pass, so it has to be reset after the write. Logins needs no
  // such step because it is constructed afterwards.
  AddIds::Reset();
  EXPECT_EQ(AddIds::KeyPass.Reveal(), "482913");
  Logins logins;
  EXPECT_EQ(logins.Username, "studio");
  EXPECT_EQ(logins.Password.Reveal(), "pw");
}

// The loopback setting is cleared first, since with it on the built-in links would not start with
// https.
TEST_F(SettingsFile, ALinkCanBePointedElsewhereForALocalRun) {
  ::unsetenv(config::kLoopbackLinksSetting);
  ::setenv("MIROTALE_AD_IDS_LINK", "http://127.0.0.1:9/ids.json", 1);
  EXPECT_EQ(config::ReadDeployment().ids.JsonLink, "http://127.0.0.1:9/ids.json");
  ::unsetenv("MIROTALE_AD_IDS_LINK");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the link begins with this prefix.
  EXPECT_EQ(config::ReadDeployment().ids.JsonLink.rfind("https://", 0), 0u);
  // "none" says there is no remote file; an empty value still counts as unset.
  Write("MIROTALE_AD_IDS_LINK=none\n");
  EXPECT_EQ(config::ReadDeployment().ids.JsonLink, "");
  Write("MIROTALE_AD_IDS_LINK=\n");
  EXPECT_EQ(config::ReadDeployment().ids.JsonLink.rfind("https://", 0), 0u);
}

// A program that points the links elsewhere after its statics started (the simulator, for its
// sessions) reads the deployment again; the ad ids then start from it.
TEST_F(SettingsFile, LinksSetAfterTheStartAreTakenUpWhenTheDeploymentIsReadAgain) {
  // These are copies, to be compared after the deployment has been replaced twice.
  const std::string builtInPromo = config::CurrentDeployment().promoDescriptorLink;
  const std::string builtInIds = config::CurrentDeployment().ids.JsonLink;
  ::setenv("MIROTALE_AD_IDS_LINK", "http://127.0.0.1:9/ids.json", 1);
  // One link is set through the environment and the other through the file, so the reload is
  // checked against both sources.
  Write("MIROTALE_PROMO_LINK=http://127.0.0.1:9/promo.json\n");
  // A reset without a reload copies the old deployment again, so neither link has changed yet.
  AddIds::Reset();
  EXPECT_EQ(config::CurrentDeployment().promoDescriptorLink, builtInPromo);  // not read again
  EXPECT_NE(AddIds::JsonLink, "http://127.0.0.1:9/ids.json");

  config::ReloadDeployment();
  AddIds::Reset();
  EXPECT_EQ(config::CurrentDeployment().promoDescriptorLink, "http://127.0.0.1:9/promo.json");
  EXPECT_EQ(config::CurrentDeployment().ids.JsonLink, "http://127.0.0.1:9/ids.json");
  EXPECT_EQ(AddIds::JsonLink, "http://127.0.0.1:9/ids.json");

  ::unsetenv("MIROTALE_AD_IDS_LINK");
  // Emptying the file takes the promo link away, as unsetting the variable did for the ids link.
  Write("");
  config::ReloadDeployment();
  AddIds::Reset();
  EXPECT_EQ(config::CurrentDeployment().promoDescriptorLink, builtInPromo);
  EXPECT_EQ(AddIds::JsonLink, builtInIds);
}

// One setting points every fetched link at a refused loopback port; a link set on its own still
// goes where it is set (a test's loopback server).
TEST_F(SettingsFile, OneSettingSendsEveryFetchedLinkToARefusedLoopbackPort) {
  // The setting is given in the file, so the variable of the same name is cleared, as it would win
  // over the file.
  Write(std::string(config::kLoopbackLinksSetting) + "=1\n");
  ::unsetenv(config::kLoopbackLinksSetting);
  config::Deployment d = config::ReadDeployment();
  // The list holds pointers into d, which is why the deployment is kept in a named variable while
  // the loop runs.
  for (const std::string* link :
       {&d.ids.JsonLink, &d.ipLookupUrl, &d.geoLookupBase, &d.promoDescriptorLink})
    EXPECT_EQ(link->rfind(config::kRefusedLink, 0), 0u) << *link;
  ::setenv("MIROTALE_PROMO_LINK", "http://127.0.0.1:8123/more_apps.json", 1);
  EXPECT_EQ(config::ReadDeployment().promoDescriptorLink, "http://127.0.0.1:8123/more_apps.json");
  EXPECT_EQ(config::ReadDeployment().ids.JsonLink.rfind(config::kRefusedLink, 0), 0u);
  ::unsetenv("MIROTALE_PROMO_LINK");
  // The value counts, not the mere presence of the name: 0 leaves the built-in links in force.
  Write(std::string(config::kLoopbackLinksSetting) + "=0\n");
  EXPECT_EQ(config::ReadDeployment().ids.JsonLink.rfind("https://", 0), 0u);
}

// A settings file that exists but cannot be read is a failure, not an empty file; a missing
// one reads as empty.
TEST_F(SettingsFile, AnUnreadableFileIsAFailureAndAMissingOneIsEmpty) {
  // The result has two levels: whether reading succeeded, and then the settings found, which may
  // be none.
  auto missing = config::ReadSettingsFile(file.string() + ".absent");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
  Write("MIROTALE_KEY_PASS=1\n");
  auto read = config::ReadSettingsFile(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at("MIROTALE_KEY_PASS"), "1");
  // A folder exists but cannot be read as a file. It needs no change of permissions, which would
  // not stop a test run as root.
  auto folder = config::ReadSettingsFile(file.parent_path());
  EXPECT_FALSE(folder);
}

TEST(SecretText, NeverShowsTheValueNorItsLength) {
  Secret pass("482913");
  EXPECT_EQ(pass.Masked(), "********");
  // Secrets of 1 and 20 characters give the same mask, so its width says nothing about them.
  EXPECT_EQ(Secret("1").Masked(), Secret("a much longer secret").Masked());
  EXPECT_EQ(Secret().Masked(), "(not set)");
  EXPECT_TRUE(pass.Matches("482913"));
  EXPECT_FALSE(pass.Matches("482914"));
}

// The built-in identifiers have the forms their networks expect.
TEST(BuiltInIdentifiers, HaveTheirNetworksForms) {
  const config::AdIdValues& ids = config::CurrentDeployment().ids;
  std::regex admobUnit("ca-app-pub-[0-9]{16}/[0-9]{10}");
  for (const std::string* id : {&ids.AdmobAOId, &ids.AdmobAOIdStatic, &ids.AdmobBannerId,
                                &ids.AdmobInterstitialId, &ids.AdmobInterstitialIdStatic,
                                &ids.AdmobNativeBannerId, &ids.AdmobRVInt, &ids.AdmobRVId}) {
    // The prefix has 11 characters, then come 16 digits, a slash and 10 digits: 11 + 16 + 1 + 10 =
    // 38.
    EXPECT_EQ(id->size(), 38u) << *id;
    EXPECT_TRUE(std::regex_match(*id, admobUnit)) << *id;
  }
  // An app id has a tilde where a unit id has a slash, so one put in the other's place fails here.
  EXPECT_TRUE(std::regex_match(ids.AdmobAppId, std::regex("ca-app-pub-[0-9]{16}~[0-9]{10}")));
  for (const std::string* id : {&ids.AppLovinInterstitialId, &ids.AppLovinRVId, &ids.AppLovinAOId})
    EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{16}"))) << *id;
  EXPECT_TRUE(std::regex_match(ids.IronSourceAppKey, std::regex("[0-9a-f]{9}")));
  EXPECT_EQ(ids.PrefKey, "IronSource");
  EXPECT_EQ(ids.RussiaPrefKey, "IronSource");
  EXPECT_EQ(ids.AppName, "Mirotale");
  EXPECT_EQ(ids.Version, "1.0.2");
  EXPECT_EQ(ids.Bundle, 2);
  EXPECT_EQ(ids.AdsMissCount, 1);
  EXPECT_TRUE(ids.AppleAppID.empty());
}

}  // namespace
}  // namespace mt
