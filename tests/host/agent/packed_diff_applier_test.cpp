// Tests of the store's applier against the plug-in's packed differences, and of the patches
// it refuses.
#include "host/agent/packed_diff_applier.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_difference.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_printer.h"
#include "host/agent/component_registry.h"
#include "host/agent/object_store_control.h"
#include "host/mek/host_units.h"
#include "tests/host/agent/store_test_units.h"

namespace HostAgent::StoreTest {
namespace {

using Mek::Util::FluentUnitBuilder;
using Fill = std::function<FluentUnitBuilder(FluentUnitBuilder)>;

// Closes the root unit that the fill left open. A fill therefore opens one unit more than it ends:
// `b.DWord(5)` has no End of its own, and a fill that ended its root would leave this End without
// a match.
UnitPtr Make(const Fill& fill) { return fill(Build()).End().GetUnit(); }

// Turns the model's UTF-16 dump into UTF-8, so that it can be streamed into gtest's messages and
// traces.
std::string Print(const Mek::View::Unit& unit) {
  std::string text;
  Common::ConvertUtf16ToUtf8(text, Mek::Util::PrintUnit(unit).c_str());
  return text;
}

// A composite with the given dword properties, in the order given.
Fill Dwords(std::initializer_list<std::pair<const char*, std::uint32_t>> properties) {
  // Copies names and values out of the initializer list, whose backing array may be gone by the
  // time the returned lambda runs.
  std::vector<std::pair<std::string, std::uint32_t>> kept(properties.begin(), properties.end());
  return [kept](FluentUnitBuilder b) {
    b = b.Composite();
    // End closes the property's value and leads back to the composite, which stays open for Make
    // or for more traits.
    for (const auto& [name, value] : kept) b = b.Property(Mek::Name(name)).DWord(value).End();
    return b;
  };
}

// Builds an array unit, by default without traits. `trait` marks the array itself, while
// `tracedItem` is the zero-based index of an item to mark: Array({1, 2}, nullptr, 0, 1) marks the
// item with value 2. The default index 99 lies past the end of the arrays used here, so it marks
// none.
Fill Array(std::initializer_list<std::uint32_t> items, const char* trait = nullptr,
           std::uint32_t traitValue = 0, std::size_t tracedItem = 99) {
  std::vector<std::uint32_t> kept(items);
  // Constructing a std::string from a null pointer is undefined, so null becomes the empty string,
  // which below means no trait.
  std::string traitName = trait ? trait : "";
  return [=](FluentUnitBuilder b) {
    b = b.Array();
    for (std::size_t i = 0; i < kept.size(); ++i) {
      b = b.DWord(kept[i]);
      // The item is still open at this point, so the trait belongs to it and not to the array.
      if (i == tracedItem) b = b.Trait("Mark").Nil().End();
      b = b.End();
    }
    // All items are closed by now, so this trait lands on the array unit.
    if (!traitName.empty()) b = b.Trait(Mek::Name(traitName)).DWord(traitValue).End();
    return b;
  };
}

// Builds a record under the fixed key 7, with a trait on a property and a blob. The last blob byte
// follows `os`, so going from os 1 to 2 changes two properties, "OS" and "Blob". `version` is
// captured as a pointer and must outlive the fill, as a string literal does.
Fill Record(const char16_t* version, std::uint32_t os, bool withFlag = false) {
  return [=](FluentUnitBuilder b) {
    // MarkedKey opens the key composite as the value of "ID" and returns with it still open; the
    // End after it leads back to the record.
    b = MarkedKey(b.Composite().Trait("Is").String(u"AutoUpdate::Dto::Update").End().Property("ID"),
                  7)
            .End()
            .Property("Version")
            .String(version)
            .Trait("Nil")
            .Nil()
            .End()
            .End()
            .Property("OS")
            .DWord(os)
            .End()
            .Property("Blob")
            .Blob(Mek::Blob{1, 2, static_cast<unsigned char>(os)})
            .End();
    if (withFlag) b = b.Property("AllMachinesUpdated").Boolean(true).End();
    return b;
  };
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One old and one new state, kept as fills so that the test builds its units afresh; `name`
// identifies the row in a failure.
struct Pair {
  const char* name;
  Fill old;
  Fill next;
};

// Rows may hold a NaN on the old side only: the result is checked against the new unit with
// AreUnitsEqual, which would report a NaN there as a mismatch even after a correct patch.
const Pair kPairs[] = {
    {"equal records", Record(u"1.0", 1), Record(u"1.0", 1)},
    {"changed scalar", [](auto b) { return b.DWord(5); }, [](auto b) { return b.DWord(6); }},
    {"changed kind", [](auto b) { return b.DWord(5); }, [](auto b) { return b.String(u"five"); }},
    {"removed, changed and added properties", Dwords({{"a", 1}, {"b", 2}}),
     Dwords({{"b", 3}, {"c", 4}})},
    {"nested trait change",
     [](auto b) {
       // The value of "p" is the same on both sides and only its trait T goes from 1 to 2, so the
       // change sits on a property whose own content is equal.
       return b.Composite()
           .Property("p")
           .Unit(*Make(Dwords({{"q", 1}})))
           .Trait("T")
           .DWord(1)
           .End()
           .End();
     },
     [](auto b) {
       return b.Composite()
           .Property("p")
           .Unit(*Make(Dwords({{"q", 1}})))
           .Trait("T")
           .DWord(2)
           .End()
           .End();
     }},
    {"changed item", Array({1, 2}), Array({1, 3})},
    {"grown array", Array({1}), Array({1, 2})},
    {"item trait only", Array({1, 2}), Array({1, 2}, nullptr, 0, 1)},
    {"array unit trait only", Array({1, 2}, "Size", 2), Array({1, 2}, "Size", 3)},
    {"changed array keeps new traits", Array({1, 2}, "Size", 2), Array({1, 2, 3}, "Size", 3)},
    {"array replacing a scalar", [](auto b) { return b.DWord(1).Trait("A").DWord(1).End(); },
     Array({4, 5}, "A", 2)},
    {"added trait", [](auto b) { return b.DWord(1); },
     [](auto b) { return b.DWord(1).Trait("A").String(u"x").End(); }},
    {"removed trait", [](auto b) { return b.DWord(1).Trait("A").Nil().End(); },
     [](auto b) { return b.DWord(1); }},
    {"removed trait holding a NaN",
     [](auto b) { return b.DWord(1).Trait("A").Double(kNaN).End().Trait("A").DWord(3).End(); },
     [](auto b) { return b.DWord(1).Trait("A").DWord(3).End(); }},
    {"removed composite trait holding a NaN",
     [](auto b) {
       // The NaN sits one level down, in a property of the trait's composite value, so the trait
       // is unequal to itself only through its content.
       return b.DWord(1).Trait("A").Composite().Property("x").Double(kNaN).End().End().End();
     },
     [](auto b) { return b.DWord(1); }},
    {"one of two traits of a name removed",
     [](auto b) { return b.DWord(1).Trait("A").DWord(1).End().Trait("A").DWord(2).End(); },
     [](auto b) { return b.DWord(1).Trait("A").DWord(1).End(); }},
    {"scalar changing and gaining a trait", [](auto b) { return b.DWord(1); },
     [](auto b) { return b.DWord(2).Trait("A").DWord(1).End(); }},
    {"nil to a record", [](auto b) { return b.Nil(); }, Record(u"1.0", 1)},
    {"record to nil", Record(u"1.0", 1), [](auto b) { return b.Nil(); }},
    {"property turning from composite to array",
     [](auto b) {
       return b.Composite().Property("p").Unit(*Make(Dwords({{"q", 1}}))).End();
     },
     [](auto b) { return b.Composite().Property("p").Unit(*Make(Array({1}))).End(); }},
};

TEST(PackedDiffApplier, RebuildsTheNewUnitFromThePluginsDifference) {
  for (const Pair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    const UnitPtr old = Make(pair.old);
    const UnitPtr next = Make(pair.next);
    // The store holds its own copy; the plug-in diffs the copy it was reported.
    const UnitPtr stored = HostMek::CopyUnit(*old);
    const UnitPtr patch = Mek::Util::MakePackedDiff(*old, *next, InMemory());
    const UnitPtr applied = ApplyPackedDiff(*stored, *patch);
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*applied, *next)) << "patch:\n"
                                                           << Print(*patch) << "applied:\n"
                                                           << Print(*applied);
  }
}

// A trait value holding a NaN is unequal to itself, so the difference of two copies of one
// unit both removes and adds that trait; whatever order its entries come in, the trait stays.
// AreUnitsEqual cannot say so (NaN again), the model's order can.
TEST(PackedDiffApplier, KeepsATraitThatTheDifferenceRemovesAndAddsAgain) {
  // The entries' order follows their sides: a NaN trait named below "Removed" puts the added
  // entry first, one named above it the removed entry.
  const Fill units[] = {
      [](auto b) { return b.DWord(1).Trait("a").Nil().Trait("A").Double(kNaN).End().End(); },
      [](auto b) { return b.DWord(1).Trait("a").Nil().Trait("x").Double(kNaN).End().End(); },
      [](auto b) { return b.DWord(1).Trait("a").Double(kNaN).End(); },
      [](auto b) {
        // Two traits share the name "a", and only the first holds a NaN, in a trait of its own.
        // The second, with value 2, must come through beside it.
        return b.Composite()
            .Trait("a")
            .Nil()
            .Trait("N")
            .Double(kNaN)
            .End()
            .End()
            .Trait("a")
            .DWord(2)
            .End()
            .Property("p")
            .DWord(1)
            .End();
      },
      [](auto b) {
        return b.DWord(1).Trait("a").Composite().Property("x").Double(kNaN).End().End().End();
      },
  };
  for (const Fill& fill : units) {
    const UnitPtr unit = Make(fill);
    SCOPED_TRACE(Print(*unit));
    const UnitPtr stored = HostMek::CopyUnit(*unit);
    // Filling a second time gives a separate unit with the same content, so what the difference
    // reports as changed stems from the NaN alone.
    const UnitPtr patch = Mek::Util::MakePackedDiff(*unit, *Make(fill), InMemory());
    const UnitPtr applied = ApplyPackedDiff(*stored, *patch);
    EXPECT_EQ(Mek::Util::Compare(*applied, *unit), 0) << "patch:\n"
                                                      << Print(*patch) << "applied:\n"
                                                      << Print(*applied);
  }
}

// Takes the same patches through the store: seed a record, update it by key, then read it back.
// The rows change the version, add the flag, drop it again, and change nothing.
TEST(PackedDiffApplier, StoredRecordsBecomeTheNewRecordThroughUpdate) {
  const std::pair<Fill, Fill> records[] = {
      {Record(u"1.0", 1), Record(u"2.0", 1)},
      {Record(u"1.0", 1), Record(u"1.0", 2, true)},
      {Record(u"1.0", 1, true), Record(u"3.0", 3)},
      {Record(u"1.0", 1), Record(u"1.0", 1)},
  };
  ComponentRegistry registry;
  ObjectStore& store = registry.GetObjectStore();
  // Inline completion lets the test read the handler's result right after Update, without a Wait.
  store.SetCompletion(StoreCompletion::kInline);
  for (const auto& [oldFill, newFill] : records) {
    // Every record here has key 7, so the store is emptied each round; index 0 is then the record
    // just seeded.
    store.ClearRecords();
    const UnitPtr old = Make(oldFill);
    const UnitPtr next = Make(newFill);
    store.Seed(*old);
    RecordingHandler updated;
    // The difference is taken from the record as the store holds it, and the key 7 matches the one
    // that Record writes.
    store.Update(*MakeKey(7),
                 *Mek::Util::MakePackedDiff(*store.GetRecords()[0].object, *next, InMemory()),
                 updated);
    EXPECT_EQ(updated.Code(), 0U);
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*store.GetRecords()[0].object, *next));
  }
}

