// A unit's loading over loopback HTTP: the descriptor's cases, installed apps left out, the
// stored descriptor, the cache file names, pictures that fail, and the deletion on quit.
#include <gtest/gtest.h>

#include <set>

#include "ads/inhouse/promo_pictures.h"
#include "platform/device/data_file.h"
#include "tests/ads/inhouse/promo_fixture.h"

namespace mt {
namespace {

namespace fs = std::filesystem;
using testing::MakePng;
using testing::PromoApp;
using testing::PromoTest;
using testing::ReadFile;
using testing::RunFrames;
using Strings = std::vector<std::string>;

// --- The descriptor --------------------------------------------------------------------------

struct DescriptorCase {
  // Streamed into every expectation, since the cases carry no generated name: a failure names its
  // document by this text.
  const char* name;
  // The test swaps the marks for {a}, {b} and {c} before serving, because the links need the port
  // of the running server.
  std::string body;  // "{a}" stands for a well-formed entry of app a
  int status;
  Strings apps;
  // Kept apart from apps, because a document may be accepted and still list nothing: an empty list
  // is stored, while a refused document leaves the old file as it was.
  bool stored;  // an Icon unit replaced its stored descriptor with this one
};

// Joins the text without any JSON escaping, so id and base must hold no quote or backslash. For id
// a the result is an object with the title "T a", the link base/pictures/a.png and the Id "a";
// that link is the path under which the pictures of the test are served.
std::string Entry(const std::string& id, const std::string& base) {
  return R"({"AppTitle":"T )" + id + R"(","IconUrl":")" + base + "/pictures/" + id +
         R"(.png","Id":")" + id + R"("})";
}

// Joins the loopback fixture with the table below, so each row runs with its own server, engine
// and data folder.
class DescriptorCases : public PromoTest, public ::testing::WithParamInterface<DescriptorCase> {};

// Each row goes through the whole path: marks expanded, body served with its status, a unit
// loaded, then three results compared. The listed apps, the stored file and the visible state are
// checked together because a refusal must leave all three untouched.
TEST_P(DescriptorCases, GiveTheListedAppsOrNoneAndKeepTheStoredFileWhenRefused) {
  const DescriptorCase& c = GetParam();
  std::string body = c.body;
  for (const char* id : {"a", "b", "c"}) {
    std::string mark = std::string("{") + id + "}";
    // Replaces every occurrence of the mark. The loop ends because an inserted entry opens with a
    // quoted key and so never contains the mark itself.
    for (size_t at; (at = body.find(mark)) != std::string::npos;)
      body.replace(at, mark.size(), Entry(id, server.Url("")));
  }
  // The rows with status 500 and 404 carry a well-formed list, so the status alone is what gets
  // them refused.
  server.Serve("/promo.json", body, c.status);
  ServePictures({"a", "b", "c"});
  fs::path stored = data / "Icon_MoreApps.json";
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // the unit starts and can be told from a replacement.
  std::ofstream(stored) << "the previous descriptor";

  // The kind must be Icon, as the other kinds store no descriptor; showing at the start is
  // switched on so that the last check can tell a unit with apps from one without.
  CrossPromoController& unit = MakeUnit({.kind = InHouse::Icon, .showAdOnStart = true});
  Load(unit);
  // Compares the order as well: the first row lists c, a, b and expects them back unsorted.
  EXPECT_EQ(Ids(unit.Apps), c.apps) << c.name;
  // An accepted document is stored byte for byte as it was served, unknown keys included, not
  // written out again from the parsed list.
  EXPECT_EQ(ReadFile(stored), c.stored ? body : "the previous descriptor") << c.name;
  EXPECT_EQ(Showing(unit), !c.apps.empty()) << c.name;
}

