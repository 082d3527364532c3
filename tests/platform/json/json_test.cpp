/*
 * Feeds JSON text to JsonValue::Parse and checks the tree or the error that comes back. Parse
 * gives either a root value or a reason, so a test asserts success before it reaches into the tree
 * with Find, items and AsText. Plain tests cover reading, duplicate keys, nesting and limits;
 * parameterised suites run tables of numbers, malformed texts, value budgets and the conformance
 * files. Limits travel with each call, and a call without them gets the defaults. The conformance
 * folder is listed before the tests run and each case then opens its own file, so the source tree
 * must be present at run time.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mt {
namespace {

TEST(JsonReader, ReadsObjectsArraysAndScalarsAsText) {
  auto root = JsonValue::Parse(R"({"Android":[{"id":"a\"b","n":7},{"flag":true,"none":null}],
                                   "deep":{"x":{"y":"z"}}})");
  ASSERT_TRUE(root);
  ASSERT_TRUE(root->IsObject());
  const JsonValue* android = root->Find("Android");
  ASSERT_TRUE(android && android->IsArray());
  ASSERT_EQ(android->items().size(), 2u);
  EXPECT_EQ(android->items()[0].Find("id")->AsText(), "a\"b");
  EXPECT_EQ(android->items()[0].Find("n")->AsText(), "7");
  EXPECT_EQ(android->items()[1].Find("flag")->AsText(), "true");
  // A null is present but has no text: Find gives a value here, and only AsText is empty.
  EXPECT_EQ(android->items()[1].Find("none")->AsText(), std::nullopt);
  EXPECT_EQ(root->Find("deep")->Find("x")->Find("y")->AsText(), "z");
  // Containers have no text; missing keys and keys of non-objects are absent.
  EXPECT_EQ(android->AsText(), std::nullopt);
  // Keys are matched with their case: "Android" is there, "android" is not.
  EXPECT_EQ(root->Find("android"), nullptr);
  EXPECT_EQ(android->Find("Android"), nullptr);
  EXPECT_TRUE(root->Find("deep")->items().empty());
}

struct NumberCase {
  const char* written;
  const char* text;
};
class JsonNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumbers, KeepTheirWrittenForm) {
  // The brackets make each number an element with a delimiter after it, so 1.50 is parsed as
  // [1.50] and read back from items()[0].
  auto root = JsonValue::Parse(std::string("[") + GetParam().written + "]");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->items().size(), 1u);
  EXPECT_TRUE(root->items()[0].IsNumber());
  EXPECT_EQ(root->items()[0].AsText(), GetParam().text);
}

// Converting to a number and printing it again would fail these rows: 1.50 would lose its zero,
// and the 30-digit integer is beyond 64 bits, where 18446744073709551615 is the last unsigned
// value.
INSTANTIATE_TEST_SUITE_P(
    Written, JsonNumbers,
    ::testing::Values(NumberCase{"1", "1"}, NumberCase{"-42", "-42"}, NumberCase{"1.50", "1.50"},
                      NumberCase{"1e3", "1e3"}, NumberCase{"2.0E-2", "2.0E-2"},
                      NumberCase{"18446744073709551615", "18446744073709551615"},
                      NumberCase{"123456789012345678901234567890",
                                 "123456789012345678901234567890"},
                      // Outside the range of a double: kept as written all the same.
                      NumberCase{"1e400", "1e400"}, NumberCase{"-1e400", "-1e400"},
                      NumberCase{"1.5E+9999", "1.5E+9999"}, NumberCase{"1e-400", "1e-400"},
                      NumberCase{"-0.0e-99999", "-0.0e-99999"}));

// Mixes out-of-range numbers with ordinary ones and with strings that look like them, so a written
// form attached to the wrong value shows up, such as "small" reading as anything but 7.
TEST(JsonReader, AnOutOfRangeNumberLeavesTheRestOfTheDocumentRead) {
  // Number-like text in strings, after an escaped quote or an escaped backslash, is left alone.
  auto root = JsonValue::Parse(R"({"big":1e400,"id":"a 1e400 \" 2e999","dir":"c:\\","n":-1e999,)"
                               R"("list":[3,-2E+500,{"n":0}],"small":7})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Find("big")->AsText(), "1e400");
  EXPECT_TRUE(root->Find("big")->IsNumber());
  EXPECT_EQ(root->Find("id")->AsText(), "a 1e400 \" 2e999");
  EXPECT_EQ(root->Find("dir")->AsText(), "c:\\");
  EXPECT_EQ(root->Find("n")->AsText(), "-1e999");
  // A reference into the tree that root owns, so root must stay alive and unassigned while list is
  // used.
  const auto& list = root->Find("list")->items();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].AsText(), "3");
  EXPECT_EQ(list[1].AsText(), "-2E+500");
  EXPECT_EQ(list[2].Find("n")->AsText(), "0");
  EXPECT_EQ(root->Find("small")->AsText(), "7");
}

TEST(JsonReader, TheLastOfDuplicateKeysCounts) {
  auto root = JsonValue::Parse(R"({"k":"first","k":"second"})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Find("k")->AsText(), "second");
}

// The parameter is a std::string rather than a C string because some texts contain NUL bytes, and
// their length has to survive.
class JsonMalformed : public ::testing::TestWithParam<std::string> {};

TEST_P(JsonMalformed, IsRefusedWithAReason) {
  auto root = JsonValue::Parse(GetParam());
  ASSERT_FALSE(root);
  EXPECT_FALSE(root.error().empty());
}

// Texts with a NUL give their length explicitly: {"Android":[]} is 14 bytes, the NUL is one and
// "garbage" seven, hence 22. Without the length the string would end at the NUL and leave a valid
// document, which Parse would rightly read.
INSTANTIATE_TEST_SUITE_P(Texts, JsonMalformed,
                         ::testing::Values("", "   ", "<html>502 Bad Gateway</html>", "{\"a\":1",
                                           "{\"a\":1} trailing", "{'a':1}", "[1,]", "nul",
                                           "{\"a\":\"\\ud800\"}", "\xff\xfe",
                                           // Bytes after a complete document, a NUL first.
                                           std::string("{\"Android\":[]}\0garbage", 22),
                                           std::string("[1]\0", 4), std::string("{}\n\0", 4),
                                           // Out of range and malformed: still refused.
                                           "[01e400]", "[1e400x]", "[-1e400.5]", "[1e400 1]",
                                           "[1e400,]", "{\"a\":1e400"));

TEST(JsonReader, NestingUpToTheLimitIsRead) {
  // Eight open arrays are depth 8 and just fit; the extra pair around them below makes 9.
  std::string text = std::string(8, '[') + std::string(8, ']');
  EXPECT_TRUE(JsonValue::Parse(text, {.maxDepth = 8}));
  auto deeper = JsonValue::Parse("[" + text + "]", {.maxDepth = 8});
  ASSERT_FALSE(deeper);
  EXPECT_NE(deeper.error().find("nested deeper than 8"), std::string::npos) << deeper.error();
}

// Both texts are balanced and well formed, so it is a default limit that refuses them, not their
// syntax.
TEST(JsonReader, AHugelyNestedDocumentIsRefusedWithoutExhaustingTheStack) {
  std::string text = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_FALSE(JsonValue::Parse(text));
  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(JsonValue::Parse(objects + "1" + std::string(200'000, '}')));
}

// --- Limits -----------------------------------------------------------------------------------

TEST(JsonLimits, ArraysKeepTheirFirstElementsAndCountTheOthers) {
  // The limit of 3 applies to each array on its own: "a" keeps 1, 2, 3 and omits two, while inside
  // "b" the first array and "x" each omit one of their four.
  auto root = JsonValue::Parse(R"({"a":[1,2,3,4,5],"b":[[1,2,3,4],{"x":[9,8,7,6]},"c",[0]]})",
                               {.maxArrayItems = 3});
  ASSERT_TRUE(root);
  const JsonValue& a = *root->Find("a");
  ASSERT_EQ(a.items().size(), 3u);
  EXPECT_EQ(a.items()[2].AsText(), "3");
  EXPECT_EQ(a.omittedItems(), 2u);
  const JsonValue& b = *root->Find("b");
  ASSERT_EQ(b.items().size(), 3u);
  EXPECT_EQ(b.omittedItems(), 1u);  // [0]; what an omitted element holds is not counted
  EXPECT_EQ(b.items()[0].omittedItems(), 1u);
  EXPECT_EQ(b.items()[1].Find("x")->items().size(), 3u);
  EXPECT_EQ(b.items()[2].AsText(), "c");
  EXPECT_EQ(root->omittedItems(), 0u);  // members of objects are never dropped

  // Out-of-range numbers among omitted elements leave the kept ones as written.
  root = JsonValue::Parse("[[7e999,8],[-1e999],5e999]", {.maxArrayItems = 1});
  ASSERT_TRUE(root);
  ASSERT_EQ(root->items().size(), 1u);
  // The inner array drops its 8 as well; the kept number must still read 7e999, not the text of
  // one of the omitted numbers.
  EXPECT_EQ(root->items()[0].items()[0].AsText(), "7e999");
  EXPECT_EQ(root->omittedItems(), 2u);
}

TEST(JsonLimits, OmittedElementsAreCheckedAndCountNoValues) {
  // Being omitted does not excuse an element from the grammar or the depth limit: here the text
  // ends inside one, the next lacks a colon, and the last reaches depth 5 with a limit of 4.
  EXPECT_FALSE(JsonValue::Parse("[1,2,[3,", {.maxArrayItems = 1}));
  EXPECT_FALSE(JsonValue::Parse("[1,{\"a\" 2}]", {.maxArrayItems = 1}));
  auto deep = JsonValue::Parse("[1,[[[[1]]]]]", {.maxDepth = 4, .maxArrayItems = 1});
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().find("nested deeper than 4"), std::string::npos) << deep.error();
  // A million omitted elements and their contents do not use the budget of four values.
  std::string many = "[[0,0]";
  for (int i = 0; i < 1'000'000; ++i) many += ",{\"a\":[1,2]}";
  // The outer array, its first element and the one 0 kept in that element make three values,
  // within the budget of four.
  auto root = JsonValue::Parse(many + "]", {.maxArrayItems = 1, .maxValues = 4});
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(root->omittedItems(), 1'000'000u);
}

struct BudgetCase {
  const char* text;
  size_t maxValues;
  bool read;
};
class JsonBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(JsonBudget, MoreKeptValuesThanTheBudgetRefuseTheDocument) {
  auto parsed = JsonValue::Parse(GetParam().text, {.maxValues = GetParam().maxValues});
  bool read = parsed.has_value();
  EXPECT_EQ(read, GetParam().read) << GetParam().text << " within " << GetParam().maxValues;
  // The message must name the budget, so a text refused for some other reason does not pass as a
  // budget case.
  if (!read) {
    const std::string& error = parsed.error();
    EXPECT_NE(error.find("more than " + std::to_string(GetParam().maxValues) + " values"),
              std::string::npos)
        << error;
  }
}

// Containers count as values and keys do not: [1,2,3] is the array plus three elements, so 4 fits
// and 3 does not. The nested object is also 4: two objects, the 1 and the null.
INSTANTIATE_TEST_SUITE_P(Texts, JsonBudget,
                         ::testing::Values(BudgetCase{"[1,2,3]", 4, true},
                                           BudgetCase{"[1,2,3]", 3, false},
                                           BudgetCase{R"({"a":1,"b":{"c":null}})", 4, true},
                                           BudgetCase{R"({"a":1,"b":{"c":null}})", 3, false},
                                           BudgetCase{"\"text\"", 1, true},
                                           BudgetCase{"[[[]]]", 2, false}));

TEST(JsonLimits, TheDefaultBudgetBoundsTheTree) {
  std::string values = "[1";
  // Starts at 2 because the array and the first 1 are already counted. With a budget of 4 the loop
  // would add two elements, giving [1,1,1], which is exactly 4 values.
  for (size_t i = 2; i < JsonLimits{}.maxValues; ++i) values += ",1";
  EXPECT_TRUE(JsonValue::Parse(values + "]"));  // the array and its elements fill the budget
  EXPECT_FALSE(JsonValue::Parse(values + ",1]"));
}

// --- The conformance cases --------------------------------------------------------------------

// One parsing case of tests/platform/json/conformance: y_ must be read, n_ refused, i_ either.
struct ConformanceCase {
  std::string file;
  char verdict;  // 'y', 'n' or 'i'
  // GoogleTest finds this by argument lookup and prints the file name for a failing case instead
  // of the raw bytes of the struct.
  friend void PrintTo(const ConformanceCase& c, std::ostream* out) { *out << c.file; }
};

std::vector<ConformanceCase> ConformanceCases() {
  std::vector<ConformanceCase> cases;
  std::filesystem::path folder =
      std::filesystem::path(MIROTALE_SOURCE_DIR) / "tests/platform/json/conformance";
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".json")
      cases.push_back({entry.path().filename().string(), entry.path().filename().string()[0]});
  // Directory order is unspecified; sorting keeps the order of the cases the same on every
  // machine.
  std::sort(cases.begin(), cases.end(),
            [](const auto& a, const auto& b) { return a.file < b.file; });
  return cases;
}

// A test name from a file name: letters and digits kept, signs spelt out, the rest '_'.
std::string CaseName(const std::string& file) {
  std::string name;
  // Drops the five characters of ".json", which ConformanceCases guarantees, so "n_-1.json"
  // becomes "n_Minus1". GoogleTest needs unique names made of letters, digits and underscores;
  // spelling out the signs keeps files that differ only in a sign apart.
  for (char c : file.substr(0, file.size() - 5)) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += c;
    else if (c == '+')
      name += "Plus";
    else if (c == '-')
      name += "Minus";
    else
      name += '_';
  }
  return name;
}

class JsonConformance : public ::testing::TestWithParam<ConformanceCase> {};

// For an "i" file outside i_number_, either verdict passes; the case only shows that Parse
// returns.
TEST_P(JsonConformance, AcceptsWhatMustBeReadAndRefusesWhatMustNot) {
  // Binary mode hands Parse the exact bytes, with no line-end translation.
  std::ifstream in(std::filesystem::path(MIROTALE_SOURCE_DIR) / "tests/platform/json/conformance" /
                       GetParam().file,
                   std::ios::binary);
  ASSERT_TRUE(in) << GetParam().file;
  std::stringstream text;
  text << in.rdbuf();
  Result<JsonValue> root = JsonValue::Parse(text.str());
  std::string error = root ? std::string() : root.error();
  if (GetParam().verdict == 'y') {
    EXPECT_TRUE(root) << error;
  } else if (GetParam().verdict == 'n') {
    EXPECT_FALSE(root);
  } else if (GetParam().file.starts_with("i_number_")) {
    // Numbers too large or too small for a double: read, in their written form.
    ASSERT_TRUE(root) << error;
    ASSERT_EQ(root->items().size(), 1u);
    // Takes what lies between the brackets: in [1e400] the "]" is at index 6, so five characters
    // from index 1 give 1e400.
    std::string written = text.str().substr(1, text.str().find(']') - 1);
    EXPECT_EQ(root->items()[0].AsText(), written);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonConformance, ::testing::ValuesIn(ConformanceCases()),
                         [](const auto& testCase) { return CaseName(testCase.param.file); });

}  // namespace
}  // namespace mt
