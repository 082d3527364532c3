// The level list file: what a good file gives, and that every bad one gives no levels at all.
#include "game/level_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/log/log.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

// The second entry gives only "file", so it shows what the parser fills in: an empty title, a Cash
// of 100 and no delay.
TEST(LevelList, ReadsEntriesInOrderWithDefaults) {
  std::vector<LevelEntry> levels = ParseLevelList(
      R"([{"file":"house.svg","title":"House","Cash":250,"OnInitDelayTimer":0.5},
          {"file":"fish.svg"}])",
      "test");
  // An assertion that ends the test, since the lines below index both entries.
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].file, "house.svg");
  EXPECT_EQ(levels[0].title, "House");
  EXPECT_EQ(levels[0].Cash, 250);
  EXPECT_FLOAT_EQ(levels[0].OnInitDelayTimer, 0.5f);
  EXPECT_EQ(levels[1].file, "fish.svg");
  EXPECT_EQ(levels[1].title, "");
  EXPECT_EQ(levels[1].Cash, 100);
  EXPECT_FLOAT_EQ(levels[1].OnInitDelayTimer, 0);
}

// A folder of SVG files without a list: one level per picture, by file name; a list file, when
// there is one, still decides; other files are not levels.
TEST(LevelList, AFolderOfPicturesWithoutAListGivesOneLevelPerPicture) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("mirotale-levels-" + std::to_string(::getpid()));
  // Leftovers under a reused process id would change the count of pictures, so the folder starts
  // out empty.
  fs::remove_all(folder);
  // One call makes both the folder and its subfolder. A scan that went by the extension alone
  // would count "sub.svg" and give four levels, not three.
  fs::create_directories(folder / "sub.svg");  // a folder, not a picture
  for (const char* name : {"red_apple.svg", "Cat.svg", "b-ear.svg", "notes.txt"})
    std::ofstream(folder / name) << "<svg/>";

  // No levels.json exists yet, so the path only tells the loader which folder to scan.
  std::vector<LevelEntry> levels = LoadLevelList(folder / "levels.json");
  ASSERT_EQ(levels.size(), 3u);
  // The order is by character code, not by alphabet: "C" (67) comes before "b" (98), then "r".
  // Titles come from the file name without its extension, with "-" and "_" turned into spaces and
  // the first letter raised, so "b-ear.svg" gives "B ear".
  EXPECT_EQ(levels[0].file, "Cat.svg");
  EXPECT_EQ(levels[1].file, "b-ear.svg");
  EXPECT_EQ(levels[1].title, "B ear");
  EXPECT_EQ(levels[2].title, "Red apple");
  EXPECT_EQ(levels[2].Cash, 100);

  // The temporary stream closes at the end of this statement, so the list is on disk before the
  // next load.
  std::ofstream(folder / "levels.json") << R"([{"file":"Cat.svg","title":"Kitty"}])";
  levels = LoadLevelList(folder / "levels.json");
  // The three pictures are still in the folder, so a single level proves that the list replaces
  // the scan and isn't added to it.
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].title, "Kitty");
  fs::remove_all(folder);
}

struct BadList {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  const char* text;
  const char* why;  // part of the warning
};

class LevelListRefuses : public ::testing::TestWithParam<BadList> {};

TEST_P(LevelListRefuses, BadFileGivesNoLevelsAndOneWarning) {
  // Inside mt, plain "testing" means mt::testing, hence the leading "::" wherever GoogleTest is
  // meant. The capture must exist before the parser runs to catch its warning.
  testing::LogCapture log;
  EXPECT_TRUE(ParseLevelList(GetParam().text, "levels.json").empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("warning: Level list 'levels.json' not used: "), std::string::npos)
      << log.lines[0];
  EXPECT_NE(log.lines[0].find(GetParam().why), std::string::npos) << log.lines[0];
}

// The number cases sit just past a limit: 2147483648 and -2147483649 are each one step outside a
// 32-bit integer, while 1e300 fits a double but not a float. EntryNotObject puts a good entry
// first, so one bad entry must discard the whole list; its message counts entries from 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelListRefuses,
    ::testing::Values(
        BadList{"NotJson", R"([{"file":"a.svg"})", "not JSON"}, BadList{"Empty", "", "not JSON"},
        BadList{"NotArray", R"({"file":"a.svg"})", "not an array"},
        BadList{"EntryNotObject", R"([{"file":"a.svg"}, 3])", "entry 1 is not an object"},
        BadList{"NoFile", R"([{"title":"A"}])", "entry 0 has no \"file\""},
        BadList{"FileInFolder", R"([{"file":"../secret.svg"}])", "outside the list's folder"},
        BadList{"FileAbsolute", R"([{"file":"/etc/passwd"}])", "outside the list's folder"},
        BadList{"TitleNumber", R"([{"file":"a.svg","title":5}])", "\"title\""},
        BadList{"CashText", R"([{"file":"a.svg","Cash":"100"}])", "\"Cash\""},
        BadList{"CashFraction", R"([{"file":"a.svg","Cash":1.5}])", "\"Cash\""},
        BadList{"CashTooLarge", R"([{"file":"a.svg","Cash":2147483648}])", "32-bit"},
        BadList{"CashTooSmall", R"([{"file":"a.svg","Cash":-2147483649}])", "32-bit"},
        BadList{"DelayNegative", R"([{"file":"a.svg","OnInitDelayTimer":-1}])",
                "\"OnInitDelayTimer\""},
        BadList{"DelayBeyondAFloat", R"([{"file":"a.svg","OnInitDelayTimer":1e300}])",
                "\"OnInitDelayTimer\""}),
    [](const ::testing::TestParamInfo<BadList>& c) { return std::string(c.param.name); });

TEST(LevelList, MissingFileGivesNoLevels) {
  testing::LogCapture log;
  // Neither the list nor its folder exists, so there are no pictures to fall back on either.
  EXPECT_TRUE(LoadLevelList("/nonexistent/levels.json").empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("cannot be read"), std::string::npos);
}

TEST(LevelList, TheShippedListIsUsable) {
  std::vector<LevelEntry> levels =
      LoadLevelList(std::filesystem::path(MIROTALE_SOURCE_DIR) / "assets/levels/levels.json");
  ASSERT_GE(levels.size(), 12u);
  for (const LevelEntry& level : levels)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(MIROTALE_SOURCE_DIR) /
                                        "assets/levels" / level.file))
        << level.file;
}

}  // namespace
}  // namespace mt
