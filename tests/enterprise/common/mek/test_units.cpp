// A small implementation of the unit interfaces for the model's tests.
#include "tests/enterprise/common/mek/test_units.h"

#include <algorithm>
#include <stdexcept>

#include "enterprise/common/mek/unit_visitor_adaptor.h"

namespace Mek::Test {
namespace {

// Hands the pointed-to items to the processor in list order and stops at the first one for which
// Process returns true. The same body serves the View, Modification and Construction walks,
// because Item is set by the processor and the stored object converts to it. The loop holds vector
// iterators, so a processor must not add to or remove from the list being walked.
template <typename Item, typename Items>
void HandOut(const Items& items, ItemProcessor<Item>& processor) {
  for (const auto& item : items) {
    if (processor.Process(*item)) return;
  }
}

template <typename Item>
const Name& NameOf(const std::unique_ptr<Item>& item) {
  return item->GetName();
}

// Keeps the traits in one vector sorted by name, so a name's traits form one contiguous run that
// binary search can find. Equal names may repeat and stay in the order they were added.
class TraitsImpl final : public Construction::Traits {
 public:
  void ForEach(ItemProcessor<const View::Trait>& processor) const override {
    HandOut(traits_, processor);
  }
  void ForEachNamed(const Name& name, ItemProcessor<const View::Trait>& processor) const override {
    // An unknown name gives an empty range, so the processor is not called at all.
    auto [first, last] = Range(name);
    for (; first != last; ++first) {
      if (processor.Process(**first)) return;
    }
  }
  // Inserts at the end of the run of equal names, which keeps both the sort order and the order of
  // adding. If A sorts before B and the list is A, B, B, the range for another B is [1, 3), so it
  // goes in at 3. The trait must not be null, as its name is read first.
  void Add(std::unique_ptr<View::Trait> trait) override {
    auto at = Range(trait->GetName()).second;
    traits_.insert(at, std::move(trait));
  }
  std::uint32_t Remove(const Name& name) override {
    auto [first, last] = Range(name);
    // Counted before the erase, which invalidates both iterators. For a name that is not there,
    // the count is 0 and erasing the empty range changes nothing.
    const auto count = static_cast<std::uint32_t>(last - first);
    traits_.erase(first, last);
    return count;
  }

 private:
  using List = std::vector<std::unique_ptr<View::Trait>>;
  std::pair<List::const_iterator, List::const_iterator> Range(const Name& name) const {
    return std::equal_range(traits_.begin(), traits_.end(), name, ByName{});
  }
  // The search compares a stored trait with a bare name in both directions: equal_range needs
  // element < name for the lower end and name < element for the upper one. Dropping either
  // overload breaks the build.
  struct ByName {
    bool operator()(const std::unique_ptr<View::Trait>& a, const Name& b) const {
      return a->GetName() < b;
    }
    bool operator()(const Name& a, const std::unique_ptr<View::Trait>& b) const {
      return a < b->GetName();
    }
  };
  // Must be sorted by name whenever a method returns, since Range relies on it; Add is the one
  // place that inserts.
  List traits_;
};

// Has no data: the type alone tells a visitor that the unit is nil.
class NilImpl final : public Construction::NilValue {};

template <typename T>
class ScalarImpl final : public Construction::ScalarValue<T> {
 public:
  explicit ScalarImpl(T value) : value_(value) {}
  T Get() const override { return value_; }
  void Set(T value) override { value_ = value; }

 private:
  T value_;
};

// Holds its own T and hands it out by reference, so the result of Get lives as long as the unit
// and shows a later Set. ScalarImpl returns a plain value instead.
template <typename T>
class ComplexImpl final : public Construction::ComplexValue<T> {
 public:
  explicit ComplexImpl(const T& value) : value_(value) {}
  const T& Get() const override { return value_; }
  void Set(const T& value) override { value_ = value; }