// The rows fall into three groups: lists that give apps, objects that give none but are still
// accepted, and documents refused outright. An entry whose IconUrl is the number 7 gets an empty
// link and drops out alone, leaving b. The row of 40 nested arrays is balanced, valid JSON, so
// nothing but its depth can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Documents, DescriptorCases,
    ::testing::Values(
        DescriptorCase{"three apps in order",
                       R"({"AppsList-Android":[{c},{a},{b}]})",
                       200,
                       {"c", "a", "b"},
                       true},
        DescriptorCase{"other keys and the iOS list ignored",
                       R"({"Version":9,"AppsList-iOS":[{a}],"AppsList-Android":[{b}],"x":null})",
                       200,
                       {"b"},
                       true},
        DescriptorCase{"an empty list", R"({"AppsList-Android":[]})", 200, {}, true},
        DescriptorCase{"no list", R"({"AppsList-iOS":[{a}]})", 200, {}, true},
        DescriptorCase{
            "the list is not an array", R"({"AppsList-Android":{"a":1}})", 200, {}, true},
        DescriptorCase{"entries that are not objects are left out",
                       R"({"AppsList-Android":[1,{a},"b",null,[],{c}]})",
                       200,
                       {"a", "c"},
                       true},
        DescriptorCase{"a member of the wrong type reads as empty",
                       R"({"AppsList-Android":[{"Id":"a","IconUrl":7},{b}]})",
                       200,
                       {"b"},
                       true},
        DescriptorCase{"not JSON", "<html>Not here</html>", 200, {}, false},
        DescriptorCase{"cut short", R"({"AppsList-Android":[{a},)", 200, {}, false},
        DescriptorCase{"a top-level array", R"([{a}])", 200, {}, false},
        DescriptorCase{"a top-level string", R"("AppsList-Android")", 200, {}, false},
        DescriptorCase{"nested past the depth limit",
                       "{\"AppsList-Android\":" + std::string(40, '[') + std::string(40, ']') + "}",
                       200,
                       {},
                       false},
        DescriptorCase{"an HTTP error", R"({"AppsList-Android":[{a}]})", 500, {}, false},
        DescriptorCase{"not found", R"({"AppsList-Android":[{a}]})", 404, {}, false}));

// Pins the cut at 32 entries from both sides: app31 is the last one kept and app32 the first one
// dropped.
TEST_F(PromoTest, AnAbsurdlyLongListFetchesOnlyTheFirstEntries) {
  std::vector<PromoApp> apps;
  for (int i = 0; i < 5000; ++i) apps.push_back({"app" + std::to_string(i)});
  server.Serve("/promo.json", Descriptor(apps));
  // The other apps have no picture on the server, so app1 to app30 fail to load and leave the two
  // expected ids. Serving app32 as well means that its absence comes from the cut and not from a
  // failed download.
  ServePictures({"app0", "app31", "app32"});
  CrossPromoController& unit = MakeUnit({});
  Load(unit);
  // Counts the entries taken from the document, not the apps that loaded: 32 here, against two in
  // Apps.
  EXPECT_EQ(unit.descriptor.AppsCount, int(CrossPromoDescriptors::kMaxApps));
  EXPECT_EQ(Ids(unit.Apps), (Strings{"app0", "app31"}));
  // An app missing from Apps could still have been fetched; the hit count shows that no request
  // was made for it.
  EXPECT_EQ(server.Hits("/pictures/app32.png"), 0);
  EXPECT_TRUE(Logged("entries past the first 32 left out"));
}

// --- Installed apps and the Android bridge ---------------------------------------------------

