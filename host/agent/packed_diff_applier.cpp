// Host side: the applier of packed differences, written from the exchange format.
#include "host/agent/packed_diff_applier.h"

#include <string>
#include <utility>
#include <vector>

#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_compare.h"
#include "host/agent/object_store_control.h"
#include "host/agent/unit_values.h"
#include "host/mek/host_units.h"

namespace HostAgent {
namespace View = Mek::View;
namespace Construction = Mek::Construction;
using Units::UnitPtr;

namespace {

constexpr Mek::Name kPackedDiff = "PackedDiff";
constexpr Mek::Name kEmptyDiff = "EmptyDiff";
constexpr Mek::Name kTraitsOnlyDiff = "TraitsOnlyDiff";
constexpr Mek::Name kFullElementCopy = "FullElementCopy";
constexpr Mek::Name kFixedTraitedFullCopy = "FixedTraitedFullCopy";
constexpr Mek::Name kFullDiff = "FullDiff";
constexpr Mek::Name kPreviousValue = "PreviousValue";
constexpr Mek::Name kNewValue = "NewValue";
constexpr Mek::Name kAdded = "Added";
constexpr Mek::Name kRemoved = "Removed";

// Deeper patches than any stored object are refused rather than recursed into.
constexpr int kMaxDepth = 512;

[[noreturn]] void Refuse(const char* why) {
  throw Common::Error(kStoreBadRequest, why, ERROR_LOCATION);
}

Mek::Name Copy(const Mek::Name& name) { return Mek::Name(std::string(name.GetText())); }

bool IsEntry(const View::Trait& trait) {
  return Units::KindOf(trait.GetValue()) == Mek::kComposite &&
         Units::HasMarker(trait.GetValue(), kFullDiff);
}

bool IsMarked(const View::Unit& unit, const Mek::Name& marker) {
  return Units::KindOf(unit) == Mek::kNil && Units::HasMarker(unit, marker);
}

// The trait the difference names by its value: the same under the model's order, which is
// how the object's trait set tells its traits apart. IEEE equality would never find a value
// that holds a NaN.
bool IsSameTraitValue(const View::Unit& held, const View::Unit& named) {
  return Mek::Util::Compare(held, named) == 0;
}

// Drops every trait of `unit` named `name` whose value is `value`.
void RemoveTrait(Construction::Unit& unit, const Mek::Name& name, const View::Unit& value) {
  std::vector<UnitPtr> kept;
  bool removed = false;
  auto sort = [&](const View::Trait& trait) {
    if (IsSameTraitValue(trait.GetValue(), value)) {
      removed = true;
    } else {
      kept.push_back(HostMek::CopyUnit(trait.GetValue()));
    }
    return false;
  };
  auto processor = Mek::MakeItemProcessor<const View::Trait>(sort);
  unit.GetTraits().ForEachNamed(name, processor);
  if (!removed) return;
  unit.GetTraits().Remove(name);
  const Construction::UnitFactory& factory = HostMek::GetUnitFactory();
  for (UnitPtr& other : kept)
    unit.GetTraits().Add(factory.CreateTrait(Copy(name), std::move(other)));
}

// Adds a trait `name` holding a copy of `value` unless an equal one is there.
void AddTrait(Construction::Unit& unit, const Mek::Name& name, const View::Unit& value) {
  bool present = false;
  auto find = [&](const View::Trait& existing) {
    present = IsSameTraitValue(existing.GetValue(), value);
    return present;
  };
  auto processor = Mek::MakeItemProcessor<const View::Trait>(find);
  unit.GetTraits().ForEachNamed(name, processor);
  if (!present) {
    unit.GetTraits().Add(
        HostMek::GetUnitFactory().CreateTrait(Copy(name), HostMek::CopyUnit(value)));
  }
}

// N's traits: O's less the removed entries' values plus the added ones'. The entries form
// two sets, whatever their order among the difference's traits: a value that the difference
// removes and adds again (one holding a NaN is unequal to itself) stays. The difference's
// other traits must be markers of the format.
void ApplyTraits(const View::Unit& old, const View::Unit& diff, Construction::Unit& result,
                 bool root) {
  Units::CopyTraits(old, result);
  struct Entry {
    const Mek::Name* name;
    const View::Unit* value;
  };
  std::vector<Entry> additions;
  for (const View::Trait* trait : Units::TraitsOf(diff)) {
    const Mek::Name& name = trait->GetName();
    if (!IsEntry(*trait)) {
      const bool marker = Units::KindOf(trait->GetValue()) == Mek::kNil &&
                          (name == kTraitsOnlyDiff || (root && name == kPackedDiff));
      if (!marker) Refuse("the difference carries a trait that is neither entry nor marker");
      continue;
    }
    const View::Unit* previous = Units::FindProperty(trait->GetValue(), kPreviousValue);
    const View::Unit* next = Units::FindProperty(trait->GetValue(), kNewValue);
    if (previous == nullptr || next == nullptr) Refuse("a trait entry lacks one of its sides");
    if (IsMarked(*next, kRemoved)) {
      RemoveTrait(result, name, *previous);
    } else if (IsMarked(*previous, kAdded)) {
      additions.push_back({&name, next});
    } else {
      Refuse("a trait entry is neither an addition nor a removal");
    }
  }
  for (const Entry& addition : additions) AddTrait(result, *addition.name, *addition.value);
}

UnitPtr Apply(const View::Unit& old, const View::Unit& diff, bool root, int depth);

bool IsMarkerName(const Mek::Name& name) {
  for (const Mek::Name& marker : {kPackedDiff, kEmptyDiff, kTraitsOnlyDiff, kFullElementCopy,
                                  kFixedTraitedFullCopy, kFullDiff, kAdded, kRemoved}) {
    if (name == marker) return true;
  }
  return false;
}

// Whether anything below a composite's top carries a marker of the format: a new value
// never does (the plug-in refuses such values), a composite part does.
bool CarriesMarkers(const View::Unit& composite) {
  std::vector<const View::Unit*> pending;
  for (const View::Property* property : Units::PropertiesOf(composite)) {
    pending.push_back(&property->GetValue());
  }
  while (!pending.empty()) {
    const View::Unit& unit = *pending.back();
    pending.pop_back();
    for (const View::Trait* trait : Units::TraitsOf(unit)) {
      if (IsMarkerName(trait->GetName())) return true;
      pending.push_back(&trait->GetValue());
    }
    for (const View::Property* property : Units::PropertiesOf(unit)) {
      pending.push_back(&property->GetValue());
    }
    for (const View::Unit* item : Units::ItemsOf(unit)) pending.push_back(item);
  }
  return false;
}

// O's properties, with those the composite part names removed, added or changed.
UnitPtr ApplyComposite(const View::Unit& old, const View::Unit& diff, int depth) {
  UnitPtr result = Units::CopyWithoutTraits(old);
  Construction::CompositeValue& properties = *Units::CompositeOf(*result);
  const Construction::UnitFactory& factory = HostMek::GetUnitFactory();
  for (const View::Property* change : Units::PropertiesOf(diff)) {
    const Mek::Name& name = change->GetName();
    const View::Unit& value = change->GetValue();
    const View::Unit* before = Units::FindProperty(old, name);
    if (IsMarked(value, kRemoved)) {
      if (before == nullptr) Refuse("the difference removes a property the object lacks");
      properties.Remove(name);
    } else if (Units::HasMarker(value, kAdded)) {
      if (before != nullptr) Refuse("the difference adds a property the object has");
      UnitPtr added = HostMek::CopyUnit(value);
      added->GetTraits().Remove(kAdded);
      properties.Set(factory.CreateProperty(Copy(name), std::move(added)));
    } else {
      if (before == nullptr) Refuse("the difference changes a property the object lacks");
      properties.Set(factory.CreateProperty(Copy(name), Apply(*before, value, false, depth + 1)));
    }
  }
  return result;
}

UnitPtr Apply(const View::Unit& old, const View::Unit& diff, bool root, int depth) {
  if (depth > kMaxDepth) Refuse("the difference is nested too deep");
  if (Units::HasMarker(diff, kFixedTraitedFullCopy)) {
    // N whole: its items and all its traits, less the markers of the format.
    UnitPtr result = HostMek::CopyUnit(diff);
    result->GetTraits().Remove(kFixedTraitedFullCopy);
    result->GetTraits().Remove(kFullElementCopy);
    if (root) result->GetTraits().Remove(kPackedDiff);
    return result;
  }
  UnitPtr result;
  const View::CompositeValue* part = Units::CompositeOf(diff);
  if (Units::HasMarker(diff, kTraitsOnlyDiff)) {
    if (part == nullptr) Refuse("a traits-only difference is no composite");
    result = Units::CopyWithoutTraits(old);
  } else if (part != nullptr && Units::CompositeOf(old) != nullptr) {
    result = ApplyComposite(old, diff, depth);
  } else if (part != nullptr && CarriesMarkers(diff)) {
    // A composite part made against a composite: it does not fit this object.
    Refuse("the difference was made for a composite and the object is none");
  } else {
    result = Units::CopyWithoutTraits(diff);
  }
  ApplyTraits(old, diff, *result, root);
  return result;
}

}  // namespace

std::unique_ptr<Construction::Unit> ApplyPackedDiff(const View::Unit& stored,
                                                    const View::Unit& patch) {
  if (!Units::HasMarker(patch, kPackedDiff)) Refuse("the patch is not a packed difference");
  if (Units::HasMarker(patch, kEmptyDiff)) {
    if (Units::KindOf(patch) != Mek::kNil) Refuse("an empty difference that is not nil");
    return HostMek::CopyUnit(stored);
  }
  return Apply(stored, patch, true, 0);
}

}  // namespace HostAgent
