/*
 * Checks two sources of AppLovin SDK keys: a static registry searched by label or key, and a JSON
 * data asset read from a folder. Registry tests fill SdkKeyManager::Sdk_Keys directly, or have
 * Reset rebuild it from environment settings. Asset tests point an environment variable at a
 * temporary folder, write the file and then call GetSdkObject, which gives no value when the file
 * is missing or unreadable. They also check that key text stays out of the trace and the log.
 */
#include "ads/config/sdk_key_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/ads/config/ad_config_fixture.h"

namespace mt {
namespace {

using testing::AdConfigTest;

const std::string kKeyA(86, 'A');
// 80 + 6 characters give the same length of 86 as the other two keys, here with a dash and an
// underscore included.
const std::string kKeyB = std::string(80, 'b') + "-_0123";
const std::string kKeyShared = std::string(43, 'x') + std::string(43, 'Y');

// The registry as a test fills it: two entries share a label, and one key is not configured.
class SdkKeyRegistry : public AdConfigTest {
 protected:
  // The lookup cases refer to these entries by index, so their order matters. Entries 1 and 2
  // share a label, and entries 2 and 4 share a key.
  SdkKeyRegistry() {
    SdkKeyManager::Sdk_Keys = {{"Mirotale", Secret(kKeyA)},
                               {"Studio", Secret(kKeyB)},
                               {"Studio", Secret(kKeyShared)},
                               {"Unset", Secret()},
                               {"Backup", Secret(kKeyShared)}};
  }
};

struct LookupCase {
  const char* name;
  std::string text;
  std::optional<size_t> entry;  // index into the registry above
};
class SdkKeyLookups : public SdkKeyRegistry, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SdkKeyLookups, FindTheFirstEntryByLabelOrKey) {
  auto found = SdkKeyManager::GetSDKProperty(GetParam().text);
  // Once both sides agree on whether there is a result, a found entry guarantees that the expected
  // index below has a value.
  ASSERT_EQ(found.has_value(), GetParam().entry.has_value());
  if (!found) return;
  const ApplovinSDKProperties& expected = SdkKeyManager::Sdk_Keys[*GetParam().entry];
  EXPECT_EQ(found->AccountName, expected.AccountName);
  EXPECT_EQ(found->sdkKey.Reveal(), expected.sdkKey.Reveal());
}

// "Studio" gives entry 1, not 2, and the shared key gives entry 2, not 4. Empty text must find
// nothing even though the key of entry 3 is empty, yet that entry can still be found by its label.
INSTANTIATE_TEST_SUITE_P(
    Texts, SdkKeyLookups,
    ::testing::Values(LookupCase{"Label", "Mirotale", 0}, LookupCase{"Key", kKeyB, 1},
                      LookupCase{"DuplicateLabelGivesTheEarlier", "Studio", 1},
                      LookupCase{"SharedKeyGivesTheEarlier", kKeyShared, 2},
                      LookupCase{"LabelInOtherCase", "mirotale", std::nullopt},
                      LookupCase{"KeyInOtherCase", std::string(86, 'a'), std::nullopt},
                      LookupCase{"Unknown", "Nobody", std::nullopt},
                      LookupCase{"EmptyTextMatchesNoUnsetKey", "", std::nullopt},
                      LookupCase{"UnsetKeyStillByLabel", "Unset", 3}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(AdConfigTest, TheBuiltInRegistryHasFiveLabelledEntriesWithKeysFromSettings) {
  ::setenv("MIROTALE_SDK_KEY_2", kKeyB.c_str(), 1);
  // Reset reads the setting while it rebuilds the registry, so the variable must be set before
  // this call and can be removed right after it.
  SdkKeyManager::Reset();
  ::unsetenv("MIROTALE_SDK_KEY_2");
  ASSERT_EQ(SdkKeyManager::Sdk_Keys.size(), 5u);
  for (const auto& entry : SdkKeyManager::Sdk_Keys) {
    EXPECT_GE(entry.AccountName.size(), 4u);
    EXPECT_LE(entry.AccountName.size(), 12u);
  }
  // The variables are numbered from 1, so MIROTALE_SDK_KEY_2 fills index 1.
  EXPECT_EQ(SdkKeyManager::Sdk_Keys[1].sdkKey.Reveal(), kKeyB);
  EXPECT_TRUE(SdkKeyManager::Sdk_Keys[0].sdkKey.empty());
  EXPECT_EQ(SdkKeyManager::GetSDKProperty(kKeyB)->AccountName,
            SdkKeyManager::Sdk_Keys[1].AccountName);
}

// --- The "ApplovinSdkKey" data asset --------------------------------------------------------

class SdkKeyAsset : public AdConfigTest {
 protected:
  SdkKeyAsset() {
    // The process id and the test name keep test runs in parallel processes from sharing a folder.
    folder = std::filesystem::temp_directory_path() /
             ("mirotale-assets-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    ::setenv("MIROTALE_ASSETS_DIR", folder.c_str(), 1);
  }
  // Also clears the key setting, which one of the tests sets and leaves for this destructor to
  // remove.
  ~SdkKeyAsset() override {
    ::unsetenv("MIROTALE_ASSETS_DIR");
    ::unsetenv("MIROTALE_APPLOVIN_SDK_KEY");
    std::filesystem::remove_all(folder);
  }
  void WriteAsset(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(folder / "ApplovinSdkKey.json", std::ios::binary) << text;
  }
  void ExpectKeyNeverShown(const std::string& key) {
    // Searching for the first 20 characters also catches a key that was printed only in part.
    EXPECT_EQ(trace.AllText().find(key.substr(0, 20)), std::string::npos);
    for (const auto& line : log.lines) EXPECT_EQ(line.find(key.substr(0, 20)), std::string::npos);
  }
  std::filesystem::path folder;
};

TEST_F(SdkKeyAsset, TheAssetsKeyIsReturned) {
  WriteAsset(R"({"ApplovinSdkKey":")" + kKeyA + R"("})");
  auto asset = SdkKeyManager::GetSdkObject();
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->ApplovinSdkKey.Reveal(), kKeyA);
  ExpectKeyNeverShown(kKeyA);
}

TEST_F(SdkKeyAsset, AnEmptyKeyInTheAssetIsFilledFromTheSetting) {
  WriteAsset(R"({"ApplovinSdkKey":""})");
  ::setenv("MIROTALE_APPLOVIN_SDK_KEY", kKeyB.c_str(), 1);
  auto asset = SdkKeyManager::GetSdkObject();
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->ApplovinSdkKey.Reveal(), kKeyB);
}

// No file is written, and that alone is not worth a log line, unlike a file that exists but cannot
// be used.
TEST_F(SdkKeyAsset, AMissingAssetIsNoValue) {
  EXPECT_FALSE(SdkKeyManager::GetSdkObject());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SdkKeyAsset, AnUnreadableAssetIsNoValueAndItsTextStaysOutOfTheLog) {
  // The three texts are a string without its closing quote, a key without quotes, and valid JSON
  // that lacks the expected member. Each adds one log line, hence the 3 below.
  const std::vector<std::string> texts = {R"({"ApplovinSdkKey":")" + kKeyA,  // cut short
                                          R"({"ApplovinSdkKey":)" + kKeyA + "}",
                                          R"({"Other":"x"})"};
  for (const std::string& text : texts) {
    WriteAsset(text);
    EXPECT_FALSE(SdkKeyManager::GetSdkObject()) << text;
  }
  EXPECT_EQ(log.lines.size(), 3u);
  ExpectKeyNeverShown(kKeyA);
}

// Reads the real asset folder with the key setting removed and the local settings path pointing
// nowhere, so a key on the developer's machine cannot fill the empty field and fail the test.
TEST(SdkKeyAssetInTheRepository, IsReadableAndHoldsNoKey) {
  ::setenv("MIROTALE_ASSETS_DIR", MIROTALE_SOURCE_DIR "/assets", 1);
  ::setenv("MIROTALE_LOCAL_ENV", "/nonexistent/mirotale-local.env", 1);
  ::unsetenv("MIROTALE_APPLOVIN_SDK_KEY");
  auto asset = SdkKeyManager::GetSdkObject();
  ::unsetenv("MIROTALE_ASSETS_DIR");
  ASSERT_TRUE(asset);
  EXPECT_TRUE(asset->ApplovinSdkKey.empty());
}

}  // namespace
}  // namespace mt
