// Host side: the plain-object runtime's own units and the factory that it hands out.
//
// Deliberately built unlike the plug-in's in-memory units (one object per unit holding a
// variant, deques, maps keyed by strings, names always copied without their hash), so that
// code which takes any unit for one of its own fails against these.
#include "enterprise/common/mek/unit_factory.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "ext/include/mek/view_unit_factory.h"
#include "host/mek/host_units.h"
#include "host/mek/test_control.h"

namespace {

namespace View = Mek::View;
namespace Modification = Mek::Modification;
namespace Construction = Mek::Construction;
using Mek::ItemProcessor;
using Mek::Name;
using UnitPtr = std::unique_ptr<Construction::Unit>;

// Builds, stores and deep-copies trees of values: a unit keeps one value in a variant plus its
// traits, while arrays, composites, properties and traits own the units below them. The factory
// makes nil, single-value or empty container units, and callers then work on them through the
// reader, writer or builder that they pass to Accept. Copying runs through CopyIntoHost, which
// calls itself for nested items, properties and traits, so a copy shares no unit with its source.
// All these objects report to one live counter, and a separate flag decides whether the exported
// function hands out the factory.
constexpr std::uint32_t kTypeMismatch = 0xFA000A;
// Thrown wherever a null pointer arrives in place of a unit, property or trait, so that the
// containers can dereference what they store without a test.
constexpr std::uint32_t kNoValue = 0xFA000B;
// Thrown by HostArray::Check for an index at or past its limit.
constexpr std::uint32_t kOutOfRange = 0xFA000F;

// Constant initialization sets the counter up before any dynamic initializer runs, so units built
// by static objects in other files are counted too.
constinit std::atomic<std::int64_t> g_liveObjects{0};
constinit std::atomic<bool> g_factoryWithheld{false};

// Being noreturn, it can end a check without a return value after it; the callers rely on control
// not coming back.
[[noreturn]] void Fail(std::uint32_t code) { throw Common::Error(code, ERROR_LOCATION); }

// A member that counts its owner among the live objects of the runtime.
class LiveCount {
 public:
  // Relaxed order is enough because the counter is a plain tally: no thread reads other data on
  // the strength of its value.
  LiveCount() noexcept { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }
  // Copying is deleted, which also makes every class with such a member non-copyable; a copied
  // owner would otherwise be subtracted twice but added once.
  LiveCount(const LiveCount&) = delete;
  LiveCount& operator=(const LiveCount&) = delete;
  ~LiveCount() { g_liveObjects.fetch_sub(1, std::memory_order_relaxed); }
};

// The host keeps every name as its own text, hash 0.
Name CopyName(const Name& name) { return Name(std::string(name.GetText())); }

// Declared ahead of the containers because their copying overloads need it, while its body needs
// HostUnit, which in turn holds those containers.
UnitPtr CopyIntoHost(const View::Unit& source);

// Carries no data; being the active alternative of the variant is all that marks a unit as nil.
class HostNil final : public Construction::NilValue {};

// One template serves bool, the integer widths and double. Values go in and out by value, and the
// type is fixed at creation: Set changes the number, not the kind.
template <typename T>
class HostScalar final : public Construction::ScalarValue<T> {
 public:
  explicit HostScalar(T value) : value_(value) {}
  T Get() const override { return value_; }
  void Set(T value) override { value_ = value; }

 private:
  T value_;
};

// For the larger values: Get returns a reference into the unit, which lasts as long as the unit
// and shows the result of a later Set.
template <typename T>
class HostComplex final : public Construction::ComplexValue<T> {
 public:
  explicit HostComplex(const T& value) : value_(value) {}
  const T& Get() const override { return value_; }
  void Set(const T& value) override { value_ = value; }