// A packed composite part holding the one property `name` with `value`.
Fill PackedPart(const char* name, Fill value) {
  std::string kept = name;
  return [=](FluentUnitBuilder b) {
    // `value` leaves the property's value open and this End closes it, so the marked composite
    // remains open for Make.
    return value(b.Composite().Trait("PackedDiff").Nil().End().Property(Mek::Name(kept))).End();
  };
}

// A packed traits-only difference with one entry for the trait "A".
Fill PackedEntry(Fill previous, Fill next) {
  // Either side may be null, which leaves its property out of the entry.
  return [=](FluentUnitBuilder b) {
    b = b.Composite()
            .Trait("PackedDiff")
            .Nil()
            .End()
            .Trait("TraitsOnlyDiff")
            .Nil()
            .End()
            .Trait("A")
            .Composite()
            .Trait("FullDiff")
            .Nil()
            .End();
    // An empty std::function tests false, so PackedEntry(added, nullptr) yields an entry with
    // "PreviousValue" but no "NewValue".
    if (previous) b = previous(b.Property("PreviousValue")).End();
    if (next) b = next(b.Property("NewValue")).End();
    return b.End();
  };
}

// Each patch must make the applier throw an Error with the code kStoreBadRequest. The stored
// object has the one property "a", so "a" stands for a property it has and "z" for one it lacks.
TEST(PackedDiffApplier, RefusesPatchesThatDoNotFitTheStoredObject) {
  const UnitPtr stored = HostMek::CopyUnit(*Make(Dwords({{"a", 1}})));
  // A removed or added side is a nil unit with a marker trait, whereas `two` below has no marker
  // and so reads as a plain new value.
  auto removed = [](FluentUnitBuilder b) { return b.Nil().Trait("Removed").Nil().End(); };
  auto added = [](FluentUnitBuilder b) { return b.Nil().Trait("Added").Nil().End(); };
  auto two = [](FluentUnitBuilder b) { return b.DWord(2); };
  const std::pair<const char*, Fill> patches[] = {
      {"not packed", Dwords({{"a", 2}})},
      {"empty difference that is not nil",
       [](auto b) {
         // The unit has the marker of an empty difference, but its value is a composite instead of
         // nil.
         return b.Composite().Trait("PackedDiff").Nil().End().Trait("EmptyDiff").Nil().End();
       }},
      {"removes a property the object lacks", PackedPart("z", removed)},
      {"adds a property the object has",
       PackedPart("a", [](auto b) { return b.DWord(2).Trait("Added").Nil().End(); })},
      {"changes a property the object lacks", PackedPart("z", two)},
      {"entry without its new value", PackedEntry(added, nullptr)},
      {"entry with two values", PackedEntry(two, two)},
      {"foreign trait",
       [](auto b) {
         return b.DWord(2).Trait("PackedDiff").Nil().End().Trait("Strange").Nil().End();
       }},
      {"traits-only difference that is no composite",
       [](auto b) {
         return b.DWord(2).Trait("PackedDiff").Nil().End().Trait("TraitsOnlyDiff").Nil().End();
       }},
  };
  for (const auto& [name, fill] : patches) {
    SCOPED_TRACE(name);
    const UnitPtr patch = Make(fill);
    try {
      ApplyPackedDiff(*stored, *patch);
      // Reached only if the applier did not throw; the failure is recorded and the loop goes on
      // with the next patch.
      ADD_FAILURE() << "applied:\n" << Print(*patch);
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kStoreBadRequest);
    }
  }
}

