// Reading a value of one type out of a unit, with a policy for units of another kind.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/string.h"
#include "enterprise/common/mek/types_mismatch.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "enterprise/common/mek/value_type_index.h"

// There is no conversion between kinds: a getter for T accepts exactly the kind of T, and
// every other kind (nil, array and composite included) is handed to the mismatch handler.
// Scalars are read by value, complex values by address (no copy): such a pointer is valid
// while the unit lives and is not changed.
namespace Mek::Util {
namespace Detail {

struct ScalarValueTag {};
struct ComplexValueTag {};

template <typename T>
inline constexpr bool kIsComplexValue =
    std::is_same_v<T, Blob> || std::is_same_v<T, Common::Guid> ||
    std::is_same_v<T, Common::String> || std::is_same_v<T, Common::Error>;

template <typename T>
using ValueTagOf = std::conditional_t<kIsComplexValue<T>, ComplexValueTag, ScalarValueTag>;

// T for scalars, a pointer to the stored T for complex values.
template <typename T>
using GetterResult = std::conditional_t<kIsComplexValue<T>, const T*, T>;

template <typename T>
using ViewValueOf =
    std::conditional_t<kIsComplexValue<T>, View::ComplexValue<T>, View::ScalarValue<T>>;

}  // namespace Detail

namespace TypeMismatchHandlers {

// Raises Mek::ModuleError 0xFA000A naming both kinds; never reads the fail-safe value.
template <typename T>
class Throw {
 public:
  using Result = Detail::GetterResult<T>;
  explicit Throw(const Result& /*failSafe*/) noexcept {}
  [[noreturn]] Result operator()(std::uint32_t expected, std::uint32_t actual) const {
    Detail::ThrowTypeMismatchError(expected, actual);
  }
};

// Gives the caller's fail-safe value (for complex values a pointer, which may be null).
template <typename T>
class ReturnFailSafeValue {
 public:
  using Result = Detail::GetterResult<T>;
  explicit ReturnFailSafeValue(const Result& failSafe) noexcept : failSafe_(failSafe) {}
  Result operator()(std::uint32_t /*expected*/, std::uint32_t /*actual*/) const {
    return failSafe_;
  }

 private:
  const Result& failSafe_;
};

}  // namespace TypeMismatchHandlers

namespace Detail {

// The operation for View::Detail::UnitVisitorAdaptor. The result keeps the caller's
// initial value when no visit writes it (a unit that reports no value).
template <typename T, typename Tag = ValueTagOf<T>,
          typename Handler = TypeMismatchHandlers::Throw<T>>
class UnitValueGetter {
  static_assert(std::is_same_v<Tag, ValueTagOf<T>>, "the tag follows from the type");

 public:
  using Result = GetterResult<T>;

  // The fail-safe value is borrowed and must outlive the getter.
  UnitValueGetter(Result initial, const Result& failSafe) noexcept
      : result_(initial), handler_(failSafe) {}

  void operator()(const ViewValueOf<T>& value) {
    visited_ = true;
    if constexpr (std::is_same_v<Tag, ComplexValueTag>) {
      result_ = &value.Get();
    } else {
      result_ = value.Get();
    }
  }
  template <typename Other>
  void operator()(const Other&) {
    visited_ = true;
    result_ = handler_(kKindOfValue<ViewValueOf<T>>, kKindOfValue<Other>);
  }

  Result GetResult() const noexcept { return result_; }
  // False when the unit reported no value at all (kind 17).
  bool Visited() const noexcept { return visited_; }

 private:
  Result result_;
  Handler handler_;
  bool visited_ = false;
};

}  // namespace Detail

// The value of a unit of T's kind; another kind, or a unit that reports no value, raises
// 0xFA000A.
template <typename T>
Detail::GetterResult<T> GetUnitValue(const View::Unit& unit) {
  const Detail::GetterResult<T> none{};
  Detail::UnitValueGetter<T> getter(none, none);
  View::Detail::UnitVisitorAdaptor adaptor(getter);
  unit.Accept(adaptor);
  if (!getter.Visited()) {
    Mek::Util::Detail::ThrowTypeMismatchError(kKindOfValue<Detail::ViewValueOf<T>>,
                                              static_cast<std::uint32_t>(ValueKind::kNoValue));
  }
  return getter.GetResult();
}

// The value of a unit of T's kind, or `failSafe` for any other kind.
template <typename T>
Detail::GetterResult<T> GetUnitValueOr(const View::Unit& unit,
                                       const Detail::GetterResult<T>& failSafe) {
  Detail::UnitValueGetter<T, Detail::ValueTagOf<T>, TypeMismatchHandlers::ReturnFailSafeValue<T>>
      getter(failSafe, failSafe);
  View::Detail::UnitVisitorAdaptor adaptor(getter);
  unit.Accept(adaptor);
  return getter.GetResult();
}

}  // namespace Mek::Util
