// Colour tags: the runs a text is drawn in, and tags that are not tags drawn as written.
#include "platform/render/colour_tags.h"

#include <gtest/gtest.h>

namespace mt {
namespace {

// Unlike each tag colour below, so a run that falls back to the base colour can't pass for a
// tagged one.
constexpr Color kBase{0.1f, 0.2f, 0.3f, 1};
// The keyword green is the half-bright one, 128 / 255 or about 0.502, not full green.
constexpr Color kGreen{0, 0.502f, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBright{0x20 / 255.0f, 1, 0, 1};

struct TagCase {
  const char* name;
  const char* text;
  // In text order, without the tags that took effect; an empty text gives no run at all.
  std::vector<ColouredRun> runs;
};

class ColourTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(ColourTags, SplitIntoRunsOfOneColour) {
  EXPECT_EQ(SplitColourTags(GetParam().text, kBase), GetParam().runs);
}

// A close returns to the enclosing colour, not straight to the base: in "Nested", c is red again
// and only d is base. A tag that isn't understood stays in the run around it, so "a</color>b" is
// one run, not three. After the refused mauve tag no colour is open, which leaves its close as
// text too.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColourTags,
    ::testing::Values(
        TagCase{"Plain", "Banner", {{"Banner", kBase}}}, TagCase{"Empty", "", {}},
        TagCase{"Named",
                "Banner Type :  <color=green>SmartBanner </color>",
                {{"Banner Type :  ", kBase}, {"SmartBanner ", kGreen}}},
        TagCase{"Code",
                "- <color=#20FF00>AppName </color> = Mirotale",
                {{"- ", kBase}, {"AppName ", kBright}, {" = Mirotale", kBase}}},
        TagCase{"Quoted",
                "Native Ads Controller :<color=\"red\"> Disabled </color>",
                {{"Native Ads Controller :", kBase}, {" Disabled ", kRed}}},
        TagCase{"Nested",
                "<color=red>a<color=green>b</color>c</color>d",
                {{"a", kRed}, {"b", kGreen}, {"c", kRed}, {"d", kBase}}},
        TagCase{
            "UnknownColourIsText", "<color=mauve>x</color>", {{"<color=mauve>x</color>", kBase}}},
        TagCase{"MalformedCodeIsText", "<color=#12345>x", {{"<color=#12345>x", kBase}}},
        TagCase{"UnclosedTagIsText", "a <color=red", {{"a <color=red", kBase}}},
        TagCase{"StrayCloseIsText", "a</color>b", {{"a</color>b", kBase}}},
        TagCase{"OpenToTheEnd", "<color=red>all", {{"all", kRed}}}),
    [](const auto& param) { return std::string(param.param.name); });

// Eight digits end in the alpha, here 0x80 = 128 of 255. The refused codes include a lone quote
// mark, which opens a quoted value without closing it, and four digits, which fit neither the
// six-digit nor the eight-digit form.
TEST(TagColour, ReadsAnAlphaAndRefusesOtherCodes) {
  EXPECT_EQ(ParseTagColour("#FF000080"), (Color{1, 0, 0, 128 / 255.0f}));
  for (const char* bad : {"#GG0000", "#", "FF0000", "\"", "", "#FF00"})
    EXPECT_FALSE(ParseTagColour(bad).has_value()) << bad;
}

}  // namespace
}  // namespace mt