 private:
  T value_;
};

// Owns its items through pointers that are never null, as each insertion path refuses null. Each
// access exists in up to three forms, for reading, modifying and building, which differ in the
// item type handed to the processor and all end in the same private helpers.
class HostArray final : public Construction::ArrayValue {
 public:
  bool IsEmpty() const override { return items_.empty(); }
  std::uint64_t Size() const override { return items_.size(); }
  void Front(ItemProcessor<const View::Unit>& processor) const override { HandAt(0, processor); }
  void Back(ItemProcessor<const View::Unit>& processor) const override {
    // On an empty array the unsigned subtraction wraps to the largest 64-bit value, which Check
    // then rejects, so Back fails with kOutOfRange just as Front does.
    HandAt(items_.size() - 1, processor);
  }
  void At(std::uint64_t index, ItemProcessor<const View::Unit>& processor) const override {
    HandAt(index, processor);
  }
  void ForEach(ItemProcessor<const View::Unit>& processor) const override {
    for (const UnitPtr& item : items_) {
      // A processor that returns true ends the walk; false asks for the next item.
      if (processor.Process(*item)) return;
    }
  }

  void Clear() override { items_.clear(); }
  void Insert(std::uint64_t index, const View::Unit& unit) override {
    // The copy is complete before the array is touched. A failed copy or a bad index therefore
    // leaves the items as they were, and a unit that already sits in this array can be passed.
    Insert(index, CopyIntoHost(unit));
  }
  void Remove(std::uint64_t index) override {
    // The limit is the size, so with three items the indexes 0 to 2 can be removed and 3 throws.
    Check(index, items_.size());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void Front(ItemProcessor<Modification::Unit>& processor) override { HandAt(0, processor); }
  void Back(ItemProcessor<Modification::Unit>& processor) override {
    HandAt(items_.size() - 1, processor);
  }
  void PushBack(const View::Unit& unit) override { PushBack(CopyIntoHost(unit)); }
  void PushFront(const View::Unit& unit) override { PushFront(CopyIntoHost(unit)); }
  void PopBack() override {
    // Popping an empty array does nothing, unlike Front, Back and At, which throw.
    if (!items_.empty()) items_.pop_back();
  }
  void PopFront() override {
    if (!items_.empty()) items_.pop_front();
  }
  void At(std::uint64_t index, ItemProcessor<Modification::Unit>& processor) override {
    HandAt(index, processor);
  }
  void ForEach(ItemProcessor<Modification::Unit>& processor) override { HandEach(processor); }

  void Insert(std::uint64_t index, UnitPtr unit) override {
    // One more position than for Remove: with three items, index 3 is allowed and appends, while 4
    // throws.
    Check(index, items_.size() + 1);
    // The null check comes after the index check, so a null unit at a bad index reports
    // kOutOfRange.
    if (!unit) Fail(kNoValue);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(unit));
  }
  void Front(ItemProcessor<Construction::Unit>& processor) override { HandAt(0, processor); }
  void Back(ItemProcessor<Construction::Unit>& processor) override {
    HandAt(items_.size() - 1, processor);
  }
  void PushBack(UnitPtr unit) override {
    if (!unit) Fail(kNoValue);
    items_.push_back(std::move(unit));
  }
  void PushFront(UnitPtr unit) override {
    if (!unit) Fail(kNoValue);
    items_.push_front(std::move(unit));
  }
  void At(std::uint64_t index, ItemProcessor<Construction::Unit>& processor) override {
    HandAt(index, processor);
  }
  void ForEach(ItemProcessor<Construction::Unit>& processor) override { HandEach(processor); }

 private:
  // Must run before any iterator arithmetic or element access, since the deque does no checking of
  // its own there.
  static void Check(std::uint64_t index, std::uint64_t limit) {
    if (index >= limit) Fail(kOutOfRange);
  }
  template <typename Item>
  void HandAt(std::uint64_t index, ItemProcessor<Item>& processor) const {
    Check(index, items_.size());
    // The processor's answer is ignored, as there is no further item to stop at.
    processor.Process(*items_[index]);
  }
  // Shared by the modifying and building walks. The processor may change an item but must not
  // insert into or remove from this array meanwhile, because that invalidates the deque iterators
  // of the loop.
  template <typename Item>
  void HandEach(ItemProcessor<Item>& processor) {
    for (UnitPtr& item : items_) {
      if (processor.Process(*item)) return;
    }
  }