TEST_F(PromoTest, InstalledAppsAreLeftOutAndAFailedQueryCountsAsNotInstalled) {
  // The three units below share this server and differ in kind, so that each one has cache files
  // of its own.
  ServeApps({"a", "b", "c"});
  android->SetInstalled({"b"});
  CrossPromoController& unit = MakeUnit({});
  Load(unit);
  EXPECT_EQ(Ids(unit.Apps), (Strings{"a", "c"}));
  EXPECT_TRUE(Logged(" ********LaunchOtherApp b"));

  android->SetInstalled({"a", "b", "c"});
  CrossPromoController& all = MakeUnit({.kind = InHouse::Big, .showAdOnStart = true});
  Load(all);
  EXPECT_TRUE(all.Apps.empty()) << "every listed app is installed";
  EXPECT_FALSE(Showing(all));

  // No SetInstalled call comes between, so the set last given still names all three apps. Seeing
  // them all listed therefore shows that the failed query, not the set, decided the outcome.
  android->SetQueryError("no package manager");
  CrossPromoController& failing = MakeUnit({.kind = InHouse::Native});
  Load(failing);
  EXPECT_EQ(Ids(failing.Apps), (Strings{"a", "b", "c"}));
  EXPECT_TRUE(Logged("exceptionno package manager"));
}

// Built without the fixture because no AndroidSystemBackend is put into the settings here. The
// link and the picture are both good, so the empty list can only come from the missing bridge.
TEST(PromoWithoutBridge, LoadingEndsAtTheFirstEntryWhenTheBridgeIsUnavailable) {
  testing::TempFolder data;
  testing::TestHttpServer server;
  testing::TraceCapture trace;
  EngineSettings settings;
  settings.device.dataFolder = data.path();
  Engine engine(std::move(settings));
  engine.CreateObject("Adds").Add<AddsCalling>();
  server.Serve("/promo.json",
               R"({"AppsList-Android":[{"Id":"a","IconUrl":")" + server.Url("/a.png") + R"("}]})");
  server.Serve("/a.png", MakePng(8, 8), 200, "image/png");
  SceneObject& object = engine.CreateObject("Unit");
  // The object stays inactive while the component is added and its link is set, so that loading
  // starts at SetActive(true) with the link already in place.
  object.SetActive(false);
  CrossPromoController& unit = object.Add<CrossPromoController>();
  unit.DescriptorUrl = server.Url("/promo.json");
  object.SetActive(true);
  // An assertion, because the checks below mean nothing while the unit is still loading.
  ASSERT_TRUE(testing::RunUntil(engine, [&unit] { return !unit.Loading(); }));
  EXPECT_TRUE(unit.Apps.empty());
  EXPECT_NE(trace.AllText().find("the Android bridge is unavailable"), std::string::npos);
}

// --- The stored descriptor -------------------------------------------------------------------

TEST_F(PromoTest, OnlyAnIconUnitStoresTheDescriptorAndAnyKindReadsItsOwnStoredFile) {
  // Both units load the same document, so the difference in what they leave on disk comes from
  // their kind alone.
  ServeApps({"a", "b"});
  CrossPromoController& icon = MakeUnit({.kind = InHouse::Icon});
  CrossPromoController& big = MakeUnit({.kind = InHouse::Big});
  Load(icon);
  Load(big);
  EXPECT_EQ(ReadFile(data / "Icon_MoreApps.json"), icon.parsedjson);
  EXPECT_FALSE(fs::exists(data / "Big_MoreApps.json"));

  // Later, with the server gone: a unit that starts from the stored file makes no request.
  int before = server.Hits("/promo.json");
  // From here a download would fail, so a and b can only come from the stored file.
  server.Serve("/promo.json", "", 503);
  CrossPromoController& stored = MakeUnit({.kind = InHouse::Icon, .useOldFile = true});
  Load(stored);
  EXPECT_EQ(Ids(stored.Apps), (Strings{"a", "b"}));
  EXPECT_EQ(server.Hits("/promo.json"), before);
  // The two hits are those of the icon and the big unit; the third unit adds none.
  EXPECT_EQ(server.Hits("/pictures/a.png"), 2) << "no picture is downloaded either";
}