 private:
  T value_;
};

// Stands in for the array overloads that take a const View::Unit&, which would have to copy the
// unit given. The overloads that take a UnitPtr do the real work.
[[noreturn]] void NotForTests() { throw std::logic_error("the test units do not copy units"); }

// Owns its items and offers them through three sets of accessors that differ in how much the
// processor may change. They all go through Item or HandOut, so bounds checks and early stops
// behave the same in each set.
class ArrayImpl final : public Construction::ArrayValue {
 public:
  bool IsEmpty() const override { return items_.empty(); }
  std::uint64_t Size() const override { return items_.size(); }
  // Throws std::out_of_range on an empty array, through Item. The result of Process is ignored, as
  // there is no further item to stop before.
  void Front(ItemProcessor<const View::Unit>& processor) const override {
    processor.Process(Item(0));
  }
  void Back(ItemProcessor<const View::Unit>& processor) const override {
    // On an empty array the unsigned size() - 1 wraps to the largest value, which Item rejects, so
    // this throws as Front does.
    processor.Process(Item(items_.size() - 1));
  }
  void At(std::uint64_t index, ItemProcessor<const View::Unit>& processor) const override {
    processor.Process(Item(index));
  }
  void ForEach(ItemProcessor<const View::Unit>& processor) const override {
    HandOut(items_, processor);
  }

  void Clear() override { items_.clear(); }
  void Insert(std::uint64_t, const View::Unit&) override { NotForTests(); }
  void Remove(std::uint64_t index) override {
    // Called just for its bounds check; without it, an index of 3 in an array of 3 would erase at
    // end(), which is undefined.
    Item(index);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void Front(ItemProcessor<Modification::Unit>& processor) override { processor.Process(Item(0)); }
  void Back(ItemProcessor<Modification::Unit>& processor) override {
    processor.Process(Item(items_.size() - 1));
  }
  void PushBack(const View::Unit&) override { NotForTests(); }
  void PushFront(const View::Unit&) override { NotForTests(); }
  // Does nothing on an empty array, unlike Front and Back, which throw.
  void PopBack() override {
    if (!items_.empty()) items_.pop_back();
  }
  void PopFront() override {
    if (!items_.empty()) items_.erase(items_.begin());
  }
  void At(std::uint64_t index, ItemProcessor<Modification::Unit>& processor) override {
    processor.Process(Item(index));
  }
  void ForEach(ItemProcessor<Modification::Unit>& processor) override {
    HandOut(items_, processor);
  }

  void Insert(std::uint64_t index, UnitPtr unit) override {
    // An index equal to the size is allowed and appends: with two items, 2 is accepted and 3
    // throws. This is why Item, which rejects the size itself, is not used for the check.
    if (index > items_.size()) throw std::out_of_range("array index");
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(unit));
  }
  void Front(ItemProcessor<Construction::Unit>& processor) override { processor.Process(Item(0)); }
  void Back(ItemProcessor<Construction::Unit>& processor) override {
    processor.Process(Item(items_.size() - 1));
  }
  void PushBack(UnitPtr unit) override { items_.push_back(std::move(unit)); }
  void PushFront(UnitPtr unit) override { items_.insert(items_.begin(), std::move(unit)); }
  void At(std::uint64_t index, ItemProcessor<Construction::Unit>& processor) override {
    processor.Process(Item(index));
  }
  void ForEach(ItemProcessor<Construction::Unit>& processor) override {
    HandOut(items_, processor);
  }

 private:
  // Const, yet returns a changeable unit, because a const unique_ptr does not make its target
  // const. That lets the const and non-const accessors share one check; the const ones narrow the
  // result to const View::Unit through their processor's type.
  Construction::Unit& Item(std::uint64_t index) const {
    if (index >= items_.size()) throw std::out_of_range("array index");
    return *items_[index];
  }

  std::vector<UnitPtr> items_;
};

// Owns the value and dereferences it without a check, so it must be built with a non-null one. The
// two GetValue overloads let a const property give read access and a changeable one give the
// Construction unit.
class PropertyImpl final : public Construction::Property {
 public:
  PropertyImpl(const Name& name, UnitPtr value) : name_(name), value_(std::move(value)) {}
  const Name& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }
  Construction::Unit& GetValue() override { return *value_; }

 private:
  Name name_;
  UnitPtr value_;
};

// Offers its value for reading only; a trait is replaced as a whole, through Remove and Add.
class TraitImpl final : public View::Trait {
 public:
  TraitImpl(const Name& name, UnitPtr value) : name_(name), value_(std::move(value)) {}
  const Name& GetName() const override { return name_; }
  const View::Unit& GetValue() const override { return *value_; }

