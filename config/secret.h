// A secret value (a password, an account key) that must never reach the log, the trace or a
// screen. It has no stream output and no implicit conversion: the one way to the text is the
// explicit Reveal(), for the single call that hands it on (the signing tool, an SDK).
#pragma once

#include <string>
#include <string_view>

namespace mt {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}

  bool empty() const { return value_.empty(); }
  const std::string& Reveal() const { return value_; }
  // What a diagnostic may show in its place: "(not set)" or a fixed mask, never its length.
  std::string_view Masked() const { return value_.empty() ? "(not set)" : "********"; }
  bool Matches(std::string_view text) const { return value_ == text; }

 private:
  std::string value_;
};

}  // namespace mt