// A difference made for another base: its composite part, with its markers, would become
// the stored object's value.
TEST(PackedDiffApplier, RefusesACompositePartForAnObjectThatIsNoComposite) {
  // The patch is well formed for its own base: it removes "a", changes "b" from 2 to 3 and adds
  // "c". Only the object it is applied to is wrong.
  const UnitPtr composite = Make(Dwords({{"a", 1}, {"b", 2}}));
  const UnitPtr changed = Make(Dwords({{"b", 3}, {"c", 4}}));
  const UnitPtr patch = Mek::Util::MakePackedDiff(*composite, *changed, InMemory());
  // A scalar, a nil and an array: none is a composite, so none has properties for the patch's
  // parts to act on.
  const Fill bases[] = {
      [](auto b) { return b.DWord(5); },
      [](auto b) { return b.Nil(); },
      Array({1, 2}),
  };
  for (const Fill& base : bases) {
    const UnitPtr stored = HostMek::CopyUnit(*Make(base));
    SCOPED_TRACE(Print(*stored));
    try {
      // The result is kept so that a failure can print what the applier built.
      const UnitPtr applied = ApplyPackedDiff(*stored, *patch);
      ADD_FAILURE() << "applied:\n" << Print(*applied);
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), kStoreBadRequest);
    }
  }
}

}  // namespace
}  // namespace HostAgent::StoreTest
