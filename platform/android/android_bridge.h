// Stand-in for the bridge through which the game calls static operations of Android-side
// classes by name. Stand-ins register their classes here; a call to a class or operation that
// nobody registered is a warning in the log and does nothing, as a failed bridge call would be.
#pragma once

#include <functional>
#include <string>

namespace mt {

class AndroidClass {
 public:
  explicit AndroidClass(std::string className) : className_(std::move(className)) {}
  // Calls a static operation without arguments; false when the class or operation is unknown.
  bool CallStatic(const std::string& operation) const;

  static void RegisterStatic(const std::string& className, const std::string& operation,
                             std::function<void()> call);

 private:
  std::string className_;
};

}  // namespace mt
