// Small operations on array units, and the check of unit factories.
#define COMMON_SOURCE_NAME "basic_operations"

#include "enterprise/common/mek/basic_operations.h"

#include <utility>

#include "enterprise/common/mek/item_resolver.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/unit_equality.h"

namespace Mek {
namespace {

// The recorded line of the factory check is fixed; its line tag follows from it.
constexpr std::uint32_t kUndefinedFactoryLine = 57;

class AddConstructionUnit final : public Construction::NullVisitor {
 public:
  explicit AddConstructionUnit(std::unique_ptr<Construction::Unit> item) noexcept
      : item_(std::move(item)) {}
  using NullVisitor::Visit;
  void Visit(Construction::ArrayValue& array) override { array.PushBack(std::move(item_)); }

 private:
  std::unique_ptr<Construction::Unit> item_;
};

class ArrayAccessor final : public Construction::ArrayVisitor {
 public:
  using ArrayVisitor::Visit;
  void Visit(Construction::ArrayValue& array) override { array_ = &array; }
  Construction::ArrayValue* Get() const noexcept { return array_; }

 private:
  Construction::ArrayValue* array_ = nullptr;
};

template <typename Item>
using UnitResolver = Detail::ItemResolver<Item>;

template <typename Base, typename Array, typename Unit>
class ArrayReader final : public Base {
 public:
  explicit ArrayReader(std::uint64_t index) noexcept : index_(index) {}
  using Base::Visit;
  void Visit(Array& array) override { array.At(index_, resolver_); }
  Unit* Get() const noexcept { return resolver_.Get(); }

 private:
  const std::uint64_t index_;
  UnitResolver<Unit> resolver_;
};

class ArrayMeter final : public View::NullVisitor {
 public:
  using NullVisitor::Visit;
  void Visit(const View::ArrayValue& array) override { size_ = array.Size(); }
  std::uint64_t Get() const noexcept { return size_; }

 private:
  std::uint64_t size_ = 0;
};

template <bool (*Equal)(const View::Unit&, const View::Unit&)>
class EqualUnitFinder final : public ItemProcessor<const View::Unit> {
 public:
  explicit EqualUnitFinder(const View::Unit& target) noexcept : target_(target) {}
  bool Process(const View::Unit& item) override { return found_ = Equal(target_, item); }
  bool Found() const noexcept { return found_; }

 private:
  const View::Unit& target_;
  bool found_ = false;
};

template <bool (*Equal)(const View::Unit&, const View::Unit&)>
class ArrayInclusionChecker final : public View::NullVisitor {
 public:
  explicit ArrayInclusionChecker(const View::Unit& target) noexcept : finder_(target) {}
  using NullVisitor::Visit;
  void Visit(const View::ArrayValue& array) override { array.ForEach(finder_); }
  bool Found() const noexcept { return finder_.Found(); }

 private:
  EqualUnitFinder<Equal> finder_;
};

template <bool (*Equal)(const View::Unit&, const View::Unit&)>
bool ArrayContains(const View::Unit& array, const View::Unit& target) {
  ArrayInclusionChecker<Equal> checker(target);
  array.Accept(checker);
  return checker.Found();
}

class ForEachArrayElementVisitor final : public View::ArrayVisitor {
 public:
  explicit ForEachArrayElementVisitor(ItemProcessor<const View::Unit>& processor) noexcept
      : processor_(processor) {}
  using ArrayVisitor::Visit;
  void Visit(const View::ArrayValue& array) override { array.ForEach(processor_); }

 private:
  ItemProcessor<const View::Unit>& processor_;
};

}  // namespace

void AppendArrayItem(Construction::Unit& unit, std::unique_ptr<Construction::Unit> item) {
  AddConstructionUnit visitor(std::move(item));
  unit.Accept(visitor);
}

Construction::ArrayValue* GetArrayValue(Construction::Unit& unit) {
  ArrayAccessor accessor;
  unit.Accept(accessor);
  return accessor.Get();
}

const View::Unit* GetArrayItem(const View::Unit& unit, std::uint64_t index) {
  ArrayReader<View::NullVisitor, const View::ArrayValue, const View::Unit> reader(index);
  unit.Accept(reader);
  return reader.Get();
}

Construction::Unit* GetMutableArrayItem(Construction::Unit& unit, std::uint64_t index) {
  ArrayReader<Construction::NullVisitor, Construction::ArrayValue, Construction::Unit> reader(
      index);
  unit.Accept(reader);
  return reader.Get();
}

std::uint64_t GetArraySize(const View::Unit& unit) {
  ArrayMeter meter;
  unit.Accept(meter);
  return meter.Get();
}

bool ArrayContainsUnit(const View::Unit& array, const View::Unit& target) {
  return ArrayContains<&Util::AreUnitsEqual>(array, target);
}

bool ArrayContainsValue(const View::Unit& array, const View::Unit& target) {
  return ArrayContains<&Util::AreValuesEqual>(array, target);
}

void ForEachArrayItem(const View::Unit& unit, ItemProcessor<const View::Unit>& processor) {
  ForEachArrayElementVisitor visitor(processor);
  unit.Accept(visitor);
}

namespace Util {

const Construction::UnitFactory& CheckUnitFactory(const Construction::UnitFactory* factory) {
  if (!factory) {
    throw ModuleError(
        Mek::Detail::MakeTracedError(kUndefinedFactoryErrorCode, u"Unit factory is not defined",
                                     ERROR_LOCATION_AT("GetUnitFactory", kUndefinedFactoryLine)));
  }
  return *factory;
}

}  // namespace Util
}  // namespace Mek
