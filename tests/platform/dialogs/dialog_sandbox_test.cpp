// The native-dialog stand-in: every answer of every dialog reaches its completion once, from the
// script or the pointer on the dialog's buttons; a shown dialog takes the pointer from the scene;
// answers given early wait for their dialog; nobody's answer, nothing closes.
#include <gtest/gtest.h>

#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "tests/support/capture.h"

namespace mt {
namespace {

using testing::LogCapture;
using testing::RunFrames;
using testing::TraceCapture;

// The decline label is empty, so the prompt lays out two buttons; Declined can still be given
// through Answer.
const RatingPrompt kRating{.title = "Like this game?",
                           .text = "Please take a moment to rate it. Thanks for your support!",
                           .rateButton = "Rate Now",
                           .remindButton = "Later",
                           .declineButton = "",
                           .link = "https://store.example/store/apps/details?id=com.maker.app"};
const QuestionDialog kQuestion{
    .title = "Quit?", .text = "Leave the game?", .yesButton = "Yes", .noButton = "No"};
const MessageDialog kMessage{
    .title = "No Internet!", .text = "Please connect to internet and try again.", .okButton = "OK"};

// Counts the presses the scene sees.
struct PressCounter : Component {
  // The pointer's flags hold for one frame, so adding them as 0 or 1 counts presses and releases.
  void OnFrame() override {
    presses += engine().pointer().pressedThisFrame();
    releases += engine().pointer().releasedThisFrame();
  }
  int presses = 0, releases = 0;
};

// Holds the sandbox twice over: the engine reaches it as its dialog backend, as the game would,
// while the tests keep a share to answer dialogs and look at their state. The results list
// collects what the completions deliver.
class Dialogs : public ::testing::Test {
 protected:
  TraceCapture trace;
  std::shared_ptr<DialogSandbox> sandbox = std::make_shared<DialogSandbox>();
  std::unique_ptr<Engine> engine;
  // Destroyed before engine, so completions still pending must not run while the engine shuts
  // down.
  std::vector<DialogResult> results;

