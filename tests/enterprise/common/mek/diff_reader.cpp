// The host's side of a difference for tests: the new unit rebuilt by the reading rules.
#include "tests/enterprise/common/mek/diff_reader.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_value_cast_visitor.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Test {
namespace {

using UnitPtr = std::unique_ptr<Construction::Unit>;

bool IsMarker(const View::Unit& value) {
  return Util::GetValueTypeIndex(value) == kNil && !Util::HasTraits(value);
}

bool HasMarker(const View::Unit& unit, const char* name) {
  bool found = false;
  auto check = [&found](const View::Trait& trait) {
    found = IsMarker(trait.GetValue());
    return found;
  };
  auto processor = MakeItemProcessor<const View::Trait>(check);
  unit.GetTraits().ForEachNamed(Name(std::string(name)), processor);
  return found;
}

const View::CompositeValue* CompositeOf(const View::Unit& unit) {
  Util::Detail::UnitValueCastVisitor<const View::CompositeValue, View::NullVisitor> cast;
  unit.Accept(cast);
  return cast.Get();
}

class Reader {
 public:
  explicit Reader(const Construction::UnitFactory& factory) noexcept : factory_(factory) {}

  UnitPtr Read(const View::Unit& oldUnit, const View::Unit& diff) const {
    if (HasMarker(diff, "FixedTraitedFullCopy")) {
      UnitPtr result = Util::CopyValue(diff, factory_);
      CopyTraitsExcept(diff, *result, {"FullElementCopy", "FixedTraitedFullCopy", "PackedDiff"});
      return result;
    }
    UnitPtr result;
    const View::CompositeValue* part = CompositeOf(diff);
    if (HasMarker(diff, "TraitsOnlyDiff")) {
      result = Util::CopyValue(oldUnit, factory_);
    } else if (part && Util::IsComposite(oldUnit)) {
      result = Util::CopyValue(oldUnit, factory_);
      auto apply = [&](const View::Property& changed) {
        ApplyProperty(oldUnit, changed, *result);
        return false;
      };
      auto processor = MakeItemProcessor<const View::Property>(apply);
      part->ForEach(processor);
    } else {
      result = Util::CopyValue(diff, factory_);
    }
    ApplyEntries(oldUnit, diff, *result);
    return result;
  }

 private:
  void ApplyProperty(const View::Unit& oldUnit, const View::Property& changed,
                     Construction::Unit& result) const {
    const View::Unit& value = changed.GetValue();
    if (Util::GetValueTypeIndex(value) == kNil && HasMarker(value, "Removed")) {
      Util::DeleteProperty(result, changed.GetName());
    } else if (HasMarker(value, "Added")) {
      UnitPtr added = Util::CopyValue(value, factory_);
      CopyTraitsExcept(value, *added, {"Added"});
      Util::AddProperty(result, changed.GetName(), std::move(added), factory_);
    } else {
      const View::Unit& oldValue = Util::GetExistingProperty(oldUnit, changed.GetName()).GetValue();
      Util::AddProperty(result, changed.GetName(), Read(oldValue, value), factory_);
    }
  }

  void CopyTraitsExcept(const View::Unit& source, Construction::Unit& target,
                        const std::set<std::string>& skipped) const {
    auto copy = [&](const View::Trait& trait) {
      if (!skipped.count(trait.GetName().GetText())) {
        Util::AddTrait(target, trait.GetName(), Util::CopyUnit(trait.GetValue(), factory_),
                       factory_);
      }
      return false;
    };
    auto processor = MakeItemProcessor<const View::Trait>(copy);
    source.GetTraits().ForEach(processor);
  }

  // The old unit's traits less the removed ones, then the added ones.
  void ApplyEntries(const View::Unit& oldUnit, const View::Unit& diff,
                    Construction::Unit& target) const {
    std::vector<std::pair<std::string, const View::Unit*>> removed;
    std::vector<std::pair<Name, const View::Unit*>> added;
    auto collect = [&](const View::Trait& trait) {
      const View::Unit& entry = trait.GetValue();
      if (!Util::IsComposite(entry) || !HasMarker(entry, "FullDiff")) return false;
      const View::Unit& previous =
          Util::GetExistingProperty(entry, Name("PreviousValue")).GetValue();
      const View::Unit& next = Util::GetExistingProperty(entry, Name("NewValue")).GetValue();
      if (HasMarker(next, "Removed")) removed.emplace_back(trait.GetName().GetText(), &previous);
      if (HasMarker(previous, "Added")) added.emplace_back(trait.GetName(), &next);
      return false;
    };
    auto entries = MakeItemProcessor<const View::Trait>(collect);
    diff.GetTraits().ForEach(entries);
    // A removed trait is named by its value, found by the model's order as the trait set
    // tells its traits apart: equality would never find a value that holds a NaN.
    auto keep = [&](const View::Trait& trait) {
      const bool gone = std::any_of(removed.begin(), removed.end(), [&](const auto& entry) {
        return entry.first == trait.GetName().GetText() &&
               Util::Compare(*entry.second, trait.GetValue()) == 0;
      });
      if (!gone) {
        Util::AddTrait(target, trait.GetName(), Util::CopyUnit(trait.GetValue(), factory_),
                       factory_);
      }
      return false;
    };
    auto kept = MakeItemProcessor<const View::Trait>(keep);
    oldUnit.GetTraits().ForEach(kept);
    for (const auto& [name, value] : added) {
      Util::AddTrait(target, name, Util::CopyUnit(*value, factory_), factory_);
    }
  }

  const Construction::UnitFactory& factory_;
};

}  // namespace

std::unique_ptr<Construction::Unit> ReadPackedDiff(const View::Unit& oldUnit,
                                                   const View::Unit& packed,
                                                   const Construction::UnitFactory& factory) {
  if (HasMarker(packed, "EmptyDiff")) return Util::CopyUnit(oldUnit, factory);
  return Reader(factory).Read(oldUnit, packed);
}

}  // namespace Mek::Test
