// Tests of the depth bound at the construction layer's entry points, for every kind of
// nesting: arrays in arrays, trait values in trait values and composites in composites.
#include "enterprise/common/mek/nesting_limit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enterprise/common/mek/assign.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/serialize/mek_deserializer.h"
#include "enterprise/common/mek/unit_difference.h"
#include "enterprise/common/mek/unit_match.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using namespace Test;

enum class Nesting { kArray, kTrait, kComposite };

const char* NameOf(Nesting nesting) {
  switch (nesting) {
    case Nesting::kArray:
      return "arrays";
    case Nesting::kTrait:
      return "trait values";
    case Nesting::kComposite:
      return "composites";
  }
  return "";
}

// A dword `levels` levels below the top, each level one unit of the given kind of nesting.
UnitPtr Deep(Nesting nesting, std::uint32_t levels) {
  UnitPtr unit = Dword(1);
  for (std::uint32_t i = 0; i < levels; ++i) {
    switch (nesting) {
      case Nesting::kArray:
        unit = Array({std::move(unit)});
        break;
      case Nesting::kTrait:
        unit = WithTrait(Nil(), "T", std::move(unit));
        break;
      case Nesting::kComposite:
        unit = Composite({{"N", std::move(unit)}});
        break;
    }
  }
  return unit;
}

const Construction::UnitFactory& InMemory() { return *GetInMemoryUnitFactory(); }

// Each entry point with `deep` where a unit from outside may come in.
struct EntryPoint {
  const char* name;
  const char* function;
  std::function<void(const View::Unit& deep)> call;
};

std::vector<EntryPoint> EntryPoints() {
  return {
      {"Assign of a deep array item", "AssignProperty",
       [](const View::Unit& deep) {
         const UnitPtr target = Util::CopyUnit(*Array(), InMemory());
         Util::Assign(*target, *Array({Util::CopyUnit(deep, Factory())}), InMemory());
       }},
      {"Assign into a deep unit", "AssignProperty",
       [](const View::Unit& deep) {
         const UnitPtr target = Util::CopyUnit(deep, InMemory());
         Util::Assign(*target, *Util::CopyUnit(deep, Factory()), InMemory());
       }},
      {"MakePackedDiff of a deep stored object", "MakeDiff",
       [](const View::Unit& deep) { Util::MakePackedDiff(deep, *Nil(), InMemory()); }},
      {"MakeDiff to a deep unit", "MakeDiff",
       [](const View::Unit& deep) { Util::MakeDiff(*Dword(0), deep, InMemory()); }},
      {"Match of a deep source", "Match", [](const View::Unit& deep) { Match(deep, *Nil()); }},
      {"Match against a deep pattern", "Match",
       [](const View::Unit& deep) { Match(*Nil(), deep); }},
      {"LoadUnit", "LoadUnit",
       [](const View::Unit& deep) {
         std::unique_ptr<Construction::Unit> loaded;
         Serialization::CreateDeserializer(&deep, 0, &InMemory())
             ->LoadUnit(::Serialization::ElementTag("Root"), loaded);
       }},
      {"FluentUnitBuilder::Unit", "Unit",
       [](const View::Unit& deep) {
         Util::MakeUnitBuilder(InMemory()).Composite().Property("P").Unit(deep).End().End();
       }},
  };
}

TEST(NestingLimitTest, EveryEntryPointRefusesUnitsNestedBeyondTheLimitOfAnyKind) {
  for (const Nesting nesting : {Nesting::kArray, Nesting::kTrait, Nesting::kComposite}) {
    const UnitPtr deep = Deep(nesting, 300);
    for (const EntryPoint& entry : EntryPoints()) {
      SCOPED_TRACE(std::string(entry.name) + " over " + NameOf(nesting));
      try {
        entry.call(*deep);
        ADD_FAILURE() << "no error";
      } catch (const ModuleError& error) {
        EXPECT_EQ(error.GetCode(), kNestingTooDeepErrorCode);
        EXPECT_STREQ(error.GetHead()->function, entry.function);
        EXPECT_EQ(error.GetNumberField("TraceLevel"), 1);
      }
    }
  }
}

TEST(NestingLimitTest, TheLimitItselfIsAllowedAndOneMoreRefused) {
  for (const Nesting nesting : {Nesting::kArray, Nesting::kTrait, Nesting::kComposite}) {
    SCOPED_TRACE(NameOf(nesting));
    Detail::EnsureNestingWithinLimit(*Deep(nesting, kMaxNestingDepth), ERROR_LOCATION);
    EXPECT_THROW(
        Detail::EnsureNestingWithinLimit(*Deep(nesting, kMaxNestingDepth + 1), ERROR_LOCATION),
        ModuleError);
  }
}

}  // namespace
}  // namespace Mek
