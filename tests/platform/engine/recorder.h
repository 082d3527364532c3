// A component that writes every lifecycle step it receives into a shared journal, so that a test
// can compare the order of steps across many components.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace mt::testing {

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(Journal* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  std::string label() const { return label_; }

 protected:
  void OnCreated() override { Note("created"); }
  void OnEnabled() override { Note("enabled"); }
  void OnSceneStart() override { Note("start"); }
  void OnFrame() override { Note("frame"); }
  void OnDisabled() override { Note("disabled"); }
  void OnDestroying() override { Note("destroyed"); }
  void OnAppPause(bool paused) override { Note(paused ? "paused" : "resumed"); }
  void OnAppFocus(bool focused) override { Note(focused ? "focus" : "unfocus"); }
  void OnAppQuit() override { Note("quit"); }

 private:
  void Note(const std::string& step) { journal_->push_back(label_ + ":" + step); }
  Journal* journal_;
  std::string label_;
};

// The journal entries of one label, in order.
inline std::vector<std::string> StepsOf(const Journal& journal, const std::string& label) {
  std::vector<std::string> steps;
  for (const auto& entry : journal)
    if (entry.rfind(label + ":", 0) == 0) steps.push_back(entry.substr(label.size() + 1));
  return steps;
}

}  // namespace mt::testing
