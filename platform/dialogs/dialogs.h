// Native dialogs: the rating prompt, a yes/no question and a message, each with a title, a text,
// its buttons and a completion told how the dialog closed. An engine backend
// (EngineSettings::backends, interface DialogBackend); an engine without one has no dialog
// package (not an Android device), and no dialog is shown.
//
//   if (auto* dialogs = engine.backends().Get<DialogBackend>())
//     dialogs->ShowMessage({.title = "No Internet!", .text = "Please connect...", .okButton =
//     "OK"},
//                          [](DialogResult) { Log::Info("Ok button Clicked"); });
//
// Completions reach the game through the engine's main-thread queue (Engine::Post), in its phase
// of the frame after the answer (of the same frame for an answer by the pointer), once per
// dialog, never inside the call that answers; a dialog still open, or answered and not yet
// completed, when the engine shuts down never completes. The caller holds handles, not raw
// pointers, in its completion. DialogSandbox (dialog_sandbox.h) stands in for the package.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/services.h"

namespace mt {

enum class DialogType { Rating, Question, Message };
enum class DialogResult { Rated, Remind, Declined, Yes, No, Ok };

const char* DialogTypeName(DialogType type);        // "rating", "question", "message"
const char* DialogResultName(DialogResult result);  // "rated", "remind", ..., "ok"
// Whether a dialog of this type can close with this result.
bool DialogTakes(DialogType type, DialogResult result);

struct RatingPrompt {
  std::string title{};
  std::string text{};
  std::string rateButton{};
  std::string remindButton{};
  std::string declineButton{};  // may be empty: the button is not shown
  std::string link{};           // the app's store page, handed to the store when rated
};

struct QuestionDialog {
  std::string title{};
  std::string text{};
  std::string yesButton{};
  std::string noButton{};
};

struct MessageDialog {
  std::string title{};
  std::string text{};
  std::string okButton{};
};

using DialogDone = std::function<void(DialogResult result)>;

class DialogBackend : public Backend {
 public:
  virtual void ShowRatingPrompt(const RatingPrompt& prompt, DialogDone done) = 0;
  virtual void ShowQuestion(const QuestionDialog& question, DialogDone done) = 0;
  virtual void ShowMessage(const MessageDialog& message, DialogDone done) = 0;
};

}  // namespace mt
