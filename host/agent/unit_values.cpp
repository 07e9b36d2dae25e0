// Host side: reading and comparing units through their View interfaces.
#include "host/agent/unit_values.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "host/mek/host_units.h"

namespace HostAgent::Units {
namespace View = Mek::View;
namespace Construction = Mek::Construction;

namespace {

// Takes the address of the visited value when it is of type Value.
template <typename Value>
class Reach {
 public:
  template <typename Visited>
  void operator()(Visited& visited) {
    if constexpr (std::is_same_v<std::remove_const_t<Visited>, std::remove_const_t<Value>>) {
      found = &visited;
    }
  }
  Value* found = nullptr;
};

template <typename Value>
Value* ReachValue(const View::Unit& unit) {
  Reach<Value> reach;
  View::Detail::UnitVisitorAdaptor<Reach<Value>> reader(reach);
  unit.Accept(reader);
  return reach.found;
}

class KindReader {
 public:
  void operator()(const View::NilValue&) { kind = Mek::kNil; }
  void operator()(const View::ScalarValue<bool>&) { kind = Mek::kBoolean; }
  void operator()(const View::ScalarValue<std::uint8_t>&) { kind = Mek::kByte; }
  void operator()(const View::ScalarValue<std::int8_t>&) { kind = Mek::kSByte; }
  void operator()(const View::ScalarValue<std::uint16_t>&) { kind = Mek::kWord; }
  void operator()(const View::ScalarValue<std::int16_t>&) { kind = Mek::kSWord; }
  void operator()(const View::ScalarValue<std::uint32_t>&) { kind = Mek::kDword; }
  void operator()(const View::ScalarValue<std::int32_t>&) { kind = Mek::kSDword; }
  void operator()(const View::ScalarValue<std::uint64_t>&) { kind = Mek::kQword; }
  void operator()(const View::ScalarValue<std::int64_t>&) { kind = Mek::kSQword; }
  void operator()(const View::ScalarValue<double>&) { kind = Mek::kDouble; }
  void operator()(const View::ComplexValue<Mek::Blob>&) { kind = Mek::kBlob; }
  void operator()(const View::ComplexValue<Common::Guid>&) { kind = Mek::kGuid; }
  void operator()(const View::ComplexValue<Common::String>&) { kind = Mek::kString; }
  void operator()(const View::ComplexValue<Common::Error>&) { kind = Mek::kError; }
  void operator()(const View::ArrayValue&) { kind = Mek::kArray; }
  void operator()(const View::CompositeValue&) { kind = Mek::kComposite; }
  std::uint32_t kind = Mek::kNoValue;
};

// The items a container hands to a processor, in its order; `walk` hands them.
template <typename Item, typename Walk>
std::vector<const Item*> Collect(Walk&& walk) {
  std::vector<const Item*> items;
  auto collect = [&items](const Item& item) {
    items.push_back(&item);
    return false;
  };
  auto processor = Mek::MakeItemProcessor<const Item>(collect);
  walk(processor);
  return items;
}

std::vector<const View::Property*> CollectProperties(const View::CompositeValue& composite) {
  return Collect<View::Property>([&](auto& processor) { composite.ForEach(processor); });
}

std::vector<const View::Unit*> CollectItems(const View::ArrayValue& array) {
  return Collect<View::Unit>([&](auto& processor) { array.ForEach(processor); });
}

// Every trait of `first` has one of its name with an equal value on `second`.
bool TraitsIncluded(const View::Unit& first, const View::Unit& second) {
  for (const View::Trait* trait : TraitsOf(first)) {
    bool found = false;
    auto match = [&](const View::Trait& other) {
      found = AreEqual(trait->GetValue(), other.GetValue(), true);
      return found;
    };
    auto processor = Mek::MakeItemProcessor<const View::Trait>(match);
    second.GetTraits().ForEachNamed(trait->GetName(), processor);
    if (!found) return false;
  }
  return true;
}

template <typename T>
bool SameValue(const View::ScalarValue<T>& left, const View::Unit& right) {
  const auto* other = ReachValue<const View::ScalarValue<T>>(right);
  return other != nullptr && left.Get() == other->Get();
}

template <typename T>
bool SameValue(const View::ComplexValue<T>& left, const View::Unit& right) {
  const auto* other = ReachValue<const View::ComplexValue<T>>(right);
  // Errors count as equal by their head codes, as the error type compares them.
  return other != nullptr && left.Get() == other->Get();
}

class ValueComparer {
 public:
  ValueComparer(const View::Unit& right, bool withTraits)
      : right_(right), withTraits_(withTraits) {}