// Covers the two ways a stored file can be of no use, absent and unreadable. The request count
// goes from 1 to 2, one download for each unit, so each falls back exactly once.
TEST_F(PromoTest, WithoutAUsableStoredFileTheUnitDownloadsAsIfTheSwitchWereOff) {
  ServeApps({"a"});
  CrossPromoController& none = MakeUnit({.kind = InHouse::Big, .useOldFile = true});
  Load(none);
  EXPECT_EQ(Ids(none.Apps), (Strings{"a"}));
  EXPECT_EQ(server.Hits("/promo.json"), 1);

  // The text breaks off inside the list, so it does not parse. The unit moves it aside under the
  // .corrupt name and then downloads.
  std::ofstream(data / "Native_MoreApps.json") << "{\"AppsList-Android\": [";
  CrossPromoController& damaged = MakeUnit({.kind = InHouse::Native, .useOldFile = true});
  Load(damaged);
  EXPECT_EQ(Ids(damaged.Apps), (Strings{"a"}));
  EXPECT_EQ(server.Hits("/promo.json"), 2);
  EXPECT_TRUE(fs::exists(data / "Native_MoreApps.json.corrupt")) << "the damaged file is kept";
}

TEST_F(PromoTest, AStoredFileIsReadWithoutPicturesAndAppsWhosePictureWentCannotShow) {
  ServeApps({"a", "b"});
  CrossPromoController& icon = MakeUnit({.kind = InHouse::Icon});
  Load(icon);
  // Must come after the first unit has loaded, as that load writes the picture, and before the
  // second one starts.
  fs::remove(data / "IconImagea.png");  // removed on an earlier quit
  CrossPromoController& stored =
      MakeUnit({.kind = InHouse::Icon, .showAdOnStart = true, .useOldFile = true});
  Load(stored);
  EXPECT_EQ(Ids(stored.Apps), (Strings{"a", "b"}));
  // Shows twenty times over so that the unit has many chances to reach a, which is still in its
  // list but has no picture to show.
  for (int i = 0; i < 20; ++i) stored.ShowAd();
  EXPECT_EQ(LastShown(), "b") << "only b has its picture";
}

// --- Cache files -----------------------------------------------------------------------------

TEST_F(PromoTest, PicturesAreCachedByKindAndIdAndUnsafeIdsStayInsideTheFolder) {
  std::string escape = "../../escape";
  // One ordinary id, two that cannot serve as file names, and the first id again. The length 8 is
  // given for the third because a string built from the literal alone would end at its NUL, after
  // three characters.
  std::vector<PromoApp> apps = {{"com.maker.farm"},
                                {escape, "x", server.Url("/pictures/e.png")},
                                {std::string("nul\0byte", 8), "x", server.Url("/pictures/n.png")},
                                {"com.maker.farm"}};
  server.Serve("/promo.json", Descriptor(apps));
  // The two unsafe ids have links of their own, served here as e and n, so the trouble lies in the
  // cache name and not in the download.
  ServePictures({"com.maker.farm", "e", "n"});
  CrossPromoController& unit = MakeUnit({.kind = InHouse::Big});
  Load(unit);
  // Nothing is merged: the repeated id keeps its own place in the list.
  ASSERT_EQ(unit.Apps.size(), 4u);
  EXPECT_TRUE(fs::exists(data / "BigImagecom.maker.farm.png"));
  EXPECT_EQ(unit.downloadedFiles.size(), 4u) << "a shared file is listed each time it is written";
  // Entries 0 and 3 have the same id and the same kind, and so the same path.
  EXPECT_EQ(unit.downloadedFiles[0], unit.downloadedFiles[3]);
  for (const fs::path& file : unit.downloadedFiles) {
    EXPECT_EQ(file.parent_path(), data.path()) << file;
    EXPECT_TRUE(fs::exists(file)) << file;
  }
  // Two folders above the data folder is where the id would lead if its text were followed as a
  // path.
  EXPECT_FALSE(fs::exists(data.path().parent_path().parent_path() / "escape.png"));
  // Making a name safe must not fold two ids into one, or one app would show the picture of
  // another.
  EXPECT_NE(unit.downloadedFiles[1], unit.downloadedFiles[2]);
}

struct NameCase {
  // A std::string rather than a char pointer, since one id holds a NUL.
  std::string id;
  const char* expected;  // the whole name, or nullptr: made safe (no '/', NUL, ".." or
                         // leading dot, at most 160 bytes), distinct from every other
};

