// Weak handles to scene objects and components.
//
// The engine owns every object and component. A handle never keeps one alive: after the object
// is destroyed (at the end of the frame the destroy call was made in) the handle reads as
// absent and compares equal to nullptr. Tasks, tweens and callbacks keep handles, never raw
// pointers, so that a dead target is noticed instead of dereferenced.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace mt {

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  explicit Handle(std::weak_ptr<T> target) : target_(std::move(target)) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : target_(other.weak()) {}

  // The target, or nullptr once it is destroyed. The pointer stays valid for the rest of the
  // current step: the engine frees objects only at the end of a frame.
  T* get() const { return target_.lock().get(); }
  T* operator->() const {
    T* target = get();
    assert(target && "an absent handle was dereferenced");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return !target_.expired(); }

  friend bool operator==(const Handle& handle, std::nullptr_t) { return !handle; }
  template <class U>
  bool operator==(const Handle<U>& other) const {
    return get() == other.get();
  }

  const std::weak_ptr<T>& weak() const { return target_; }

 private:
  std::weak_ptr<T> target_;
};

// A handle of a derived type, or an absent one when the target is not a U.
template <class U, class T>
Handle<U> HandleCast(const Handle<T>& handle) {
  return Handle<U>(std::dynamic_pointer_cast<U>(handle.weak().lock()));
}

}  // namespace mt