  void operator()(const View::NilValue&) { equal = KindOf(right_) == Mek::kNil; }
  template <typename T>
  void operator()(const View::ScalarValue<T>& left) {
    equal = SameValue(left, right_);
  }
  template <typename T>
  void operator()(const View::ComplexValue<T>& left) {
    equal = SameValue(left, right_);
  }
  void operator()(const View::ArrayValue& left) {
    const View::ArrayValue* right = ArrayOf(right_);
    if (right == nullptr || left.Size() != right->Size()) return;
    const auto leftItems = CollectItems(left);
    const auto rightItems = CollectItems(*right);
    if (leftItems.size() != rightItems.size()) return;
    for (std::size_t i = 0; i < leftItems.size(); ++i) {
      if (!AreEqual(*leftItems[i], *rightItems[i], withTraits_)) return;
    }
    equal = true;
  }
  void operator()(const View::CompositeValue& left) {
    const View::CompositeValue* right = CompositeOf(right_);
    if (right == nullptr) return;
    const auto leftProperties = CollectProperties(left);
    if (leftProperties.size() != CollectProperties(*right).size()) return;
    for (const View::Property* property : leftProperties) {
      const View::Unit* other = FindProperty(right_, property->GetName());
      if (other == nullptr || !AreEqual(property->GetValue(), *other, withTraits_)) return;
    }
    equal = true;
  }

  bool equal = false;

 private:
  const View::Unit& right_;
  bool withTraits_;
};

class Digester {
 public:
  explicit Digester(std::string& out) : out_(out) {}

  void operator()(const View::NilValue&) { out_ += 'n'; }
  template <typename T>
  void operator()(const View::ScalarValue<T>& value) {
    T number = value.Get();
    if constexpr (std::is_floating_point_v<T>) {
      if (number == 0) number = 0;  // -0.0 equals 0.0
    }
    Append('s', &number, sizeof(number));
  }
  void operator()(const View::ComplexValue<Mek::Blob>& value) {
    Append('b', value.Get().data(), value.Get().size());
  }
  void operator()(const View::ComplexValue<Common::Guid>& value) {
    Append('g', &value.Get(), sizeof(Common::Guid));
  }
  void operator()(const View::ComplexValue<Common::String>& value) {
    Append('t', value.Get().data(), value.Get().size() * sizeof(char16_t));
  }
  void operator()(const View::ComplexValue<Common::Error>& value) {
    const std::uint32_t code = value.Get().GetCode();
    Append('e', &code, sizeof(code));
  }
  void operator()(const View::ArrayValue& value) {
    out_ += '[';
    for (const View::Unit* item : CollectItems(value)) out_ += ValueDigest(*item) + ',';
    out_ += ']';
  }
  void operator()(const View::CompositeValue& value) {
    std::vector<std::string> properties;
    for (const View::Property* property : CollectProperties(value)) {
      properties.push_back(std::string(property->GetName().GetText()) + '=' +
                           ValueDigest(property->GetValue()));
    }
    // Names are unique, so the order of the composite does not count.
    std::sort(properties.begin(), properties.end());
    out_ += '{';
    for (const std::string& property : properties) out_ += property + ',';
    out_ += '}';
  }

 private:
  // The kind's tag (each scalar type has its own size), the length, then the bytes.
  void Append(char tag, const void* bytes, std::size_t size) {
    out_ += tag;
    out_ += std::to_string(size) + ':';
    out_.append(static_cast<const char*>(bytes), size);
  }