// The engine is there for its data folder; the test works on computed paths and writes no picture.
TEST(CacheNames, KeepThePartsFormForOrdinaryIdsAndAreSafeForEveryOther) {
  testing::TempFolder data;
  EngineSettings settings;
  settings.device.dataFolder = data.path();
  Engine engine(std::move(settings));
  // Several rows are pairs that a simple clean-up would merge: a/b against a_b if a slash became
  // an underscore, and 300 against 301 letters if long ids were merely cut. An ordinary id must
  // keep its exact name, so it is the unusual one of a pair that has to change.
  NameCase cases[] = {
      {"com.maker.farm", "BigImagecom.maker.farm.png"},
      {"com.Maker_2.farm-x", "BigImagecom.Maker_2.farm-x.png"},
      {"a", "BigImagea.png"},
      {"../../etc/passwd", nullptr},
      {"..", nullptr},
      {"a/b", nullptr},
      {"a_b", "BigImagea_b.png"},
      {std::string("a\0b", 3), nullptr},
      {"com.maker farm", nullptr},
      {"com.maker%2Ffarm", nullptr},
      {"\xc3\xa9t\xc3\xa9", nullptr},
      {"", nullptr},
      {std::string(300, 'a'), nullptr},
      {std::string(301, 'a'), nullptr},
  };
  std::set<std::string> names;
  for (const NameCase& c : cases) {
    fs::path path = Utils::GetImagePath(engine, InHouse::Big, c.id);
    std::string name = path.filename().string();
    EXPECT_EQ(path.parent_path(), data.path()) << c.id;
    if (c.expected) {
      EXPECT_EQ(name, c.expected);
    } else {
      // For ids with no expected name only the shape is checked, which leaves the way of making
      // them safe free to change.
      EXPECT_TRUE(name.starts_with("BigImage") && name.ends_with(".png")) << name;
      EXPECT_EQ(name.find('/'), std::string::npos) << name;
      EXPECT_EQ(name.find('\0'), std::string::npos) << name;
      EXPECT_EQ(name.find(".."), std::string::npos) << name;
      // The prefix BigImage takes 8 bytes and .png takes 4, so 148 remain for the id part and the
      // ids of 300 and 301 letters must be shortened.
      EXPECT_LE(name.size(), 160u) << name;
    }
    // The set holds the names from all earlier rows, and insert reports false for one already in
    // it.
    EXPECT_TRUE(names.insert(name).second) << "two ids share " << name;
  }
  EXPECT_EQ(Utils::GetSettingsFilePath(engine, InHouse::Icon), data / "Icon_MoreApps.json");
  EXPECT_EQ(Utils::GetImagePath(engine, InHouse::LevelAd, "x").filename(), "LevelAdImagex.png");
}

// --- Pictures that fail ----------------------------------------------------------------------

