// Tests of the views that hide or keep the traits of one name.
#include "enterprise/common/mek/sieve_traits_unit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/value_type_index.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::View {
namespace {

namespace Units = ::Mek::Test;
using Texts = std::vector<std::string>;

Units::UnitPtr Marked() {
  return Units::WithTrait(
      Units::WithTrait(
          Units::WithTrait(
              Units::Composite({{"a", Units::WithTrait(Units::Dword(1), "Nil", Units::Nil())}}),
              "Is", Units::String(u"X")),
          "Nil", Units::Nil()),
      "Removed", Units::Nil());
}

// Names handed by ForEachNamed, or by ForEach for a null name, up to the first `stopAt`.
Texts Walk(const Unit& unit, const char* name = nullptr, const char* stopAt = "") {
  Texts names;
  auto collect = [&](const Trait& trait) {
    names.emplace_back(trait.GetName().GetText());
    return names.back() == stopAt;
  };
  auto processor = MakeItemProcessor<const Trait>(collect);
  if (name) {
    unit.GetTraits().ForEachNamed(Name(std::string(name)), processor);
  } else {
    unit.GetTraits().ForEach(processor);
  }
  return names;
}

TEST(SieveTraitsUnitTest, ExcludedNameIsHiddenFromBothWalks) {
  Units::UnitPtr unit = Marked();
  const ExcludeTraitUnit view(*unit, Name(std::string("Nil")));
  EXPECT_EQ(Walk(view), (Texts{"Is", "Removed"}));
  EXPECT_EQ(Walk(view, "Nil"), Texts{});
  EXPECT_EQ(Walk(view, "Is"), Texts{"Is"});
  // A stop at the first shown trait ends the walk although hidden traits follow.
  EXPECT_EQ(Walk(view, nullptr, "Is"), Texts{"Is"});

  const ExcludeTraitUnit stacked(view, "Removed");
  EXPECT_EQ(Walk(stacked), Texts{"Is"});
  const SieveTraitsUnit kept(*unit, "Nil", false);
  EXPECT_EQ(Walk(kept), Texts{"Nil"});
  EXPECT_EQ(Walk(kept, "Is"), Texts{});
}

TEST(SieveTraitsUnitTest, ValueAndInsideAreTheWrappedUnitsOwn) {
  Units::UnitPtr unit = Marked();
  const ExcludeTraitUnit view(*unit, "Nil");
  EXPECT_EQ(Util::GetValueTypeIndex(view), kComposite);
  EXPECT_EQ(Units::CompositeValueOf(view), Units::CompositeValueOf(*unit));

  // Only the view's own traits are filtered; a copy through it leaves out the hidden ones.
  Units::UnitPtr copy = Util::CopyUnit(view, Units::Factory());
  EXPECT_EQ(Build::TraitTexts(*copy), (Texts{"Is=X", "Removed"}));
  EXPECT_EQ(Build::TraitTexts(Units::CompositeValueOf(*copy)->Enumerate().Current().GetValue()),
            Texts{"Nil"});
}

}  // namespace
}  // namespace Mek::View
