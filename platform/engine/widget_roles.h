// Roles a component may play for code that drives the game from outside it (the script
// language's `click` step and `text` condition, platform/script), so that such code reaches the
// widgets without their headers: a button (platform/ui/button.h) is Clickable, a text
// (platform/ui/text.h) is a ShownText. Find one on an object with SceneObject::Get<Role>().
#pragma once

#include <string>

namespace mt {

class Clickable {
 public:
  virtual ~Clickable() = default;
  // Delivers a click as the player's would; false when the component could not take it now.
  virtual bool Click() = 0;
};

class ShownText {
 public:
  virtual ~ShownText() = default;
  // The text the component shows now.
  virtual const std::string& shownText() const = 0;
};

}  // namespace mt
