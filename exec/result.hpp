// Errors are values: every operation that can fail gives a Result (a value or
// an Error) or a Status (nothing or an Error), and the caller tests it first.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace launcher {

// One line of failure text, plus where it arose (for the diagnostic trace,
// which never carries a key field).
struct Error {
  std::string text;
  std::string where;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace launcher