 private:
  Name name_;
  UnitPtr value_;
};

// Keeps its properties sorted by name with no name twice, so walks and enumerators run in name
// order, whatever the order of the Set calls. Set upholds this and the lookups depend on it.
class CompositeImpl final : public Construction::CompositeValue {
 public:
  void ForEach(ItemProcessor<const View::Property>& processor) const override {
    HandOut(properties_, processor);
  }
  bool Find(const Name& name, ItemProcessor<const View::Property>& processor) const override {
    return FindIn(name, processor);
  }
  PropertyEnumerator<const View::Property> Enumerate() const override {
    return MakeEnumerator<const View::Property>();
  }
  void ForEach(ItemProcessor<Modification::Property>& processor) override {
    HandOut(properties_, processor);
  }
  bool Find(const Name& name, ItemProcessor<Modification::Property>& processor) override {
    return FindIn(name, processor);
  }
  void ForEach(ItemProcessor<Construction::Property>& processor) override {
    HandOut(properties_, processor);
  }
  bool Find(const Name& name, ItemProcessor<Construction::Property>& processor) override {
    return FindIn(name, processor);
  }
  void Set(std::unique_ptr<Construction::Property> property) override {
    // LowerBound gives a const iterator, but replacing a property needs a changeable one, so its
    // distance from the start is added to begin().
    auto at = properties_.begin() + (LowerBound(property->GetName()) - properties_.cbegin());
    // Replacing an equal name destroys the old property and its value, so references to them must
    // not be used afterwards. A new name goes in at the lower bound, which keeps the order.
    if (at != properties_.end() && (*at)->GetName() == property->GetName()) {
      *at = std::move(property);
    } else {
      properties_.insert(at, std::move(property));
    }
  }
  void Remove(const Name& name) override {
    auto at = LowerBound(name);
    // The lower bound is merely the first name not less than the one sought, so both the end and
    // the name must be checked. Removing an absent name does nothing.
    if (at != properties_.end() && (*at)->GetName() == name) properties_.erase(at);
  }
  PropertyEnumerator<Construction::Property> Enumerate() override {
    return MakeEnumerator<Construction::Property>();
  }

 private:
  using List = std::vector<std::unique_ptr<Construction::Property>>;
  // State of one enumeration. It points at the composite's own list, so the composite must outlive
  // the enumerator.
  struct Cursor {
    const List* list;
    std::size_t position;
  };

  List::const_iterator LowerBound(const Name& name) const {
    return std::lower_bound(properties_.begin(), properties_.end(), name,
                            [](const std::unique_ptr<Construction::Property>& p, const Name& n) {
                              return p->GetName() < n;
                            });
  }
  // Returns whether the name was found, not what the processor answered. The processor runs before
  // the return and is not called for a missing name.
  template <typename Item>
  bool FindIn(const Name& name, ItemProcessor<Item>& processor) const {
    auto at = LowerBound(name);
    if (at == properties_.end() || (*at)->GetName() != name) return false;
    processor.Process(**at);
    return true;
  }
  // Builds an enumerator already standing on the first property, so current can be read without
  // calling next, provided the composite is not empty. The three functions capture nothing and get
  // the list and position from the state passed to them.
  template <typename Item>
  PropertyEnumerator<Item> MakeEnumerator() const {
    PropertyEnumerator<Item> enumerator;
    enumerator.state = std::make_shared<Cursor>(Cursor{&properties_, 0});
    enumerator.current = [](void* state) -> Item& {
      auto* cursor = static_cast<Cursor*>(state);
      // The position is not checked here, so callers must first see that isValid holds.
      return *(*cursor->list)[cursor->position];
    };
    enumerator.next = [](void* state) {
      auto* cursor = static_cast<Cursor*>(state);
      // Stops at the size: with two properties the position goes 0, 1, 2 and then stays at 2, so
      // extra calls are harmless.
      if (cursor->position < cursor->list->size()) ++cursor->position;
    };
    enumerator.isValid = [](const void* state) {
      const auto* cursor = static_cast<const Cursor*>(state);
      return cursor->position < cursor->list->size();
    };
    return enumerator;
  }

  List properties_;
};

// Joins one value with its traits. Accept passes value_ with its concrete type, so overload
// resolution picks the visitor's Visit for that kind at compile time, and no kind code is stored.
template <typename ValueImpl>
class UnitImpl final : public Construction::Unit {
 public:
  template <typename... Args>
  explicit UnitImpl(Args&&... args) : value_(std::forward<Args>(args)...) {}
  void Accept(View::UnitReader& reader) const override { reader.Visit(value_); }
  void Accept(Modification::UnitWriter& writer) override { writer.Visit(value_); }
  void Accept(Construction::UnitBuilder& builder) override { builder.Visit(value_); }
  const View::Traits& GetTraits() const override { return traits_; }
  Construction::Traits& GetTraits() override { return traits_; }