  // The deque gives cheap insertion and removal at both ends; growing it moves no unit, since it
  // holds pointers.
  std::deque<UnitPtr> items_;
};

// Owns its properties by name, one for each name. Walks follow the map's string order, not the
// order of insertion: after setting "b" and then "a", "a" is visited first.
class HostComposite final : public Construction::CompositeValue {
 public:
  using Map = std::map<std::string, std::unique_ptr<Construction::Property>, std::less<>>;

  void ForEach(ItemProcessor<const View::Property>& processor) const override {
    for (const auto& [name, property] : properties_) {
      if (processor.Process(*property)) return;
    }
  }
  bool Find(const Name& name, ItemProcessor<const View::Property>& processor) const override {
    // The transparent comparator std::less<> lets the map be searched with a view, so no key
    // string is built.
    const auto found = properties_.find(std::string_view(name.GetText()));
    if (found == properties_.end()) return false;
    processor.Process(*found->second);
    // The result tells whether the name was found, whatever the processor returned.
    return true;
  }
  Mek::PropertyEnumerator<const View::Property> Enumerate() const override {
    // Both types are named because a const map yields const iterators, and the cursor must be
    // declared with the matching kind.
    return MakeEnumerator<const View::Property, Map::const_iterator>(properties_);
  }

  void ForEach(ItemProcessor<Modification::Property>& processor) override { HandEach(processor); }
  bool Find(const Name& name, ItemProcessor<Modification::Property>& processor) override {
    return HandNamed(name, processor);
  }
  void ForEach(ItemProcessor<Construction::Property>& processor) override { HandEach(processor); }
  bool Find(const Name& name, ItemProcessor<Construction::Property>& processor) override {
    return HandNamed(name, processor);
  }
  void Set(std::unique_ptr<Construction::Property> property) override {
    if (!property) Fail(kNoValue);
    // The key is a copy of the property's own name, so the two agree at the time of insertion. A
    // second property of the same name replaces and destroys the first; std::move is a mere cast
    // here, so reading the name in the same call is still valid.
    properties_.insert_or_assign(std::string(property->GetName().GetText()), std::move(property));
  }
  void Remove(const Name& name) override {
    const auto found = properties_.find(std::string_view(name.GetText()));
    // Removing an unknown name does nothing and is not reported.
    if (found != properties_.end()) properties_.erase(found);
  }
  Mek::PropertyEnumerator<Construction::Property> Enumerate() override {
    return MakeEnumerator<Construction::Property, Map::iterator>(properties_);
  }

 private:
  // Position and end of one enumeration. It holds map iterators, so the composite must outlive the
  // enumerator, and the property it stands on must not be removed before it moves on.
  template <typename Iterator>
  struct Cursor {
    Iterator at;
    Iterator end;
  };

  template <typename Item, typename Iterator, typename Properties>
  static Mek::PropertyEnumerator<Item> MakeEnumerator(Properties& properties) {
    using State = Cursor<Iterator>;
    // The shared pointer keeps the cursor alive for the enumerator, and the three functions
    // receive it as an untyped pointer. In order they return the current property, step forward
    // and tell whether a property is left; the first must not be called at the end.
    return {std::make_shared<State>(State{properties.begin(), properties.end()}),
            [](void* state) -> Item& { return *static_cast<State*>(state)->at->second; },
            [](void* state) {
              auto& cursor = *static_cast<State*>(state);
              // Stepping at the end stays at the end, since incrementing the end iterator is
              // undefined.
              if (cursor.at != cursor.end) ++cursor.at;
            },
            [](const void* state) {
              const auto& cursor = *static_cast<const State*>(state);
              return cursor.at != cursor.end;
            }};
  }
  // The processor must not remove the property it is handed, because the loop still needs that map
  // node to advance.
  template <typename Item>
  void HandEach(ItemProcessor<Item>& processor) {
    for (auto& [name, property] : properties_) {
      if (processor.Process(*property)) return;
    }
  }
  template <typename Item>
  bool HandNamed(const Name& name, ItemProcessor<Item>& processor) {
    const auto found = properties_.find(std::string_view(name.GetText()));
    if (found == properties_.end()) return false;
    processor.Process(*found->second);
    return true;
  }

