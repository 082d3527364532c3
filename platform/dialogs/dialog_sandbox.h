// Stand-in for the native-dialog package (DialogBackend, dialogs.h).
//
// One dialog is shown at a time; dialogs asked for while one is shown wait in order behind it.
// A shown dialog waits for its answer: from the script (`dialog-answer`, Answer() here), which
// answers the dialog shown now or, when none is, the next one to show; or from the pointer on
// its buttons. Headless runs have no player, so a dialog nobody answers stays open.
//
// The shown dialog is modal: it is drawn over every scene (FrameOverlays: a dimmed screen, a box
// with the title, the text wrapped to the box and one button per labelled choice; a choice with an
// empty label has no button but can still be answered by the script), in the window and in
// screenshots alike, and while it is shown it takes every press of the pointer with its release
// (Pointer::AddTaker), wherever it lands, so the scene below sees none of them.
//
// Rating a prompt hands its link to the store: a web link is opened (Links::Open), any other
// (an app store's own scheme) is only recorded, as no store app is there to take it.
//
// Every dialog shown and every answer is recorded in the trace as kind "dialog"
// (docs/headless.md). Not done: the system's back button, dialogs cancelled by touching outside,
// themes or languages.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/render/frame_renderer.h"

namespace mt {

class DialogSandbox : public DialogBackend {
 public:
  struct Button {
    std::string label;
    DialogResult result;
  };
  struct Dialog {
    DialogType type = DialogType::Message;
    std::string title, text, link;
    std::vector<Button> buttons;  // every choice, labelled or not, in the order given
    DialogDone done;
  };
  // Where the shown dialog's parts go on a screen, in pixels from the top left.
  struct Box {
    float left = 0, top = 0, width = 0, height = 0;
    bool Contains(float x, float y) const {
      return x >= left && x < left + width && y >= top && y < top + height;
    }
  };
  struct Layout {
    Box panel, title;
    std::vector<std::pair<Box, std::string>> lines;
    std::vector<std::pair<Box, Button>> buttons;        // the labelled ones
    float titleSize = 0, textSize = 0, buttonSize = 0;  // font sizes in pixels
  };

  void Attach(Engine& engine) override;
  void Detach(Engine& engine) override;

  void ShowRatingPrompt(const RatingPrompt& prompt, DialogDone done) override;
  void ShowQuestion(const QuestionDialog& question, DialogDone done) override;
  void ShowMessage(const MessageDialog& message, DialogDone done) override;

  // Answers the shown dialog, or holds the answer for the next dialog when none is shown. False
  // with the reason when the shown dialog cannot close with this result.
  bool Answer(DialogResult result, std::string* why);
  // Answers the shown dialog as a player who only wants to go on: "later", "no" or "ok",
  // whichever it takes (by the script, in the trace). False when no dialog is shown.
  bool AnswerToGoOn();

  const Dialog* shown() const { return queue_.empty() ? nullptr : &queue_.front(); }
  size_t waiting() const { return queue_.empty() ? 0 : queue_.size() - 1; }
  size_t heldAnswers() const { return held_.size(); }

  // The shown dialog laid out on a screen of this size; an empty layout when none is shown.
  Layout LayOut(int screenWidth, int screenHeight) const;
  // Adds the shown dialog's items, laid out on a screen of this size (the overlay's source).
  void Paint(std::vector<FrameModel::UiItem>& items, int screenWidth, int screenHeight) const;

 private:
  void Enqueue(Dialog dialog);
  void ShowFront();
  void Close(DialogResult result, const char* by);
  void TakePointer();

  Engine* engine_ = nullptr;
  int inputHook_ = 0, overlay_ = 0, taker_ = 0;
  std::deque<Dialog> queue_;
  std::deque<DialogResult> held_;
  std::optional<DialogResult> pressed_;  // the button a press began on
};

}  // namespace mt
