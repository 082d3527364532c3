#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(android->items()[1].Find("none")->AsText(), std::nullopt);
  EXPECT_EQ(root->Find("deep")->Find("x")->Find("y")->AsText(), "z");
  // Containers have no text; missing keys and keys of non-objects are absent.
  EXPECT_EQ(android->AsText(), std::nullopt);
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
  auto root = JsonValue::Parse(std::string("[") + GetParam().written + "]");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->items().size(), 1u);
  EXPECT_TRUE(root->items()[0].IsNumber());
  EXPECT_EQ(root->items()[0].AsText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Written, JsonNumbers,
    ::testing::Values(NumberCase{"1", "1"}, NumberCase{"-42", "-42"}, NumberCase{"1.50", "1.50"},
                      NumberCase{"1e3", "1e3"}, NumberCase{"2.0E-2", "2.0E-2"},
                      NumberCase{"18446744073709551615", "18446744073709551615"},
                      NumberCase{"123456789012345678901234567890",
                                 "123456789012345678901234567890"}));

TEST(JsonReader, TheLastOfDuplicateKeysCounts) {
  auto root = JsonValue::Parse(R"({"k":"first","k":"second"})");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Find("k")->AsText(), "second");
}

class JsonMalformed : public ::testing::TestWithParam<const char*> {};

TEST_P(JsonMalformed, IsRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(JsonValue::Parse(GetParam(), &error));
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonMalformed,
                         ::testing::Values("", "   ", "<html>502 Bad Gateway</html>", "{\"a\":1",
                                           "{\"a\":1} trailing", "{'a':1}", "[1,]", "nul",
                                           "{\"a\":\"\\ud800\"}", "\xff\xfe"));

TEST(JsonReader, NestingUpToTheLimitIsRead) {
  std::string text = std::string(8, '[') + std::string(8, ']');
  EXPECT_TRUE(JsonValue::Parse(text, nullptr, 8));
  std::string error;
  EXPECT_FALSE(JsonValue::Parse("[" + text + "]", &error, 8));
  EXPECT_NE(error.find("nested deeper than 8"), std::string::npos) << error;
}

TEST(JsonReader, AHugelyNestedDocumentIsRefusedWithoutExhaustingTheStack) {
  std::string text = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_FALSE(JsonValue::Parse(text));
  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(JsonValue::Parse(objects + "1" + std::string(200'000, '}')));
}

}  // namespace
}  // namespace mt