  Map properties_;
};

// Traits by name and, within a name, in the order they were added; nothing is dropped.
class HostTraits final : public Construction::Traits {
 public:
  void ForEach(ItemProcessor<const View::Trait>& processor) const override {
    for (const auto& [name, trait] : traits_) {
      if (processor.Process(*trait)) return;
    }
  }
  void ForEachNamed(const Name& name, ItemProcessor<const View::Trait>& processor) const override {
    // An unknown name gives an empty range, so the processor is not called at all.
    const auto [first, last] = traits_.equal_range(std::string_view(name.GetText()));
    for (auto at = first; at != last; ++at) {
      if (processor.Process(*at->second)) return;
    }
  }
  void Add(std::unique_ptr<View::Trait> trait) override {
    if (!trait) Fail(kNoValue);
    // A multimap places an equal key after those already there, which is what keeps traits of one
    // name in the order of adding.
    traits_.emplace(std::string(trait->GetName().GetText()), std::move(trait));
  }
  std::uint32_t Remove(const Name& name) override {
    const auto [first, last] = traits_.equal_range(std::string_view(name.GetText()));
    // Counted before the erase, which invalidates the first iterator. Two traits of the same name
    // give 2, an unknown name gives 0.
    const auto removed = static_cast<std::uint32_t>(std::distance(first, last));
    traits_.erase(first, last);
    return removed;
  }

 private:
  std::multimap<std::string, std::unique_ptr<View::Trait>, std::less<>> traits_;
};

using HostValue =
    std::variant<HostNil, HostScalar<bool>, HostScalar<std::uint8_t>, HostScalar<std::int8_t>,
                 HostScalar<std::uint16_t>, HostScalar<std::int16_t>, HostScalar<std::uint32_t>,
                 HostScalar<std::int32_t>, HostScalar<std::uint64_t>, HostScalar<std::int64_t>,
                 HostScalar<double>, HostComplex<Mek::Blob>, HostComplex<Common::Guid>,
                 HostComplex<Common::String>, HostComplex<Common::Error>, HostArray, HostComposite>;

// Each value type occurs once in the variant, so the type alone selects the alternative, both when
// constructing and in Get.
class HostUnit final : public Construction::Unit {
 public:
  // The value is built inside the variant, as arrays and composites hold unique pointers and
  // cannot be copied in.
  template <typename Value, typename... Args>
  explicit HostUnit(std::in_place_type_t<Value> type, Args&&... args)
      : value_(type, std::forward<Args>(args)...) {}

  void Accept(View::UnitReader& reader) const override {
    // Two dispatches meet here: std::visit finds the stored type, and overload resolution then
    // picks the reader's Visit for it. A new alternative therefore needs a matching overload in
    // the reader, writer and builder.
    std::visit([&reader](const auto& value) { reader.Visit(value); }, value_);
  }
  const View::Traits& GetTraits() const override { return traits_; }
  void Accept(Modification::UnitWriter& writer) override {
    std::visit([&writer](auto& value) { writer.Visit(value); }, value_);
  }
  void Accept(Construction::UnitBuilder& builder) override {
    std::visit([&builder](auto& value) { builder.Visit(value); }, value_);
  }
  Construction::Traits& GetTraits() override { return traits_; }

  // Asking for a type other than the stored one throws std::bad_variant_access; the copier uses it
  // right after Make with the same type.
  template <typename Value>
  Value& Get() {
    return std::get<Value>(value_);
  }