TEST_F(PromoTest, AnAppWhosePictureFailsIsLeftOutAndTheNextOnesStillLoad) {
  std::string png = MakePng(40, 30);
  // Seven entries fail, each in its own way, around two good ones. ok2 stands last, so a failure
  // that ended the loading instead of skipping one app would lose it.
  std::vector<PromoApp> apps = {
      {"missing"},
      {"ok1"},
      {"notpng"},
      {"cut"},
      {"huge"},
      {"ftp", "x", "ftp://127.0.0.1/ftp.png"},
      {"file", "x", "file:///etc/passwd"},
      {"nolink", "x", " "},
      {"ok2"},
  };
  server.Serve("/promo.json", Descriptor(apps));
  ServePictures({"ok1", "ok2"});
  // The status is 200, so the request succeeds and it is the content that gets refused.
  server.Serve("/pictures/notpng.png", "<html>moved</html>", 200, "text/html");
  // The first half of a valid file: it starts as a PNG should and then runs out of data.
  server.Serve("/pictures/cut.png", png.substr(0, png.size() / 2), 200, "image/png");
  // Just the width is over the limit. A width of 2048 is accepted in the decoding test below, so
  // the two together hold the limit between 2048 and 2099.
  server.Serve("/pictures/huge.png", MakePng(2100, 10), 200, "image/png");
  CrossPromoController& unit = MakeUnit({.kind = InHouse::Native});
  Load(unit);
  EXPECT_EQ(Ids(unit.Apps), (Strings{"ok1", "ok2"}));
  // A file is recorded for deletion when it is written, so a refused picture must add nothing
  // here.
  EXPECT_EQ(unit.downloadedFiles.size(), 2u);
  for (const char* id : {"missing", "notpng", "cut", "huge", "ftp", "file"})
    EXPECT_FALSE(fs::exists(data / (std::string("NativeImage") + id + ".png"))) << id;
  EXPECT_TRUE(Logged("CrossPromo: WWW error: "));
  EXPECT_TRUE(Logged("CrossPromo: Failded to load image"));
  EXPECT_TRUE(Logged("picture of 'notpng' refused: not a PNG file"));
  EXPECT_TRUE(Logged("picture of 'huge' refused: PNG picture of 2100x10 pixels is larger"));
  EXPECT_TRUE(Logged("picture link of 'ftp' is not an http or https link"));
}

// --- Decoding ---------------------------------------------------------------------------------

// Six units of six kinds load the same two pictures and each shows them again and again: each
// picture is decoded once in all, and every show takes the decoded picture.
TEST_F(PromoTest, EachPictureIsDecodedOnceForEveryUnitAndEveryShow) {
  server.Serve("/promo.json", Descriptor({{"com.maker.one"}, {"com.maker.two"}}));
  // Both pictures are 40 by 30 and differ in the last argument, so their bytes differ. Equal bytes
  // would share one decoded picture, and the count at the end would be wrong.
  server.Serve("/pictures/com.maker.one.png", MakePng(40, 30, 0.1), 200, "image/png");
  server.Serve("/pictures/com.maker.two.png", MakePng(40, 30, 0.9), 200, "image/png");
  std::vector<CrossPromoController*> units;
  // The cache name includes the kind, so the six units write twelve files for two pictures. Two
  // decodes in all therefore mean that pictures are shared by content and not by path.
  for (InHouse kind : {InHouse::Icon, InHouse::Big, InHouse::Native, InHouse::InhouseAd,
                       InHouse::TopBanner, InHouse::AppOpen})
    units.push_back(&MakeUnit({.kind = kind}));
  for (CrossPromoController* unit : units) Load(*unit);
  for (int round = 0; round < 5; ++round)
    for (CrossPromoController* unit : units) {
      ASSERT_EQ(unit->Apps.size(), 2u);
      unit->ShowAd();
      ASSERT_TRUE(Showing(*unit));
      ASSERT_NE(unit->PromoImage->bitmap, nullptr);
    }
  // Five rounds of six units make 30 shows, which proves that the low decode count is not due to
  // shows that never happened.
  EXPECT_EQ(Shows(), 30u);
  EXPECT_EQ(PromoPictures::Of(engine).decodesStarted(), 2u);
}