 private:
  ValueImpl value_;
  TraitsImpl traits_;
};

// Has working traits but leaves a visitor untouched, so a visitor's result keeps its starting
// value: ArrayValueOf gives null for such a unit.
class NoValueUnit final : public Construction::Unit {
 public:
  void Accept(View::UnitReader&) const override {}
  void Accept(Modification::UnitWriter&) override {}
  void Accept(Construction::UnitBuilder&) override {}
  const View::Traits& GetTraits() const override { return traits_; }
  Construction::Traits& GetTraits() override { return traits_; }

 private:
  TraitsImpl traits_;
};

// ValueImpl is named by the caller while the argument types are deduced, so the kind never depends
// on the type of the argument passed.
template <typename ValueImpl, typename... Args>
UnitPtr Make(Args&&... args) {
  return std::make_unique<UnitImpl<ValueImpl>>(std::forward<Args>(args)...);
}

}  // namespace

UnitPtr TestUnitFactory::CreateNil() const { return Make<NilImpl>(); }
UnitPtr TestUnitFactory::CreateBoolean(bool v) const { return Make<ScalarImpl<bool>>(v); }
UnitPtr TestUnitFactory::CreateByte(std::uint8_t v) const {
  return Make<ScalarImpl<std::uint8_t>>(v);
}
UnitPtr TestUnitFactory::CreateSByte(std::int8_t v) const {
  return Make<ScalarImpl<std::int8_t>>(v);
}
UnitPtr TestUnitFactory::CreateWord(std::uint16_t v) const {
  return Make<ScalarImpl<std::uint16_t>>(v);
}
UnitPtr TestUnitFactory::CreateSWord(std::int16_t v) const {
  return Make<ScalarImpl<std::int16_t>>(v);
}
UnitPtr TestUnitFactory::CreateDword(std::uint32_t v) const {
  return Make<ScalarImpl<std::uint32_t>>(v);
}
UnitPtr TestUnitFactory::CreateSDword(std::int32_t v) const {
  return Make<ScalarImpl<std::int32_t>>(v);
}
UnitPtr TestUnitFactory::CreateQword(std::uint64_t v) const {
  return Make<ScalarImpl<std::uint64_t>>(v);
}
UnitPtr TestUnitFactory::CreateSQword(std::int64_t v) const {
  return Make<ScalarImpl<std::int64_t>>(v);
}
UnitPtr TestUnitFactory::CreateDouble(double v) const { return Make<ScalarImpl<double>>(v); }
UnitPtr TestUnitFactory::CreateBlob(const Blob& v) const { return Make<ComplexImpl<Blob>>(v); }
UnitPtr TestUnitFactory::CreateGuid(const Common::Guid& v) const {
  return Make<ComplexImpl<Common::Guid>>(v);
}
UnitPtr TestUnitFactory::CreateString(const Common::String& v) const {
  return Make<ComplexImpl<Common::String>>(v);
}
// Shares the caller's chain: enough for tests, which never change an error in a unit.
UnitPtr TestUnitFactory::CreateError(const Common::Error& v) const {
  return Make<ComplexImpl<Common::Error>>(v);
}
UnitPtr TestUnitFactory::CreateArray() const { return Make<ArrayImpl>(); }
UnitPtr TestUnitFactory::CreateComposite() const { return Make<CompositeImpl>(); }
std::unique_ptr<View::Trait> TestUnitFactory::CreateTrait(const Name& name, UnitPtr value) const {
  return std::make_unique<TraitImpl>(name, std::move(value));
}
std::unique_ptr<Construction::Property> TestUnitFactory::CreateProperty(const Name& name,
                                                                        UnitPtr value) const {
  return std::make_unique<PropertyImpl>(name, std::move(value));
}

// The function-local static is built on the first call, which the language makes thread-safe, and
// the reference stays good until the program's static objects are destroyed.
const TestUnitFactory& Factory() {
  static const TestUnitFactory factory;
  return factory;
}