  // The sandbox is registered under the interface type DialogBackend, and Package must ask for
  // that same type to find it. The engine is built here because its settings need the sandbox
  // first.
  void SetUp() override {
    EngineSettings settings;
    settings.backends.Set<DialogBackend>(sandbox);
    engine = std::make_unique<Engine>(std::move(settings));
  }
  DialogBackend& Package() { return *engine->backends().Get<DialogBackend>(); }
  // The completion captures the fixture, so it may only run while the fixture lives. It appends
  // instead of overwriting, so a second delivery would show.
  DialogDone Record() {
    return [this](DialogResult result) { results.push_back(result); };
  }
  // Goes through the backend interface, not the sandbox, and does not wait: if another dialog is
  // shown, this one queues behind it.
  void Show(DialogType type) {
    switch (type) {
      case DialogType::Rating:
        return Package().ShowRatingPrompt(kRating, Record());
      case DialogType::Question:
        return Package().ShowQuestion(kQuestion, Record());
      case DialogType::Message:
        return Package().ShowMessage(kMessage, Record());
    }
  }
  // Press and release are queued together at one point; two frames are enough to handle both and
  // to deliver the completion of a dialog they answer.
  void Tap(float x, float y) {
    engine->pointer().QueuePress({x, y});
    engine->pointer().QueueRelease({x, y});
    RunFrames(*engine, 2);
  }
  // Lays out the shown dialog at 1080x1920, the engine's default screen, so the box matches where
  // the pointer is tested. Without such a button the test is marked failed but goes on with an
  // empty box, as ADD_FAILURE does not return.
  DialogSandbox::Box ButtonBox(DialogResult result) {
    for (const auto& [box, button] : sandbox->LayOut(1080, 1920).buttons)
      if (button.result == result) return box;
    ADD_FAILURE() << "no button for " << DialogResultName(result);
    return {};
  }
};

struct AnswerCase {
  DialogType type;
  DialogResult result;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second Test base
// beside the one from Dialogs.
class EveryAnswer : public Dialogs, public ::testing::WithParamInterface<AnswerCase> {};

// Answer closes the dialog at once but only queues its completion, so results stays empty until a
// frame runs. Game code is thus not called from inside Answer.
TEST_P(EveryAnswer, ReachesTheCompletionOnceInTheNextFrame) {
  auto [type, result] = GetParam();
  Show(type);
  RunFrames(*engine, 120);
  ASSERT_NE(sandbox->shown(), nullptr) << "nobody answered: the dialog stays";
  std::string why;
  ASSERT_TRUE(sandbox->Answer(result, &why)) << why;
  EXPECT_EQ(sandbox->shown(), nullptr);
  EXPECT_TRUE(results.empty()) << "completions come in a frame";
  // More frames than delivery needs, so a completion repeated in a later frame would make the list
  // longer than one.
  RunFrames(*engine, 5);
  EXPECT_EQ(results, std::vector<DialogResult>{result});

  auto events = trace.OfKind("dialog");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["op"], "show");
  EXPECT_EQ(events[0]["type"], DialogTypeName(type));
  EXPECT_EQ(events[1]["op"], "answer");
  EXPECT_EQ(events[1]["result"], DialogResultName(result));
  EXPECT_EQ(events[1]["title"], events[0]["title"]);
}

// Each result belongs to one dialog type, which keeps the test names made from results unique, as
// googletest requires.
INSTANTIATE_TEST_SUITE_P(Dialogs, EveryAnswer,
                         ::testing::Values(AnswerCase{DialogType::Rating, DialogResult::Rated},
                                           AnswerCase{DialogType::Rating, DialogResult::Remind},
                                           AnswerCase{DialogType::Rating, DialogResult::Declined},
                                           AnswerCase{DialogType::Question, DialogResult::Yes},
                                           AnswerCase{DialogType::Question, DialogResult::No},
                                           AnswerCase{DialogType::Message, DialogResult::Ok}),
                         [](const auto& test) {
                           return std::string(DialogResultName(test.param.result));
                         });

// A refusal names the kind of dialog shown, leaves it open and queues no completion; the three
// frames at the end would bring one out.
TEST_F(Dialogs, AnAnswerTheShownDialogCannotTakeIsRefusedAndItStaysOpen) {
  Show(DialogType::Message);
  for (DialogResult wrong : {DialogResult::Rated, DialogResult::Yes, DialogResult::No}) {
    std::string why;
    EXPECT_FALSE(sandbox->Answer(wrong, &why));
    EXPECT_NE(why.find("message dialog"), std::string::npos) << why;
  }
  EXPECT_NE(sandbox->shown(), nullptr);
  RunFrames(*engine, 3);
  EXPECT_TRUE(results.empty());
}

// Unlike Answer, AnswerToGoOn holds nothing when no dialog is shown; it just returns false. Of the
// three dialogs one is shown and two wait, and each answer brings up the next, so the loop ends
// after three rounds.
TEST_F(Dialogs, APlayerWhoOnlyWantsToGoOnAnswersLaterNoOrOkAndHoldsNothingForLater) {
  EXPECT_FALSE(sandbox->AnswerToGoOn()) << "no dialog is shown";
  EXPECT_EQ(sandbox->heldAnswers(), 0u);
  for (DialogType type : {DialogType::Rating, DialogType::Question, DialogType::Message})
    Show(type);
  while (sandbox->shown()) ASSERT_TRUE(sandbox->AnswerToGoOn());
  RunFrames(*engine, 3);
  EXPECT_EQ(results,
            (std::vector<DialogResult>{DialogResult::Remind, DialogResult::No, DialogResult::Ok}));
}

// Held answers are used first in, first out: Remind goes to the rating prompt, Ok to the message.
// Both dialogs are already closed when Show returns, yet their completions wait for the next
// frame.
TEST_F(Dialogs, EarlyAnswersWaitForTheirDialogsInOrder) {
  ASSERT_TRUE(sandbox->Answer(DialogResult::Remind, nullptr));
  ASSERT_TRUE(sandbox->Answer(DialogResult::Ok, nullptr));
  RunFrames(*engine, 10);
  Show(DialogType::Rating);
  Show(DialogType::Message);
  EXPECT_EQ(sandbox->shown(), nullptr);
  RunFrames(*engine, 1);
  EXPECT_EQ(results, (std::vector<DialogResult>{DialogResult::Remind, DialogResult::Ok}));

  LogCapture log;
  // Held without complaint, as no dialog is there to judge it. The mismatch comes out when the
  // message is shown: the answer is dropped with one log line and the dialog stays open.
  ASSERT_TRUE(sandbox->Answer(DialogResult::Yes, nullptr));
  Show(DialogType::Message);
  ASSERT_NE(sandbox->shown(), nullptr) << "a held answer that does not fit is dropped";
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(sandbox->heldAnswers(), 0u);
}

// The waiting count leaves out the shown dialog. Its answer brings up the next within the same
// call, with no frame between, and only then is the second show event recorded.
TEST_F(Dialogs, OneAtATimeTheOthersWaitBehindIt) {
  Show(DialogType::Question);
  Show(DialogType::Message);
  EXPECT_EQ(sandbox->shown()->type, DialogType::Question);
  EXPECT_EQ(sandbox->waiting(), 1u);
  EXPECT_EQ(trace.OfKind("dialog").size(), 1u) << "the second is not shown yet";
  sandbox->Answer(DialogResult::No, nullptr);
  EXPECT_EQ(sandbox->shown()->type, DialogType::Message);
  EXPECT_EQ(trace.OfKind("dialog").back()["op"], "show");
}

TEST_F(Dialogs, ThePointerAnswersOnAButtonAndTheSceneBelowSeesNoPress) {
  auto& counter = engine->CreateObject("Scene").Add<PressCounter>();
  Show(DialogType::Question);
  Tap(5, 5);  // outside the box: taken, but nothing answers
  EXPECT_NE(sandbox->shown(), nullptr);
  // The box is read while the dialog is still shown, and its centre is tapped to stay clear of the
  // edges.
  DialogSandbox::Box no = ButtonBox(DialogResult::No);
  Tap(no.left + no.width / 2, no.top + no.height / 2);
  EXPECT_EQ(sandbox->shown(), nullptr);
  EXPECT_EQ(results, std::vector<DialogResult>{DialogResult::No});
  EXPECT_EQ(trace.OfKind("dialog").back()["by"], "pointer");
  // Both taps were kept from the scene, the one outside the box as well as the one that closed the
  // dialog, and so were their releases.
  EXPECT_EQ(counter.presses, 0);
  EXPECT_EQ(counter.releases, 0);

  Tap(5, 5);
  EXPECT_EQ(counter.presses, 1) << "with no dialog the scene has the pointer again";
}

// The first dialog only serves to learn where the OK button lies. It is answered before the press,
// so the press belongs to the scene; the second dialog then puts the same button under the held
// pointer. The release goes to whoever had the press, so the counter sees it and the dialog stays.
TEST_F(Dialogs, AGestureBegunBeforeTheDialogStaysTheScenes) {
  auto& counter = engine->CreateObject("Scene").Add<PressCounter>();
  Show(DialogType::Message);
  DialogSandbox::Box ok = ButtonBox(DialogResult::Ok);
  sandbox->Answer(DialogResult::Ok, nullptr);
  engine->pointer().QueuePress({ok.left + 1, ok.top + 1});
  RunFrames(*engine, 2);
  Show(DialogType::Message);  // appears while the scene's press is held
  engine->pointer().QueueRelease({ok.left + 1, ok.top + 1});
  RunFrames(*engine, 2);
  EXPECT_EQ(counter.releases, 1);
  EXPECT_NE(sandbox->shown(), nullptr) << "the scene's release answers no dialog";
}

// An answer needs press and release on the same button. The press is 1 pixel inside the corner,
// the release 10 pixels outside it.
TEST_F(Dialogs, APressThatLeavesTheButtonBeforeItsReleaseAnswersNothing) {
  Show(DialogType::Message);
  DialogSandbox::Box ok = ButtonBox(DialogResult::Ok);
  engine->pointer().QueuePress({ok.left + 1, ok.top + 1});
  RunFrames(*engine, 3);
  engine->pointer().QueueRelease({ok.left - 10, ok.top - 10});
  RunFrames(*engine, 3);
  EXPECT_NE(sandbox->shown(), nullptr);
}

TEST_F(Dialogs, ARatingPromptLaysOutOnlyItsLabelledButtonsInsideTheScreen) {
  Show(DialogType::Rating);
  // Upright, turned and small screens: the panel must fit each of them.
  for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{320, 480}}) {
    DialogSandbox::Layout layout = sandbox->LayOut(w, h);
    ASSERT_EQ(layout.buttons.size(), 2u) << "the decline choice has no label";
    EXPECT_EQ(layout.buttons[0].second.label, "Rate Now");
    EXPECT_GE(layout.panel.left, 0);
    EXPECT_LE(layout.panel.left + layout.panel.width, float(w));
    EXPECT_LE(layout.panel.top + layout.panel.height, float(h)) << w << "x" << h;
    EXPECT_GE(layout.lines.size(), 1u);
    std::string text;
    // Lines are joined with single spaces, so the result equals the text only if wrapping breaks
    // at spaces and loses or repeats no word.
    for (const auto& [box, line] : layout.lines) text += (text.empty() ? "" : " ") + line;
    EXPECT_EQ(text, kRating.text) << "wrapping keeps every word";
  }
  // The order of the overlay is the drawing order: the dimming comes first so that it lies beneath
  // the box, and the last button's label comes last. Once the dialog is answered, the overlay is
  // empty without a frame having run.
  FrameModel frame = GatherFrame(*engine);
  ASSERT_GT(frame.overlay.size(), 5u) << "the dialog is drawn over every scene";
  EXPECT_EQ(frame.overlay[0].width, 1080) << "the dimmed screen comes first";
  EXPECT_EQ(frame.overlay.back().text, "Later");
  sandbox->Answer(DialogResult::Remind, nullptr);
  EXPECT_TRUE(GatherFrame(*engine).overlay.empty());
}

