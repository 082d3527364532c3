// The accuracy arithmetic of a picture and its all-filled and all-matched questions.
#include <gtest/gtest.h>

#include <limits>

#include "game/shape_holder.h"
#include "platform/engine/engine.h"

namespace mt {
namespace {

struct PercentageCase {
  float current;
  float max;
  int32_t expected;
};

class PercentageFilledTest : public ::testing::TestWithParam<PercentageCase> {};

TEST_P(PercentageFilledTest, TruncatesTowardZero) {
  Engine engine;
  ShapeHolder& shape = engine.CreateObject("Picture").Add<ShapeHolder>();
  const PercentageCase& c = GetParam();
  EXPECT_EQ(shape.PercentageFilled(c.current, c.max), c.expected) << c.current << " of " << c.max;
}

INSTANTIATE_TEST_SUITE_P(
    Shares, PercentageFilledTest,
    ::testing::Values(PercentageCase{1, 3, 33}, PercentageCase{2, 3, 66}, PercentageCase{3, 3, 100},
                      PercentageCase{3, 4, 75}, PercentageCase{7, 9, 77}, PercentageCase{0, 5, 0},
                      PercentageCase{0.999f, 1, 99},  // a slider value between whole numbers
                      PercentageCase{-1, 3, -33},     // toward zero, not down
                      // Nothing to share: 0 rather than an undefined conversion of NaN or inf.
                      PercentageCase{0, 0, 0}, PercentageCase{1, 0, 0},
                      PercentageCase{1e30f, 1, std::numeric_limits<int32_t>::max()}));

TEST(ShapeHolderTest, AllFilledAndAllMatchedAreSeparateQuestions) {
  Engine engine;
  SceneObject& root = engine.CreateObject("Picture");
  ShapeHolder& shape = root.Add<ShapeHolder>();
  EXPECT_TRUE(shape.AllPartsFilled());  // an empty picture
  EXPECT_TRUE(shape.AllColorsMatched());
  for (int i = 0; i < 4; ++i) {
    ImagePart& part = engine.CreateObject("Part", &root).Add<ImagePart>();
    part.index = i;
    part.isFilled = true;
    part.CheckIfColorMatched(i == 3 ? 0 : i);
    shape.imageParts.push_back(part.handle<ImagePart>());
  }
  EXPECT_TRUE(shape.AllPartsFilled());
  EXPECT_FALSE(shape.AllColorsMatched());
  shape.SetAccuracy();
  EXPECT_EQ(shape.currentPercentage, 75);
}

}  // namespace
}  // namespace mt