 private:
  // Counts the unit once whatever its value. A composite with one property that holds a number
  // comes to three: the composite, the property and the number's unit.
  LiveCount live_;
  HostValue value_;
  HostTraits traits_;
};

// Returns the concrete type, so that the copier can still reach the value through Get; the factory
// lets it convert to the interface pointer.
template <typename Value, typename... Args>
std::unique_ptr<HostUnit> Make(Args&&... args) {
  return std::make_unique<HostUnit>(std::in_place_type<Value>, std::forward<Args>(args)...);
}

class HostProperty final : public Construction::Property {
 public:
  HostProperty(const Name& name, UnitPtr value) : name_(CopyName(name)), value_(std::move(value)) {
    // Throwing here destroys the members already built, the live counter's included, so a refused
    // property leaves the count unchanged.
    if (!value_) Fail(kNoValue);
  }
  const Name& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }
  Construction::Unit& GetValue() override { return *value_; }

 private:
  LiveCount live_;
  Name name_;
  UnitPtr value_;
};

// Same ownership and null rule as HostProperty, but the value can be read only through the
// interface, as View::Trait is the base.
class HostTrait final : public View::Trait {
 public:
  HostTrait(const Name& name, UnitPtr value) : name_(CopyName(name)), value_(std::move(value)) {
    if (!value_) Fail(kNoValue);
  }
  const Name& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }

 private:
  LiveCount live_;
  Name name_;
  UnitPtr value_;
};

// The runtime's own deep copy, for the array operations that take a unit to copy.
class HostCopier {
 public:
  // One overload for each kind of value; the adaptor calls the one that fits the source, and the
  // result waits in copy_ until Take.
  void operator()(const View::NilValue&) { copy_ = Make<HostNil>(); }
  template <typename T>
  void operator()(const View::ScalarValue<T>& value) {
    copy_ = Make<HostScalar<T>>(value.Get());
  }
  template <typename T>
  void operator()(const View::ComplexValue<T>& value) {
    copy_ = Make<HostComplex<T>>(value.Get());
  }
  void operator()(const View::ArrayValue& value) {
    copy_ = Make<HostArray>();
    // The reference points into the unit that copy_ owns, so copy_ must not be replaced while the
    // items are being added. Nested copies use a HostCopier of their own and leave this one alone.
    HostArray& items = copy_->Get<HostArray>();
    auto push = [&items](const View::Unit& item) {
      items.PushBack(CopyIntoHost(item));
      // False keeps the walk going to the last item.
      return false;
    };
    auto processor = Mek::MakeItemProcessor<const View::Unit>(push);
    value.ForEach(processor);
  }
  void operator()(const View::CompositeValue& value) {
    copy_ = Make<HostComposite>();
    HostComposite& properties = copy_->Get<HostComposite>();
    auto set = [&properties](const View::Property& property) {
      // The value is copied through CopyIntoHost, so the traits of the property's value come
      // along.
      properties.Set(
          std::make_unique<HostProperty>(property.GetName(), CopyIntoHost(property.GetValue())));
      return false;
    };
    auto processor = Mek::MakeItemProcessor<const View::Property>(set);
    value.ForEach(processor);
  }

  // Leaves copy_ empty; it is also null when the source called no overload.
  std::unique_ptr<HostUnit> Take() { return std::move(copy_); }

 private:
  std::unique_ptr<HostUnit> copy_;
};

// Copies the value first and the traits afterwards, since the traits need a unit to be added to.
// The recursion goes as deep as the source is nested.
UnitPtr CopyIntoHost(const View::Unit& source) {
  HostCopier copier;
  View::Detail::UnitVisitorAdaptor<HostCopier> reader(copier);
  source.Accept(reader);
  std::unique_ptr<HostUnit> copy = copier.Take();
  // A source whose Accept reached none of the copier's overloads has left no copy, and this turns
  // that into an error instead of a null result.
  if (!copy) Fail(kTypeMismatch);
  Construction::Traits& traits = copy->GetTraits();
  auto add = [&traits](const View::Trait& trait) {
    // Trait values are whole units and may carry traits themselves, hence the recursion here as
    // well.
    traits.Add(std::make_unique<HostTrait>(trait.GetName(), CopyIntoHost(trait.GetValue())));
    return false;
  };
  auto processor = Mek::MakeItemProcessor<const View::Trait>(add);
  source.GetTraits().ForEach(processor);
  return copy;
}

