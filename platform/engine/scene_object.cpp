/*
 * Maintains the scene tree: parent and child links, sibling order, activity derived from the
 * ancestors, lookup by path and the attaching of components. Changing the active flag or the
 * parent compares activity in the hierarchy before and after, and tells the engine only when it
 * differs. The parent's child list and the child's parent pointer are updated together.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace mt {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)) {}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* object = this; object; object = object->parent_)
    if (!object->activeSelf_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under an inactive parent both readings are false, so only the flag changes.
  bool before = ActiveInHierarchy();
  activeSelf_ = active;
  bool after = ActiveInHierarchy();
  if (before != after) engine_.ActivationChanged(*this, after);
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_) return;
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under its own descendant
  bool before = ActiveInHierarchy();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  ++engine_.objectsVersion_;
  if (parent_) {
    parent_->children_.push_back(this);
    persistent_ = false;  // persistence belongs to roots; a child goes with its root
  }
  bool after = ActiveInHierarchy();
  if (before != after) engine_.ActivationChanged(*this, after);
}

int SceneObject::SiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void SceneObject::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  std::erase(siblings, this);
  // Clamped after the object is taken out: moving A to 2 in A, B, C leaves two siblings and gives
  // B, C, A.
  index = std::clamp(index, 0, int(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const SceneObject* next = nullptr;
    for (const SceneObject* child : current->children_) {
      if (child->name_ != name) continue;
      // Among children of the same name the first active one wins, else the first; an earlier
      // choice is not revisited when a later name fails.
      if (!next || (!next->ActiveInHierarchy() && child->ActiveInHierarchy())) next = child;
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

void SceneObject::Attach(std::shared_ptr<Component> component, CopyFn copy,
                         void (*registerOperations)()) {
  if (registerOperations) registerOperations();
  component->object_ = this;
  component->self_ = component;
  component->copy_ = copy;
  components_.push_back(component);
  // The remembered look-ups go before the engine is told, so creation code run from there can find
  // the new component.
  ComponentsChanged();
  engine_.Attached(*component);
}

}  // namespace mt