// The link event appears during Answer itself, before the completion's frame. With the amzn scheme
// the count of link events stays at 1, and the link is found in the dialog's answer event instead.
TEST_F(Dialogs, RatingOpensAWebStoreLinkAndOnlyRecordsAnAppStoreScheme) {
  Show(DialogType::Rating);
  sandbox->Answer(DialogResult::Rated, nullptr);
  ASSERT_EQ(trace.OfKind("link").size(), 1u);
  EXPECT_EQ(trace.OfKind("link")[0]["url"], kRating.link);

  RatingPrompt amazon = kRating;
  amazon.link = "amzn://apps/android?p=com.maker.app";
  Package().ShowRatingPrompt(amazon, Record());
  sandbox->Answer(DialogResult::Rated, nullptr);
  EXPECT_EQ(trace.OfKind("link").size(), 1u);
  EXPECT_EQ(trace.OfKind("dialog").back()["link"], amazon.link);

  // Declining the prompt with the web link adds no link event, so the answer decides this and not
  // the link.
  Show(DialogType::Rating);
  sandbox->Answer(DialogResult::Declined, nullptr);
  EXPECT_EQ(trace.OfKind("link").size(), 1u) << "only rating hands the link on";
}

// Two states are open at once: a dialog answered but not yet delivered, and another still shown.
// Destroying the engine must drop both completions; the fixture outlives it, so results can still
// be read.
TEST_F(Dialogs, ADialogOpenAtShutdownNeverCompletes) {
  Show(DialogType::Message);
  sandbox->Answer(DialogResult::Ok, nullptr);  // answered, completion not yet delivered
  Show(DialogType::Message);
  engine.reset();
  EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace mt