// A large picture is decoded in pieces over several frames, never in one.
TEST_F(PromoTest, ALargePictureIsDecodedOverSeveralFrames) {
  std::string png = MakePng(2048, 2048);
  PromoPictures& pictures = PromoPictures::Of(engine);
  std::string key = pictures.Add(std::as_bytes(std::span(png)));
  // Counts the frames the decode needs. The pixels take 2048 * 2048 * 4 = 16,777,216 bytes; at
  // about 1 MB a frame plus the 300,000 bytes allowed for overshoot, the bound checked below comes
  // to 12 frames.
  int frames = 0;
  // Decoding advances with the engine's frames, so the loop has to run them. The cap of 1000 keeps
  // a decode that never finishes from hanging the test.
  while (pictures.Pending(key) && frames < 1000) {
    engine.Frame();
    ++frames;
  }
  BitmapResult picture = pictures.Picture(key);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ((*picture)->width, 2048);
  // 16 MB of pixels at 1 MB a frame, each frame's share overshot by at most one piece.
  EXPECT_GE(frames, int(size_t(2048) * 2048 * 4 / (PromoPictures::kPixelBytesPerFrame + 300'000)));
  EXPECT_EQ(pictures.Add(std::as_bytes(std::span(png))), key);
  EXPECT_FALSE(pictures.Pending(key)) << "the same bytes are not decoded again";
}

// --- Leftovers -------------------------------------------------------------------------------

// A run killed before its quit leaves its pictures and half-written files: the next start
// removes the pictures no stored descriptor names and every ".new" file, and keeps the rest.
TEST_F(PromoTest, TheStartRemovesPicturesNoStoredDescriptorNamesAndEveryNewFile) {
  // This descriptor must be on disk before the unit starts, since it is what protects the pictures
  // of com.kept from the sweep.
  ReplaceFileDurably(data / "Icon_MoreApps.json", Descriptor({{"com.kept"}}));
  // com.kept has a picture under two kinds although just the Icon descriptor names it: one mention
  // keeps the id's pictures for other kinds too. preferences.txt.new shows that the .new rule
  // reaches beyond pictures, and notes.txt that unknown files stay.
  for (const char* name : {"BigImagecom.kept.png", "IconImagecom.kept.png", "BigImagecom.gone.png",
                           "NativeImagecom.gone.png", "BigImagecom.kept.png.new",
                           "preferences.txt.new", "notes.txt", "preferences.txt"})
    std::ofstream(data / name) << "x";
  // With an empty list the unit writes no pictures, and being of kind Big it does not replace the
  // stored descriptor, so each change in the folder comes from the sweep.
  server.Serve("/promo.json", Descriptor({}));
  CrossPromoController& unit = MakeUnit({.kind = InHouse::Big});
  Load(unit);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(data.path()))
    left.insert(entry.path().filename().string());
  // Compares the whole folder, so a file left behind and a file wrongly removed both fail.
  EXPECT_EQ(left, (std::set<std::string>{"Icon_MoreApps.json", "BigImagecom.kept.png",
                                         "IconImagecom.kept.png", "notes.txt", "preferences.txt"}));
}

// --- Quit ------------------------------------------------------------------------------------

TEST_F(PromoTest, QuitDeletesThisRunsPicturesOnceAndKeepsTheStoredDescriptor) {
  // The id a is listed twice, so its path is written twice while there is one file to delete.
  std::vector<PromoApp> apps = {{"a"}, {"b"}, {"a"}};
  server.Serve("/promo.json", Descriptor(apps));
  ServePictures({"a", "b"});
  CrossPromoController& unit = MakeUnit({.kind = InHouse::Icon});
  Load(unit);
  // Written after the start's sweep of leftovers, as by another run sharing the folder.
  std::ofstream(data / "IconImageold.png") << "from an earlier run";
  ASSERT_TRUE(fs::exists(data / "IconImagea.png"));
  engine.Quit();
  EXPECT_FALSE(fs::exists(data / "IconImagea.png"));
  EXPECT_FALSE(fs::exists(data / "IconImageb.png"));
  EXPECT_TRUE(fs::exists(data / "Icon_MoreApps.json"));
  EXPECT_TRUE(fs::exists(data / "IconImageold.png")) << "only this run's files go";
  size_t deleted = 0;
  // Adds 1 for each matching log event. An event without a text reads as empty and counts as 0.
  for (const auto& event : trace.OfKind("log"))
    deleted += event.value("text", "").starts_with("Deleted file: ");
  EXPECT_EQ(deleted, 2u) << "the second path of a shared file finds nothing, silently";
  EXPECT_TRUE(Logged("Deleted file: " + (data / "IconImagea.png").string()));
}

// Here the component is gone before the engine ends, so the deletion cannot depend on it: the run
// must keep its own record of the files.
TEST(PromoRun, PicturesOfAUnitGoneWithItsSceneAreDeletedWhenTheEngineEnds) {
  testing::TempFolder data;
  testing::TestHttpServer server;
  server.Serve("/promo.json",
               R"({"AppsList-Android":[{"Id":"a","IconUrl":")" + server.Url("/a.png") + R"("}]})");
  server.Serve("/a.png", MakePng(8, 8), 200, "image/png");
  fs::path picture = data / "LevelAdImagea.png";
  {
    // The engine lives inside this block, so it is destroyed at the closing brace, before the last
    // check looks for the picture.
    EngineSettings settings;
    settings.device.dataFolder = data.path();
    settings.backends.Set<AndroidSystemBackend>(std::make_shared<AndroidSandbox>());
    Engine engine(std::move(settings));
    SceneObject& object = engine.CreateObject("Slot");
    object.SetActive(false);
    CrossPromoController& unit = object.Add<CrossPromoController>();
    unit.inHouse = InHouse::LevelAd;
    unit.DescriptorUrl = server.Url("/promo.json");
    object.SetActive(true);
    ASSERT_TRUE(testing::RunUntil(engine, [&unit] { return !unit.Loading(); }));
    ASSERT_TRUE(fs::exists(picture));
    engine.Destroy(object);  // its scene is replaced
    // Destroy queues the object; the frame carries it out, so the next check runs with the unit
    // really gone.
    engine.Frame();
    EXPECT_TRUE(fs::exists(picture)) << "kept until the run ends";
  }
  EXPECT_FALSE(fs::exists(picture));
}

TEST_F(PromoTest, ALevelListSlotMadeAgainAndAgainKeepsEachPictureOnceForTheEnd) {
  // The level list's slot is made each time the list opens and writes the same pictures again:
  // the run's record of them must not grow with every visit.
  ServeApps({"a", "b"});
  // Three visits write two pictures each, six writes in all, yet the record must end with two
  // paths.
  for (int visit = 0; visit < 3; ++visit) {
    CrossPromoController& unit = MakeUnit({.kind = InHouse::LevelAd});
    Load(unit);
    ASSERT_EQ(unit.Apps.size(), 2u);
    engine.Destroy(unit.object());  // the list's scene is replaced
    engine.Frame();
  }
  EXPECT_TRUE(fs::exists(data / "LevelAdImagea.png"));
  EXPECT_EQ(CrossPromoController::RunFilesToDelete(engine), 2u);
}

TEST_F(PromoTest, AUnitThatDoesNotShowAtStartLoadsEvenWithInHouseAdsOff) {
  ServeApps({"a"});
  // Set before any unit is made, as the switch is read when a unit starts.
  adds->DisableInhouse = Adds::Status::Yes;
  CrossPromoController& quiet = MakeUnit({.kind = InHouse::Big});
  Load(quiet);
  EXPECT_EQ(Ids(quiet.Apps), (Strings{"a"}));
  EXPECT_TRUE(quiet.object().activeSelf());

  CrossPromoController& plain = MakeUnit({.kind = InHouse::Big, .showAdOnStart = true});
  CrossPromoController& scroll =
      MakeUnit({.kind = InHouse::LevelAd, .showAdOnStart = true, .label = "Scroll"});
  // Taken before the frames run, because the scroll reference dangles once its object is
  // destroyed, while a handle then gives null.
  Handle<SceneObject> scrolled = scroll.object().handle();
  RunFrames(engine, 3);
  EXPECT_FALSE(plain.object().activeSelf()) << "deactivated";
  // Told apart from destruction: this object is switched off and stays in the scene.
  EXPECT_NE(plain.object().destroyQueued(), true);
  EXPECT_EQ(scrolled.get(), nullptr) << "a unit in the level list is destroyed";
  // The single request is the quiet unit's; the two units that wanted to show at the start stopped
  // before downloading.
  EXPECT_EQ(server.Hits("/promo.json"), 1);
}

}  // namespace
}  // namespace mt