  std::string& out_;
};

}  // namespace

std::vector<const View::Property*> PropertiesOf(const View::Unit& unit) {
  const View::CompositeValue* composite = CompositeOf(unit);
  return composite ? CollectProperties(*composite) : std::vector<const View::Property*>();
}

std::vector<const View::Unit*> ItemsOf(const View::Unit& unit) {
  const View::ArrayValue* array = ArrayOf(unit);
  return array ? CollectItems(*array) : std::vector<const View::Unit*>();
}

std::vector<const View::Trait*> TraitsOf(const View::Unit& unit) {
  return Collect<View::Trait>([&](auto& processor) { unit.GetTraits().ForEach(processor); });
}

std::vector<const View::Trait*> TraitsOf(const View::Unit& unit, const Mek::Name& name) {
  return Collect<View::Trait>(
      [&](auto& processor) { unit.GetTraits().ForEachNamed(name, processor); });
}

std::uint32_t KindOf(const View::Unit& unit) {
  KindReader kind;
  View::Detail::UnitVisitorAdaptor<KindReader> reader(kind);
  unit.Accept(reader);
  return kind.kind;
}

bool HasMarker(const View::Unit& unit, const Mek::Name& name) {
  bool found = false;
  auto check = [&found](const View::Trait& trait) {
    found = KindOf(trait.GetValue()) == Mek::kNil;
    return found;
  };
  auto processor = Mek::MakeItemProcessor<const View::Trait>(check);
  unit.GetTraits().ForEachNamed(name, processor);
  return found;
}

const View::Trait* FindTrait(const View::Unit& unit, const Mek::Name& name) {
  const View::Trait* found = nullptr;
  auto take = [&found](const View::Trait& trait) {
    found = &trait;
    return true;
  };
  auto processor = Mek::MakeItemProcessor<const View::Trait>(take);
  unit.GetTraits().ForEachNamed(name, processor);
  return found;
}

const View::Unit* FindProperty(const View::Unit& unit, const Mek::Name& name) {
  const View::CompositeValue* composite = CompositeOf(unit);
  if (composite == nullptr) return nullptr;
  const View::Unit* found = nullptr;
  auto take = [&found](const View::Property& property) {
    found = &property.GetValue();
    return true;
  };
  auto processor = Mek::MakeItemProcessor<const View::Property>(take);
  composite->Find(name, processor);
  return found;
}

std::optional<Common::String> StringOf(const View::Unit& unit) {
  const auto* value = ReachValue<const View::ComplexValue<Common::String>>(unit);
  if (value == nullptr) return std::nullopt;
  return value->Get();
}

std::optional<std::uint32_t> DwordOf(const View::Unit& unit) {
  const auto* value = ReachValue<const View::ScalarValue<std::uint32_t>>(unit);
  if (value == nullptr) return std::nullopt;
  return value->Get();
}

const View::CompositeValue* CompositeOf(const View::Unit& unit) {
  return ReachValue<const View::CompositeValue>(unit);
}

const View::ArrayValue* ArrayOf(const View::Unit& unit) {
  return ReachValue<const View::ArrayValue>(unit);
}

Construction::CompositeValue* CompositeOf(Construction::Unit& unit) {
  Reach<Construction::CompositeValue> reach;
  Construction::Detail::UnitVisitorAdaptor<Reach<Construction::CompositeValue>> builder(reach);
  unit.Accept(builder);
  return reach.found;
}

bool AreEqual(const View::Unit& left, const View::Unit& right, bool withTraits) {
  if (&left == &right) return true;
  ValueComparer comparer(right, withTraits);
  View::Detail::UnitVisitorAdaptor<ValueComparer> reader(comparer);
  left.Accept(reader);
  if (!comparer.equal) return false;
  return !withTraits || (TraitsIncluded(left, right) && TraitsIncluded(right, left));
}

std::string ValueDigest(const View::Unit& unit) {
  std::string digest;
  Digester digester(digest);
  View::Detail::UnitVisitorAdaptor<Digester> reader(digester);
  unit.Accept(reader);
  return digest;
}

UnitPtr CopyWithoutTraits(const View::Unit& unit) {
  UnitPtr copy = HostMek::CopyUnit(unit);
  // Names first: removing destroys the traits. Removing a name takes all its traits.
  std::vector<std::string> names;
  for (const View::Trait* trait : TraitsOf(*copy)) names.emplace_back(trait->GetName().GetText());
  for (std::string& name : names) copy->GetTraits().Remove(Mek::Name(std::move(name)));
  return copy;
}

void CopyTraits(const View::Unit& from, Construction::Unit& to) {
  const Construction::UnitFactory& factory = HostMek::GetUnitFactory();
  for (const View::Trait* trait : TraitsOf(from)) {
    to.GetTraits().Add(factory.CreateTrait(trait->GetName(), HostMek::CopyUnit(trait->GetValue())));
  }
}

}  // namespace HostAgent::Units