// The order of the push_back calls is the contract, as the position stands for the kind. The units
// are added one by one because an initializer list would have to copy the move-only pointers.
std::vector<UnitPtr> OneOfEachKind() {
  const TestUnitFactory& f = Factory();
  std::vector<UnitPtr> units;
  units.push_back(f.CreateNil());
  units.push_back(f.CreateBoolean(true));
  units.push_back(f.CreateByte(1));
  units.push_back(f.CreateSByte(-1));
  units.push_back(f.CreateWord(1));
  units.push_back(f.CreateSWord(-1));
  units.push_back(f.CreateDword(1));
  units.push_back(f.CreateSDword(-1));
  units.push_back(f.CreateQword(1));
  units.push_back(f.CreateSQword(-1));
  units.push_back(f.CreateDouble(0.5));
  units.push_back(f.CreateBlob({1}));
  units.push_back(f.CreateGuid({}));
  units.push_back(f.CreateString(u"s"));
  units.push_back(f.CreateError({}));
  units.push_back(f.CreateArray());
  units.push_back(f.CreateComposite());
  return units;
}

UnitPtr NoValue() { return std::make_unique<NoValueUnit>(); }

namespace {

// Reaches the Construction value of a container unit.
template <typename Value>
class ContainerAccess final : public Construction::UnitBuilder {
 public:
  // Stays null unless the unit visits exactly the interface Value, which is how Access detects a
  // wrong kind.
  Value* value = nullptr;
// Writes one Visit override per value interface. The test must be if constexpr: in an override for
// another interface, the assignment of &v would not compile.
#define MEK_TEST_VISIT(kind, Interface)                                       \
  void Visit(Construction::Interface& v) override {                           \
    if constexpr (std::is_same_v<Construction::Interface, Value>) value = &v; \
  }
  MEK_FOR_EACH_VALUE_INTERFACE(MEK_TEST_VISIT)
#undef MEK_TEST_VISIT
};

// The reference points into the unit, so it stays valid when the owning UnitPtr is moved, but not
// after the unit is destroyed.
template <typename Value>
Value& Access(Construction::Unit& unit) {
  ContainerAccess<Value> access;
  unit.Accept(access);
  if (!access.value) throw std::logic_error("not a container of that kind");
  return *access.value;
}

}  // namespace

// Fills the array through its Construction interface, moving the units in, so item order is kept
// and nothing is copied.
UnitPtr ArrayOf(std::vector<UnitPtr> items) {
  UnitPtr array = Factory().CreateArray();
  auto& value = Access<Construction::ArrayValue>(*array);
  for (UnitPtr& item : items) value.PushBack(std::move(item));
  return array;
}

// Goes through Set, so the fields end up in name order and a repeated name keeps its last value:
// {"a", Dword(1)} followed by {"a", Dword(2)} leaves one property holding 2.
UnitPtr CompositeOf(std::vector<Field> fields) {
  UnitPtr composite = Factory().CreateComposite();
  auto& value = Access<Construction::CompositeValue>(*composite);
  for (Field& field : fields)
    value.Set(Factory().CreateProperty(field.name, std::move(field.value)));
  return composite;
}

namespace {

// Picks out one kind by overload resolution: for a Value both operators match equally well and the
// non-template one wins, while other kinds fall to the empty template.
template <typename Value>
struct ViewAccess {
  const Value* value = nullptr;
  void operator()(const Value& v) { value = &v; }
  template <typename Other>
  void operator()(const Other&) {}
};

// The pointer returned refers to the value inside the unit, so it must not outlive the unit.
template <typename Value>
const Value* ViewValueOf(const View::Unit& unit) {
  ViewAccess<Value> access;
  View::Detail::UnitVisitorAdaptor<ViewAccess<Value>> adaptor(access);
  unit.Accept(adaptor);
  return access.value;
}

}  // namespace

const View::ArrayValue* ArrayValueOf(const View::Unit& unit) {
  return ViewValueOf<View::ArrayValue>(unit);
}
const View::CompositeValue* CompositeValueOf(const View::Unit& unit) {
  return ViewValueOf<View::CompositeValue>(unit);
}

// Adds without replacing, so chaining the same name twice leaves two traits, in the order of the
// calls from the innermost out.
UnitPtr WithTrait(UnitPtr unit, const Name& name, UnitPtr value) {
  unit->GetTraits().Add(Factory().CreateTrait(name, std::move(value)));
  return unit;
}

}  // namespace Mek::Test
