// The in-memory values of the nil, scalar and complex kinds.
#pragma once

#include <utility>

#include "enterprise/common/mek/construction.h"

namespace Mek {

class NilValueHolder final : public Construction::NilValue {};

// T is bool, an 8- to 64-bit integer or double.
template <typename T>
class ScalarValueHolder final : public Construction::ScalarValue<T> {
 public:
  explicit ScalarValueHolder(T value) noexcept : value_(value) {}
  T Get() const override { return value_; }
  void Set(T value) override { value_ = value; }

 private:
  T value_;
};

// T is Mek::Blob, Common::Guid, Common::String or Common::Error. An error is held like any
// copy of it: sharing the caller's node chain (the factory makes the independent copy).
template <typename T>
class ComplexValueHolder final : public Construction::ComplexValue<T> {
 public:
  explicit ComplexValueHolder(const T& value) : value_(value) {}
  explicit ComplexValueHolder(T&& value) noexcept : value_(std::move(value)) {}
  const T& Get() const override { return value_; }
  void Set(const T& value) override { value_ = value; }

 private:
  T value_;
};

}  // namespace Mek
