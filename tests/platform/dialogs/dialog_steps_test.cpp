// The dialog-answer step: every answer parses, anything else is refused, and running it answers
// the shown dialog or fails when that dialog cannot take it.
#include <gtest/gtest.h>

#include "platform/dialogs/dialog_sandbox.h"
#include "platform/dialogs/dialog_steps.h"
#include "platform/engine/engine.h"

namespace mt {
namespace {

using Words = std::vector<std::string>;

TEST(DialogSteps, EveryAnswerParsesAndNothingElse) {
  // The list is written out by hand, so a new answer is covered only once it is added here.
  for (DialogResult result : {DialogResult::Rated, DialogResult::Remind, DialogResult::Declined,
                              DialogResult::Yes, DialogResult::No, DialogResult::Ok}) {
    // The word comes from DialogResultName, so parsing must invert that naming exactly.
    auto parsed = ParseDialogStep(Words{"dialog-answer", DialogResultName(result)});
    ASSERT_TRUE(std::holds_alternative<DialogAnswerStep>(parsed));
    EXPECT_EQ(std::get<DialogAnswerStep>(parsed).result, result);
  }
  // In turn: no answer, wrong case, a surplus word and an unknown word; each must yield the
  // variant's string alternative instead of a step.
  for (const Words& bad : {Words{"dialog-answer"}, Words{"dialog-answer", "OK"},
                           Words{"dialog-answer", "ok", "ok"}, Words{"dialog-answer", "cancel"}})
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseDialogStep(bad)));
}

TEST(DialogSteps, RunningAnswersTheShownDialogOrSaysWhyNot) {
  Engine bare;
  EXPECT_EQ(RunDialogStep({}, bare), "this run has no dialog sandbox");

  auto sandbox = std::make_shared<DialogSandbox>();
  EngineSettings settings;
  // Set before the settings move into the engine; the test keeps its own pointer to show and
  // inspect dialogs.
  settings.backends.Set<DialogBackend>(sandbox);
  Engine engine(std::move(settings));
  sandbox->ShowQuestion({.title = "Quit?", .text = "", .yesButton = "Yes", .noButton = "No"},
                        [](DialogResult) {});
  // A question does not take Rated, and the refusal must leave it open, since the Yes below
  // answers the same dialog.
  std::optional<std::string> refused = RunDialogStep({DialogResult::Rated}, engine);
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("question"), std::string::npos) << *refused;
  EXPECT_EQ(RunDialogStep({DialogResult::Yes}, engine), std::nullopt);
  EXPECT_EQ(sandbox->shown(), nullptr);
}

}  // namespace
}  // namespace mt
