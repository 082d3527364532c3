// The conformance corpora served to the in-house units over the loopback server: every PngSuite
// picture as a promotion picture (every valid one shown, every corrupt one refused), and every
// JSONTestSuite case as a descriptor (no crash; a document refused, or read as a list of no
// apps, each time). Run under the sanitizers like every test.
#include <gtest/gtest.h>

#include "tests/ads/inhouse/promo_fixture.h"
#include "tests/support/corpora.h"

#include <set>

namespace mt {
namespace {

namespace fs = std::filesystem;
using testing::PromoApp;
using testing::PromoTest;

TEST_F(PromoTest, EveryValidPngSuitePictureIsShownAndEveryCorruptOneRefused) {
  std::vector<fs::path> files = testing::CorpusFiles("pngsuite", ".png");
  if (files.empty()) GTEST_SKIP() << "no PngSuite in " << testing::CorporaFolder();
  size_t shown = 0, refused = 0;
  // A descriptor lists at most 32 apps: one level-list unit per batch, shown entry by entry.
  for (size_t first = 0; first < files.size(); first += CrossPromoDescriptors::kMaxApps) {
    std::vector<PromoApp> apps;
    std::string path = "/suite" + std::to_string(first) + ".json";
    for (size_t i = first; i < std::min(files.size(), first + CrossPromoDescriptors::kMaxApps);
         ++i) {
      std::string stem = files[i].stem().string();
      server.Serve("/png/" + stem + ".png", testing::CorpusBytes(files[i]), 200, "image/png");
      apps.push_back({"suite." + stem, stem, server.Url("/png/" + stem + ".png")});
    }
    server.Serve(path, Descriptor(apps));
    CrossPromoController& unit = MakeUnit({.kind = InHouse::LevelAd, .path = path});
    LevelsAdsHandler& slot = unit.object().Add<LevelsAdsHandler>();
    Load(unit);
    std::set<std::string> loaded;
    for (const AppItem& app : unit.Apps) loaded.insert(app.Id);
    for (const PromoApp& app : apps) {
      bool corrupt = app.title.starts_with("x");
      EXPECT_NE(loaded.count(app.id), corrupt ? 1u : 0u) << app.title;
      if (corrupt) {
        ++refused;
        EXPECT_TRUE(Logged("picture of '" + app.id + "' refused")) << app.title;
        EXPECT_FALSE(fs::exists(Utils::GetImagePath(engine, InHouse::LevelAd, app.id)));
      }
    }
    ASSERT_EQ(slot.GetIndex(), 0);
    for (size_t i = 0; i < unit.Apps.size(); ++i) {
      slot.InhouseIndex = int(i);
      unit.ShowAd();
      EXPECT_EQ(LastShown(), unit.Apps[i].Id);
      ASSERT_NE(unit.PromoImage->bitmap, nullptr) << unit.Apps[i].Id;
      EXPECT_GT(unit.PromoImage->bitmap->width, 0);
      ++shown;
    }
    engine.Destroy(unit.object());  // the next batch's slot is numbered 0 again
    engine.Frame();
  }
  EXPECT_EQ(shown + refused, files.size());
  EXPECT_GE(refused, 14u);
}

class DescriptorSuite : public PromoTest,
                        public ::testing::WithParamInterface<testing::JsonSuiteCase> {};

TEST_P(DescriptorSuite, LoadsNoAppsAndStoresOnlyAnObject) {
  const testing::JsonSuiteCase& c = GetParam();
  if (c.file.empty()) GTEST_SKIP() << "no JSONTestSuite in " << testing::CorporaFolder();
  std::string body = testing::CorpusBytes(c.file);
  server.Serve("/promo.json", body);
  fs::path stored = data / "Icon_MoreApps.json";
  std::ofstream(stored) << "the previous descriptor";
  CrossPromoController& unit = MakeUnit({.kind = InHouse::Icon, .showAdOnStart = true});
  Load(unit);
  EXPECT_TRUE(unit.Apps.empty()) << "no case lists an app";
  EXPECT_FALSE(Showing(unit));
  bool replaced = testing::ReadFile(stored) != "the previous descriptor";
  if (c.verdict == 'n') {
    EXPECT_FALSE(replaced) << "a refused document is not stored";
  }
  if (replaced) {
    EXPECT_EQ(testing::ReadFile(stored), body);
    EXPECT_NE(body.find('{'), std::string::npos) << "only an object is stored";
  } else {
    EXPECT_TRUE(Logged("descriptor refused")) << "every refusal is logged";
  }
}

INSTANTIATE_TEST_SUITE_P(JsonTestSuite, DescriptorSuite,
                         ::testing::ValuesIn(testing::JsonSuiteCases()));

}  // namespace
}  // namespace mt