// Errors are kept as counted copies of the caller's chain.
class HostUnitFactory final : public Construction::UnitFactory {
 public:
  UnitPtr CreateNil() const override { return Make<HostNil>(); }
  UnitPtr CreateBoolean(bool value) const override { return Make<HostScalar<bool>>(value); }
  UnitPtr CreateByte(std::uint8_t value) const override {
    return Make<HostScalar<std::uint8_t>>(value);
  }
  UnitPtr CreateSByte(std::int8_t value) const override {
    return Make<HostScalar<std::int8_t>>(value);
  }
  UnitPtr CreateWord(std::uint16_t value) const override {
    return Make<HostScalar<std::uint16_t>>(value);
  }
  UnitPtr CreateSWord(std::int16_t value) const override {
    return Make<HostScalar<std::int16_t>>(value);
  }
  UnitPtr CreateDword(std::uint32_t value) const override {
    return Make<HostScalar<std::uint32_t>>(value);
  }
  UnitPtr CreateSDword(std::int32_t value) const override {
    return Make<HostScalar<std::int32_t>>(value);
  }
  UnitPtr CreateQword(std::uint64_t value) const override {
    return Make<HostScalar<std::uint64_t>>(value);
  }
  UnitPtr CreateSQword(std::int64_t value) const override {
    return Make<HostScalar<std::int64_t>>(value);
  }
  UnitPtr CreateDouble(double value) const override { return Make<HostScalar<double>>(value); }
  UnitPtr CreateBlob(const Mek::Blob& value) const override {
    return Make<HostComplex<Mek::Blob>>(value);
  }
  UnitPtr CreateGuid(const Common::Guid& value) const override {
    return Make<HostComplex<Common::Guid>>(value);
  }
  UnitPtr CreateString(const Common::String& value) const override {
    return Make<HostComplex<Common::String>>(value);
  }
  UnitPtr CreateError(const Common::Error& value) const override {
    return Make<HostComplex<Common::Error>>(value);
  }
  // Containers start empty; the caller fills them through the builder interface.
  UnitPtr CreateArray() const override { return Make<HostArray>(); }
  UnitPtr CreateComposite() const override { return Make<HostComposite>(); }
  std::unique_ptr<View::Trait> CreateTrait(const Name& name, UnitPtr value) const override {
    // A null value makes the constructor throw kNoValue; the same holds for CreateProperty.
    return std::make_unique<HostTrait>(name, std::move(value));
  }
  std::unique_ptr<Construction::Property> CreateProperty(const Name& name,
                                                         UnitPtr value) const override {
    return std::make_unique<HostProperty>(name, std::move(value));
  }
};

}  // namespace

// The flag is read on each call, so withholding affects later requests, while a factory pointer
// obtained earlier keeps working.
void GetMekViewUnitFactory(const Mek::Construction::UnitFactory** factory) {
  *factory =
      g_factoryWithheld.load(std::memory_order_relaxed) ? nullptr : &HostMek::GetUnitFactory();
}

namespace HostMek {

const Mek::Construction::UnitFactory& GetUnitFactory() {
  // Stateless: what it made stays usable whatever the order of the exit handlers.
  static const HostUnitFactory instance;
  return instance;
}

std::unique_ptr<Mek::Construction::Unit> CopyUnit(const Mek::View::Unit& source) {
  return CopyIntoHost(source);
}

}  // namespace HostMek

namespace HostTest {

std::int64_t GetLiveMekObjectCount() { return g_liveObjects.load(std::memory_order_relaxed); }

void SetViewUnitFactoryWithheld(bool withheld) {
  g_factoryWithheld.store(withheld, std::memory_order_relaxed);
}

}  // namespace HostTest
