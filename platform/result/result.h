// Result<T>: a value, or the reason there is none. The engine layer's one way to report a
// failure that the caller is expected to handle (a file that cannot be read, bytes that are not
// a picture, a document that is not JSON).
//
//   Result<JsonValue> parsed = JsonValue::Parse(text);
//   if (!parsed) return Failure("the descriptor is not JSON: " + parsed.error());
//   Use(*parsed);
//
//   Result<void> Save() {
//     if (!written) return Failure("cannot write '" + file.string() + "'");
//     return {};
//   }
//
// Its shape is std::expected<T, std::string>'s (C++23), which one of the compilers the project
// builds with does not have yet: has_value(), operator bool, *, ->, value(), value_or(), error(),
// and Unexpected for the failure. When every compiler has it, Result<T> becomes an alias of
// std::expected<T, std::string>, Unexpected of std::unexpected, and Failure stays as it is.
// value() on a failure, or error() on a value, is a programming error (it aborts; std::expected
// leaves it undefined).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace mt {

template <class E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E& error() & { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

// The failure with its reason, for a `return` from a function that gives a Result.
inline Unexpected<std::string> Failure(std::string why) {
  return Unexpected<std::string>(std::move(why));
}

namespace result_detail {
[[noreturn]] inline void Misuse(const char* what) {
  std::fprintf(stderr, "Result: %s\n", what);
  std::abort();
}
}  // namespace result_detail

template <class T, class E = std::string>
class Result {
 public:
  using value_type = T;
  using error_type = E;

  Result() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
  template <class U = T>
  requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::remove_cvref_t<U>, Result>)&&(
      !std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>)Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT
  template <class G>
  requires std::is_constructible_v<E, const G&> Result(const Unexpected<G>& failure)  // NOLINT
      : state_(std::in_place_index<1>, E(failure.error())) {}
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(Unexpected<G>&& failure)  // NOLINT
      : state_(std::in_place_index<1>, E(std::move(failure).error())) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return Checked(); }
  const T& value() const& { return const_cast<Result*>(this)->Checked(); }
  T&& value() && { return std::move(Checked()); }
  T& operator*() & { return Checked(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(Checked()); }
  T* operator->() { return &Checked(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  const E& error() const& {
    if (has_value()) result_detail::Misuse("error() of a result that holds a value");
    return std::get<1>(state_);
  }
  E&& error() && {
    if (has_value()) result_detail::Misuse("error() of a result that holds a value");
    return std::move(std::get<1>(state_));
  }

 private:
  T& Checked() {
    if (!has_value()) result_detail::Misuse("value() of a failed result");
    return std::get<0>(state_);
  }
  std::variant<T, E> state_;
};

// A step that gives nothing back but may fail.
template <class E>
class Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
  requires std::is_constructible_v<E, const G&> Result(const Unexpected<G>& failure)
      : failed_(true), error_(failure.error()) {}  // NOLINT
  template <class G>
  requires std::is_constructible_v<E, G&&> Result(Unexpected<G>&& failure)  // NOLINT
      : failed_(true), error_(std::move(failure).error()) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const {
    if (failed_) result_detail::Misuse("value() of a failed result");
  }
  const E& error() const& {
    if (!failed_) result_detail::Misuse("error() of a result that holds a value");
    return error_;
  }

 private:
  bool failed_ = false;
  E error_{};
};

}  // namespace mt
