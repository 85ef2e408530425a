// Failures are values: every step of the update channel answers either its result or the
// short sentence the user will read. Nothing here throws to the caller.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace nuvo::update {

struct Failure {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

struct Done {};
using Status = Result<Done>;
inline Status ok() { return Done{}; }
inline Failure fail(std::string message) { return Failure{std::move(message)}; }

}  // namespace nuvo::update
