/*
 * Keeps the dialogs asked for in a queue whose front is the one shown, and turns script answers
 * and pointer clicks into completions posted to the engine. The Show calls build a Dialog and pass
 * it to Enqueue; ShowFront records it in the trace and may answer it at once from the held
 * answers. Whichever way an answer comes, it ends in Close, which removes the front, records the
 * result, posts the completion and shows the next dialog. Drawing and hit testing both use LayOut,
 * so a click is tested against the boxes that are painted.
 */
#include "platform/dialogs/dialog_sandbox.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/links/links.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

namespace mt {
namespace {

// A word wrap by an average glyph width of about half the font size: the painter shrinks a line
// that still comes out too wide, so an estimate is enough.
std::vector<std::string> Wrap(const std::string& text, float width, float fontSize) {
  // LayOut passes a width of 0.74 and a font size of 0.038 of the same unit, so the unit cancels:
  // 0.74 / 0.019 is 38.9, cut to 38 bytes a line whatever the screen. The floor of 8 keeps a
  // narrow width from bringing the limit down to 0.
  size_t perLine = std::max<size_t>(8, size_t(width / (0.5f * fontSize)));
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // Two spaces in a row give an empty word; skipping it makes any run of spaces count as one.
    if (word.empty()) continue;
    // At 38 a line, a 33-byte line and a 5-byte word make 39 with the space, so the word starts a
    // new line; a 4-byte word still fits. A word over the limit is not cut and gets a line to
    // itself.
    if (!line.empty() && line.size() + 1 + word.size() > perLine) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

FrameModel::UiItem Item(const DialogSandbox::Box& box, Color color) {
  return FrameModel::UiItem::Box(box.left, box.top, box.width, box.height, color);
}

}  // namespace

void DialogSandbox::Attach(Engine& engine) {
  engine_ = &engine;
  overlay_ = FrameOverlays::Of(engine).Add([this](std::vector<FrameModel::UiItem>& items) {
    if (engine_) Paint(items, engine_->device().screenWidth, engine_->device().screenHeight);
  });
  // Modal: while a dialog is shown every press is the dialog's, wherever it lands.
  taker_ = engine.pointer().AddTaker([this](ScreenPoint) { return !queue_.empty(); });
  // Engine::Frame runs the Input hooks before it drains the posted queue, which is why a pointer
  // answer completes in the same frame.
  inputHook_ = engine.AddPhaseHook(FramePhase::Input, [this] { TakePointer(); });
}

void DialogSandbox::Detach(Engine& engine) {
  // The overlay service ends before the backends detach; it is gone with its sources by now.
  if (FrameOverlays* overlays = FrameOverlays::Find(engine)) overlays->Remove(overlay_);
  engine.pointer().RemoveTaker(taker_);
  engine.RemovePhaseHook(inputHook_);
  // Completions of dialogs still open are destroyed here without being called.
  queue_.clear();
  engine_ = nullptr;
}

void DialogSandbox::ShowRatingPrompt(const RatingPrompt& prompt, DialogDone done) {
  Enqueue({.type = DialogType::Rating,
           .title = prompt.title,
           .text = prompt.text,
           .link = prompt.link,
           .buttons = {{prompt.rateButton, DialogResult::Rated},
                       {prompt.remindButton, DialogResult::Remind},
                       {prompt.declineButton, DialogResult::Declined}},
           .done = std::move(done)});
}

void DialogSandbox::ShowQuestion(const QuestionDialog& question, DialogDone done) {
  Enqueue(
      {.type = DialogType::Question,
       .title = question.title,
       .text = question.text,
       .link = {},
       .buttons = {{question.yesButton, DialogResult::Yes}, {question.noButton, DialogResult::No}},
       .done = std::move(done)});
}

void DialogSandbox::ShowMessage(const MessageDialog& message, DialogDone done) {
  Enqueue({.type = DialogType::Message,
           .title = message.title,
           .text = message.text,
           .link = {},
           .buttons = {{message.okButton, DialogResult::Ok}},
           .done = std::move(done)});
}

void DialogSandbox::Enqueue(Dialog dialog) {
  queue_.push_back(std::move(dialog));
  // Only a dialog that finds the queue empty is shown here; the others are shown by Close as they
  // reach the front, so each gets one "show" record.
  if (queue_.size() == 1) ShowFront();
}

void DialogSandbox::ShowFront() {
  if (queue_.empty()) return;
  const Dialog& dialog = queue_.front();
  nlohmann::json buttons = nlohmann::json::array();
  for (const Button& button : dialog.buttons) buttons.push_back(button.label);
  nlohmann::json fields = {{"op", "show"},
                           {"type", DialogTypeName(dialog.type)},
                           {"title", dialog.title},
                           {"text", dialog.text},
                           {"buttons", buttons}};
  if (!dialog.link.empty()) fields["link"] = dialog.link;
  Trace::Emit("dialog", std::move(fields));
  // A press begun on the previous dialog must not count here, where a button with the same result
  // may lie under the release.
  pressed_.reset();
  if (held_.empty()) return;
  // One showing uses up at most one held answer, fitting or not: with Rated and Yes held, a
  // question drops Rated and stays open, and Yes is kept for the next dialog shown.
  DialogResult answer = held_.front();
  held_.pop_front();
  if (!DialogTakes(dialog.type, answer)) {
    Log::Warning(std::string("Dialogs: the answer '") + DialogResultName(answer) +
                 "' does not fit the " + DialogTypeName(dialog.type) + " dialog '" + dialog.title +
                 "'; it is dropped and the dialog waits");
    return;
  }
  Close(answer, "script");  // and shows the next one, if any
}

bool DialogSandbox::Answer(DialogResult result, std::string* why) {
  if (queue_.empty()) {
    // Whether a held answer fits is checked only when ShowFront uses it, so holding one succeeds
    // whatever it is.
    held_.push_back(result);
    return true;
  }
  const Dialog& dialog = queue_.front();
  if (!DialogTakes(dialog.type, result)) {
    if (why)
      *why = std::string("the dialog shown is a ") + DialogTypeName(dialog.type) +
             " dialog, which cannot be answered '" + DialogResultName(result) + "'";
    return false;
  }
  Close(result, "script");
  return true;
}

bool DialogSandbox::AnswerToGoOn() {
  if (queue_.empty()) return false;
  // Rated is not among these, so going on never opens a store link.
  for (DialogResult answer : {DialogResult::Remind, DialogResult::No, DialogResult::Ok})
    if (DialogTakes(queue_.front().type, answer)) {
      Close(answer, "script");
      return true;
    }
  return false;
}

// The queue must not be empty, which the callers check first. The front is moved out and popped,
// so a caller's reference to it is dead after this call.
void DialogSandbox::Close(DialogResult result, const char* by) {
  Dialog dialog = std::move(queue_.front());
  queue_.pop_front();
  nlohmann::json fields = {{"op", "answer"},
                           {"type", DialogTypeName(dialog.type)},
                           {"title", dialog.title},
                           {"result", DialogResultName(result)},
                           {"by", by}};
  if (result == DialogResult::Rated && !dialog.link.empty()) fields["link"] = dialog.link;
  Trace::Emit("dialog", std::move(fields));
  if (result == DialogResult::Rated && !dialog.link.empty()) {
    if (Links::IsWebLink(dialog.link))
      Links::Open(dialog.link);
    else
      Log::Info("Dialogs: the store link '" + dialog.link +
                "' is for a store app, which is not here; it is only recorded");
  }
  // Posted before the next dialog is shown: ShowFront may close that one at once with a held
  // answer, and its completion must queue behind this one.
  if (dialog.done && engine_)
    engine_->Post([done = std::move(dialog.done), result] { done(result); });
  ShowFront();
}

void DialogSandbox::TakePointer() {
  if (!engine_) return;
  const Pointer& pointer = engine_->pointer();
  // A gesture held by another taker is not the dialog's.
  if (pointer.taker() != taker_) return;
  Pointer::State state = pointer.raw();
  // A gesture that began on a dialog answered since (by the script) ends on nothing.
  if ((!state.pressed && !state.released) || queue_.empty()) return;
  const Device& device = engine_->device();
  std::optional<DialogResult> under;
  for (const auto& [box, button] : LayOut(device.screenWidth, device.screenHeight).buttons)
    if (box.Contains(state.position.x, state.position.y)) under = button.result;
  if (state.pressed) {
    pressed_ = under;
    return;
  }
  std::optional<DialogResult> pressed = pressed_;
  pressed_.reset();
  // A press beside the buttons leaves `pressed` empty, so releasing on a button then answers
  // nothing; nor does a press on Yes released on No.
  if (under && pressed == under) Close(*under, "pointer");
}

DialogSandbox::Layout DialogSandbox::LayOut(int screenWidth, int screenHeight) const {
  Layout layout;
  if (queue_.empty() || screenWidth <= 0 || screenHeight <= 0) return layout;
  const Dialog& dialog = queue_.front();
  float w = float(screenWidth), h = float(screenHeight);
  // 1080 by 1920 gives a unit of 1080 and a box 907 wide; 1920 by 1080 gives min(1920, 648) = 648
  // and a box 544 wide.
  float unit = std::min(w, h * 0.6f);  // a landscape screen gets a box of portrait proportions
  float width = unit * 0.84f, pad = unit * 0.05f;
  layout.titleSize = unit * 0.05f;
  layout.textSize = unit * 0.038f;
  layout.buttonSize = unit * 0.04f;
  float inner = width - 2 * pad;
  float lineHeight = layout.textSize * 1.4f;
  std::vector<std::string> lines = Wrap(dialog.text, inner, layout.textSize);
  float titleHeight = dialog.title.empty() ? 0 : layout.titleSize * 1.6f;
  float buttonHeight = unit * 0.11f;
  float height =
      pad + titleHeight + pad * 0.5f + float(lines.size()) * lineHeight + pad + buttonHeight + pad;
  // On 1080 by 1920, a title and three lines make a box about 567 high, so top is about 677. A box
  // taller than the screen starts at 0.
  float left = (w - width) / 2, top = std::max(0.0f, (h - height) / 2);
  layout.panel = {left, top, width, height};
  layout.title = {left + pad, top + pad, inner, titleHeight};
  float y = top + pad + titleHeight + pad * 0.5f;
  for (const std::string& line : lines) {
    layout.lines.push_back({{left + pad, y, inner, lineHeight}, line});
    y += lineHeight;
  }
  // Unlabelled choices are left out before the width is shared, so they leave no hole in the row.
  std::vector<Button> labelled;
  for (const Button& button : dialog.buttons)
    if (!button.label.empty()) labelled.push_back(button);
  if (!labelled.empty()) {
    float gap = pad * 0.5f;
    // With an inner width of 799.2 and a gap of 27, three buttons get (799.2 - 54) / 3 = 248.4
    // each, and a single one gets the full width.
    float each = (inner - gap * float(labelled.size() - 1)) / float(labelled.size());
    float by = top + height - pad - buttonHeight;
    for (size_t i = 0; i < labelled.size(); ++i)
      layout.buttons.push_back(
          {{left + pad + float(i) * (each + gap), by, each, buttonHeight}, labelled[i]});
  }
  return layout;
}

void DialogSandbox::Paint(std::vector<FrameModel::UiItem>& items, int screenWidth,
                          int screenHeight) const {
  Layout layout = LayOut(screenWidth, screenHeight);
  if (queue_.empty()) return;
  const Dialog& dialog = queue_.front();
  // Items are added back to front: the dimming, the panel, then the texts and buttons on it.
  items.push_back(Item({0, 0, float(screenWidth), float(screenHeight)}, {0, 0, 0, 0.55f}));
  FrameModel::UiItem panel = Item(layout.panel, {1, 1, 1, 1});
  panel.cornerRadius = layout.panel.width * 0.04f;
  items.push_back(panel);
  if (!dialog.title.empty()) {
    FrameModel::UiItem title = Item(layout.title, {0.13f, 0.13f, 0.16f, 1});
    title.text = dialog.title;
    title.fontSize = layout.titleSize;
    title.bold = true;
    items.push_back(title);
  }
  for (const auto& [box, line] : layout.lines) {
    FrameModel::UiItem text = Item(box, {0.3f, 0.3f, 0.34f, 1});
    text.text = line;
    text.fontSize = layout.textSize;
    items.push_back(text);
  }
  for (const auto& [box, button] : layout.buttons) {
    // Stays true until the release even if the pointer slides off the button, as pressed_ is not
    // updated by movement.
    bool held = pressed_ == button.result;
    FrameModel::UiItem face =
        Item(box, held ? Color{0.1f, 0.36f, 0.7f, 1} : Color{0.16f, 0.47f, 0.86f, 1});
    face.cornerRadius = box.height * 0.3f;
    items.push_back(face);
    FrameModel::UiItem label = Item(box, {1, 1, 1, 1});
    label.text = button.label;
    label.fontSize = layout.buttonSize;
    label.bold = true;
    items.push_back(label);
  }
}

}  // namespace mt
