// Benchmarks of the plain-object model against nlohmann::json on records of the same content.
//
// A record is a composite of N properties p00000, p00001, ... of mixed kinds: dword, qword,
// a 24-character string, guid, bool and double in turn; every 16th property is a composite of
// 8 such fields instead, every 32nd an array of 8 dwords; the root carries the trait "Is".
// The JSON document holds the same values under the same keys (the GUID as its text, the
// trait as the member "Is"). After the runs a table gives, for each operation and N, the
// time of one run (a Lookup run looks up 1024 names), the model's time over the JSON time,
// and for the copies the calls of the global operator new per unit of the record (a/u),
// the destruction of the copy included. Copies into the host's factory measure the
// stand-in's units, not the plug-in's. Print renders the record as the model's text dump
// against the JSON text indented by one blank; Walk hands it to a walker as an event stream
// against a recursive walk of the JSON that counts the same events.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/common/string.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/hierarchy_walk.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/view_unit_factory.h"

// Every allocation of the program is counted; the benchmarks run on one thread.
namespace {
// Constant initialisation sets the counter before any constructor of a static object runs, so
// allocations made ahead of main already find a valid zero to count from.
constinit std::size_t g_allocations = 0;

// Backs both replaced forms of operator new. A request for zero bytes is raised to one, because
// malloc(0) may return null, and that would be taken here for exhausted memory and thrown as
// bad_alloc.
void* CountedAllocate(std::size_t size) {
  ++g_allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
}  // namespace

// The replacements belong together: blocks come from malloc, so each delete below must hand them
// to free. Replacing only one side would mix two allocators.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
// The sized forms ignore the size, since free finds it by itself. Deallocations are not counted.
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

using Json = nlohmann::json;
using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;

// Values of N. The smallest record, 16, has one composite at index 15 and no array; the first
// array appears at index 31.
constexpr int kSizes[] = {16, 256, 4096, 65536};
// GetFixture draws this many names, and the lookup benchmarks report the same number as items per
// pass, so the two must stay in step.
constexpr int kLookups = 1024;
constexpr char kIsValue[] = "Bench::Record";

// ---- Content, shared by both sides ----------------------------------------------------

std::string PropertyName(int index) {
  // Padding to five digits keeps every name up to p99999 at six characters and makes text order
  // equal to numeric order; the largest index used is 65535.
  char text[16];
  std::snprintf(text, sizeof text, "p%05d", index);
  return text;
}

std::string FieldName(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "f%d", index);
  return text;
}

// The product wraps modulo 2^32, which is well defined for unsigned types: index 1 gives
// 2654435761, index 2 gives 1013904226. The factor is odd, so different indexes give different
// values.
std::uint32_t DwordOf(int index) { return static_cast<std::uint32_t>(index) * 2654435761U; }
// One is added so that index 0 does not yield zero.
std::uint64_t QwordOf(int index) {
  return static_cast<std::uint64_t>(index + 1) * 0x9E3779B97F4A7C15ULL;
}
double DoubleOf(int index) { return index * 0.37 + 0.5; }
bool BoolOf(int index) { return index % 3 == 0; }
// The prefix has 6 characters and the number is padded to 18, which makes 24. That exceeds the
// inline buffer of std::string in the common standard libraries, so on the JSON side each such
// string costs an allocation.
std::string StringOf(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "value-%018d", index);
  return text;
}
// The first field alone already makes the GUIDs of different indexes distinct; the others spread
// the index over the remaining bytes.
Common::Guid GuidOf(int index) {
  const auto byte = static_cast<std::uint8_t>(index);
  return Common::Guid{DwordOf(index),
                      static_cast<std::uint16_t>(index),
                      static_cast<std::uint16_t>(index >> 16),
                      {byte, 1, 2, 3, 4, 5, 6, byte}};
}
// The text has 32 hexadecimal digits and 4 dashes, and with the terminator that exactly fills the
// 37 characters of the buffer.
std::string GuidText(const Common::Guid& guid) {
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1,
                guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

enum class Shape { kScalar, kComposite, kArray };

// The array test must come first, because an index with remainder 31 modulo 32 also has remainder
// 15 modulo 16; in the other order no array would ever be made. So 15 is a composite, 31 an array,
// 47 a composite again.
Shape ShapeOf(int index) {
  if (index % 32 == 31) return Shape::kArray;
  if (index % 16 == 15) return Shape::kComposite;
  return Shape::kScalar;
}

// ---- The model's record -----------------------------------------------------------------

Common::String ToUtf16(const std::string& text) { return Common::String(text.begin(), text.end()); }

// MakeJsonScalar switches on the same remainder. Both must pick the same kind for an index, or the
// two sides would no longer measure equal content.
UnitPtr MakeScalarUnit(const Mek::Construction::UnitFactory& factory, int index) {
  switch (index % 6) {
    case 0:
      return factory.CreateDword(DwordOf(index));
    case 1:
      return factory.CreateQword(QwordOf(index));
    case 2:
      return factory.CreateString(ToUtf16(StringOf(index)));
    case 3:
      return factory.CreateGuid(GuidOf(index));
    case 4:
      return factory.CreateBoolean(BoolOf(index));
    default:
      return factory.CreateDouble(DoubleOf(index));
  }
}

// Reaches the value of a freshly made container unit.
struct CompositeReacher final : Mek::Construction::CompositeVisitor {
  // Stays null until a unit calls Visit with its composite value.
  Mek::Construction::CompositeValue* value = nullptr;
  void Visit(Mek::Construction::CompositeValue& composite) override { value = &composite; }
};
struct ArrayReacher final : Mek::Construction::ArrayVisitor {
  Mek::Construction::ArrayValue* value = nullptr;
  void Visit(Mek::Construction::ArrayValue& array) override { value = &array; }
};

// The unit must be a composite: the result is dereferenced without a check. The reference is used
// only while the unit is alive; moving the UnitPtr that owns it does not invalidate it.
Mek::Construction::CompositeValue& CompositeOf(Mek::Construction::Unit& unit) {
  CompositeReacher reacher;
  unit.Accept(reacher);
  return *reacher.value;
}

// Wraps the value in a named property and puts it into the composite. The value's ownership goes
// along, so the caller's pointer is empty afterwards.
void AddProperty(const Mek::Construction::UnitFactory& factory,
                 Mek::Construction::CompositeValue& composite, std::string name, UnitPtr value) {
  composite.Set(factory.CreateProperty(Mek::Name(std::move(name)), std::move(value)));
}

// Builds the record bottom up through the given factory: each container is filled while this
// function still owns it, and only then attached to the root.
UnitPtr MakeMekRecord(const Mek::Construction::UnitFactory& factory, int size) {
  UnitPtr root = factory.CreateComposite();
  Mek::Construction::CompositeValue& composite = CompositeOf(*root);
  for (int i = 0; i < size; ++i) {
    UnitPtr value;
    switch (ShapeOf(i)) {
      case Shape::kScalar:
        value = MakeScalarUnit(factory, i);
        break;
      case Shape::kComposite: {
        value = factory.CreateComposite();
        Mek::Construction::CompositeValue& fields = CompositeOf(*value);
        // Field f takes the content of index i + f, so the kinds go on rotating inside the
        // composite. For i = 15 they are guid, bool, double, dword, qword, string, guid, bool.
        for (int f = 0; f < 8; ++f)
          AddProperty(factory, fields, FieldName(f), MakeScalarUnit(factory, i + f));
        break;
      }
      case Shape::kArray: {
        value = factory.CreateArray();
        // Reaches the array just made; the reacher's pointer is dereferenced unchecked below,
        // which relies on CreateArray having delivered an array unit.
        ArrayReacher reacher;
        value->Accept(reacher);
        for (int item = 0; item < 8; ++item)
          reacher.value->PushBack(factory.CreateDword(DwordOf(i + item)));
        break;
      }
    }
    AddProperty(factory, composite, PropertyName(i), std::move(value));
  }
  // The trait's value is a unit of its own, the second of the two that CountUnits starts with.
  root->GetTraits().Add(factory.CreateTrait("Is", factory.CreateString(ToUtf16(kIsValue))));
  return root;
}

// Units of the record: the root, its trait value, and every value at every level.
std::size_t CountUnits(int size) {
  // A scalar counts as one unit, a composite or an array as nine: itself and its 8 members. For N
  // = 16 that is 2 + 15 + 9 = 26. Any change to the shape of the record in MakeMekRecord must be
  // followed here, or the a/u figures shift.
  std::size_t units = 2;
  for (int i = 0; i < size; ++i) units += ShapeOf(i) == Shape::kScalar ? 1 : 9;
  return units;
}

// ---- The JSON record --------------------------------------------------------------------

Json MakeJsonScalar(int index) {
  // JSON has no GUID kind, so case 3 stores the text and this side copies and compares a string
  // where the model handles a GUID.
  switch (index % 6) {
    case 0:
      return DwordOf(index);
    case 1:
      return QwordOf(index);
    case 2:
      return StringOf(index);
    case 3:
      return GuidText(GuidOf(index));
    case 4:
      return BoolOf(index);
    default:
      return DoubleOf(index);
  }
}

// Mirrors MakeMekRecord step by step, with the same shapes, indexes and names. nlohmann::json
// keeps object members in a std::map by default, so members are stored sorted by key, whatever the
// order of insertion.
Json MakeJsonRecord(int size) {
  Json root = Json::object();
  for (int i = 0; i < size; ++i) {
    Json value;
    switch (ShapeOf(i)) {
      case Shape::kScalar:
        value = MakeJsonScalar(i);
        break;
      case Shape::kComposite:
        value = Json::object();
        // The same i + f indexing as on the model's side; both must change together.
        for (int f = 0; f < 8; ++f) value[FieldName(f)] = MakeJsonScalar(i + f);
        break;
      case Shape::kArray:
        value = Json::array();
        for (int item = 0; item < 8; ++item) value.push_back(DwordOf(i + item));
        break;
    }
    root[PropertyName(i)] = std::move(value);
  }
  // The trait becomes an ordinary member, so the JSON root has N + 1 members.
  root["Is"] = kIsValue;
  return root;
}

// ---- Fixtures, built once per size ------------------------------------------------------

struct Fixture {
  UnitPtr mek;
  // A second record with equal content, used by the equality and ordering benchmarks. With equal
  // operands there is no early difference at which a comparison could stop.
  UnitPtr mekCopy;
  Json json;
  Json jsonCopy;
  std::vector<Mek::Name> mekNames;  // the names looked up, in a scattered order
  std::vector<std::string> jsonNames;
  // Divisor for the allocation counters of both sides.
  std::size_t units = 0;
};

// Google Benchmark calls a benchmark function several times while it looks for a suitable number
// of iterations, so the record is built on the first call for a size and kept until the program
// ends. The benchmarks share it and get it as const, since a change made by one would alter what
// the next one measures.
const Fixture& GetFixture(int size) {
  static std::map<int, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& slot = fixtures[size];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  // The source record comes from the in-memory factory for every benchmark; the copy benchmarks
  // vary only the destination.
  const Mek::Construction::UnitFactory& factory = *Mek::GetInMemoryUnitFactory();
  slot->mek = MakeMekRecord(factory, size);
  slot->mekCopy = Mek::Util::CopyUnit(*slot->mek, factory);
  slot->json = MakeJsonRecord(size);
  slot->jsonCopy = slot->json;
  // A fixed seed makes the names the same in every run of the program, and each name goes to both
  // lists, so both sides look up the same sequence.
  std::uint32_t state = 12345;
  for (int i = 0; i < kLookups; ++i) {
    state = state * 1103515245U + 12345U;
    // The low bits of such a generator repeat with short periods, hence the shift before the
    // remainder. For N = 16 the first state is 3554416254, shifted 13884438, remainder 6, so the
    // first name is p00006. Every name exists in the record, and small records repeat names often.
    const std::string name = PropertyName(static_cast<int>((state >> 8) % size));
    slot->mekNames.emplace_back(name);
    slot->jsonNames.push_back(name);
  }
  slot->units = CountUnits(size);
  return *slot;
}

// Must be called after the timed loop, when the iteration count is final. With 100 iterations over
// 26 units, 5200 allocations give 2.00.
void SetAllocationsPerUnit(benchmark::State& state, std::size_t allocations, std::size_t units) {
  state.counters["allocs/unit"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * units);
}

// ---- Benchmarks -------------------------------------------------------------------------

// Copies into the in-memory factory or into the host's.
void CopyMek(benchmark::State& state, const Mek::Construction::UnitFactory* (*factoryOf)()) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  const Mek::Construction::UnitFactory& factory = *factoryOf();
  // Read after the fixture and the factory are at hand, so that building them is not charged to
  // the copies.
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    // The copy dies at the end of each pass, inside the timed region, so its destruction is part
    // of the measured time.
    UnitPtr copy = Mek::Util::CopyUnit(*fixture.mek, factory);
    benchmark::DoNotOptimize(copy.get());
  }
  SetAllocationsPerUnit(state, g_allocations - before, fixture.units);
}

// The library wants a function that takes only the state, so these two wrappers bind the
// destination factory.
void CopyInMemoryMek(benchmark::State& state) { CopyMek(state, &Mek::GetInMemoryUnitFactory); }
void CopyToHostMek(benchmark::State& state) { CopyMek(state, &Mek::GetViewUnitFactory); }

void CopyJson(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  const std::size_t before = g_allocations;
  for (auto _ : state) {
    // Copying a Json value is deep: it duplicates the whole tree.
    Json copy = fixture.json;
    benchmark::DoNotOptimize(&copy);
  }
  // Divides by the model's unit count and not by a count of JSON values, so both a/u columns have
  // the same denominator and can be compared directly.
  SetAllocationsPerUnit(state, g_allocations - before, fixture.units);
}

void EqualMek(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bool equal = Mek::Util::AreUnitsEqual(*fixture.mekCopy, *fixture.mek);
    benchmark::DoNotOptimize(equal);
    // Guards against timing records that differ. A run marked with an error is left out of the
    // ratio table.
    if (!equal) state.SkipWithError("the copy differs");
  }
}

void EqualJson(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bool equal = fixture.jsonCopy == fixture.json;
    benchmark::DoNotOptimize(equal);
    // The same guard as in EqualMek, so neither side can report a time for unequal records.
    if (!equal) state.SkipWithError("the copy differs");
  }
}

void CompareMek(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int order = Mek::Util::Compare(*fixture.mekCopy, *fixture.mek);
    benchmark::DoNotOptimize(order);
    // Equal records must order as 0; any other result marks the run as failed.
    if (order != 0) state.SkipWithError("the copy orders apart");
  }
}

void CompareJson(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The result is an ordering object, not an int. It is compared with the literal 0 below, and
    // an unordered result would count as different too.
    auto order = fixture.jsonCopy <=> fixture.json;
    benchmark::DoNotOptimize(order);
    if (order != 0) state.SkipWithError("the copy orders apart");
  }
}

// Finds a property by name and keeps it, as a property lookup does.
struct PropertyFinder final : Mek::ItemProcessor<const Mek::View::Property> {
  // Null as long as no property has been handed to Process.
  const Mek::View::Property* found = nullptr;
  bool Process(const Mek::View::Property& property) override {
    found = &property;
    return true;
  }
};

struct CompositeViewReacher final : Mek::View::NullVisitor {
  const Mek::View::CompositeValue* value = nullptr;
  void Visit(const Mek::View::CompositeValue& composite) override { value = &composite; }
};

void LookupMek(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  CompositeViewReacher reacher;
  // The cast passes the reacher as a reader of the view interface. The composite is reached once,
  // ahead of the loop, so the measured time holds only the searches.
  fixture.mek->Accept(static_cast<Mek::View::UnitReader&>(reacher));
  const Mek::View::CompositeValue& composite = *reacher.value;
  for (auto _ : state) {
    for (const Mek::Name& name : fixture.mekNames) {
      // A new finder for each name, so that a result from an earlier search cannot pass for this
      // one.
      PropertyFinder finder;
      composite.Find(name, finder);
      benchmark::DoNotOptimize(finder.found);
    }
  }
  // Lets the library show a rate per lookup, while the time in the table remains that of a whole
  // pass of 1024.
  state.SetItemsProcessed(state.iterations() * kLookups);
}

void LookupJson(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& name : fixture.jsonNames) {
      // Searches the root object only, like the model's Find on the root composite.
      auto found = fixture.json.find(name);
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

// The text dump of the model against an indented JSON text.
void PrintMek(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The text is built and freed in each pass, so its memory management counts in the time, as it
    // does for JSON.
    Common::String text = Mek::Util::PrintUnit(*fixture.mek);
    benchmark::DoNotOptimize(text.data());
  }
}

void PrintJson(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A non-negative argument asks for line breaks and indentation, here one blank per level; the
    // default would give a single compact line.
    std::string text = fixture.json.dump(1);
    benchmark::DoNotOptimize(text.data());
  }
}

// Counts the events, as a receiver that replays them would touch each one.
class CountingWalker final : public Mek::Util::UnitWalker {
 public:
  // Raised by one in every callback, whatever the event's kind or value. WalkMek reads it after
  // the walk so that the counting cannot be optimised away.
  std::size_t events = 0;
  void BeginUnit() override { ++events; }
  void EndUnit() override { ++events; }
  void Property(const Mek::Name&) override { ++events; }
  void Trait(const Mek::Name&) override { ++events; }
  void Nil() override { ++events; }
  void Boolean(bool) override { ++events; }
  void Byte(std::uint8_t) override { ++events; }
  void SByte(std::int8_t) override { ++events; }
  void Word(std::uint16_t) override { ++events; }
  void SWord(std::int16_t) override { ++events; }
  void DWord(std::uint32_t) override { ++events; }
  void SDWord(std::int32_t) override { ++events; }
  void QWord(std::uint64_t) override { ++events; }
  void SQWord(std::int64_t) override { ++events; }
  void Double(double) override { ++events; }
  void Blob(const Mek::Blob&) override { ++events; }
  void Guid(const Common::Guid&) override { ++events; }
  void String(const Common::String&) override { ++events; }
  void Error(const Common::Error&) override { ++events; }
  void Array() override { ++events; }
  void Composite() override { ++events; }
};

void WalkMek(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The guide and the walker are made anew in each pass, so the count starts from zero and the
    // cost of making them is included.
    Mek::Util::WalkValueFirstGuide guide = Mek::Util::MakeWalkValueFirstGuide();
    CountingWalker walker;
    Mek::Util::WalkHierarchy(*fixture.mek, guide, walker);
    benchmark::DoNotOptimize(walker.events);
  }
}

// The same events over the JSON document: one per value, key and nesting.
std::size_t WalkJsonValue(const Json& value) {
  // One event for the value itself. A member adds 3 more, its key and the pair around its value;
  // an array item adds 2. An array of 8 dwords gives 1 + 8 * 3 = 25, a composite of 8 scalars 1 +
  // 8 * 4 = 33, and the whole record for N = 16 gives 1 + 15 * 4 + 36 + 4 = 101.
  std::size_t events = 1;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      // Makes the walk really touch the key, which nothing else here reads.
      benchmark::DoNotOptimize(key.data());
      events += 3 + WalkJsonValue(member);
    }
  } else if (value.is_array()) {
    for (const Json& item : value) events += 2 + WalkJsonValue(item);
  }
  return events;
}

void WalkJson(benchmark::State& state) {
  const Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t events = WalkJsonValue(fixture.json);
    benchmark::DoNotOptimize(events);
  }
}

// ---- Ratio table ------------------------------------------------------------------------

// Prints the usual console lines, then the model's time over nlohmann::json's for each
// operation and size. Benchmarks are named "<operation>/<model|json>".
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  // Called as results come in. The base class prints its usual lines first; then each usable run
  // is filed under its operation and size for the table.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Skips failed runs and the aggregates, such as mean and median, that repetitions produce.
      // With repetitions, the last single run is the one that stays in the table.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      const std::size_t slash = name.find('/');
      // For "Lookup/json" with argument 4096 the key is {"Lookup", 4096} and the measure is json.
      // The conversion relies on each benchmark having exactly one numeric argument, as Register
      // arranges.
      Result& result = results_[{name.substr(0, slash), std::stoi(run.run_name.args)}];
      Measure& measure = name.substr(slash + 1) == "json" ? result.json : result.model;
      // The time comes in the run's own unit, and the multiplier is that unit's count per second:
      // 2.5 microseconds become 2.5 * 1e9 / 1e6 = 2500 ns.
      measure.nanoseconds =
          run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto allocations = run.counters.find("allocs/unit");
      // Only the copy benchmarks set this counter; for the others the field keeps its -1.
      if (allocations != run.counters.end()) measure.allocationsPerUnit = allocations->second;
      measure.present = true;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-14s %6s %14s %14s %8s %12s %12s\n", "operation", "N", "model ns", "json ns",
                "ratio", "model a/u", "json a/u");
    // The map sorts by operation name and then by N as a number, so 256 comes before 4096.
    for (const auto& [key, result] : results_) {
      // A command-line filter may have run only one side, or one side may have failed; without
      // both there is no ratio to print.
      if (!result.model.present || !result.json.present) continue;
      std::printf("%-14s %6d %14.0f %14.0f %8.2f", key.first.c_str(), key.second,
                  result.model.nanoseconds, result.json.nanoseconds,
                  result.model.nanoseconds / result.json.nanoseconds);
      // A negative value means that no counter was reported, and the two columns stay blank.
      if (result.model.allocationsPerUnit >= 0) {
        std::printf(" %12.2f %12.2f", result.model.allocationsPerUnit,
                    result.json.allocationsPerUnit);
      }
      std::printf("\n");
    }
  }

 private:
  struct Measure {
    bool present = false;
    double nanoseconds = 0;
    double allocationsPerUnit = -1;
  };
  struct Result {
    Measure model;
    Measure json;
  };
  std::map<std::pair<std::string, int>, Result> results_;
};

// The name must have the form "operation/model" or "operation/json", because RatioReporter pairs
// the runs by it and files any suffix other than "json" under the model. The library owns the
// returned object.
void Register(const char* name, void (*function)(benchmark::State&)) {
  benchmark::internal::Benchmark* benchmark = benchmark::RegisterBenchmark(name, function);
  for (int size : kSizes) benchmark->Arg(size);
  benchmark->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Copying into the host's factory is measured against the same JSON copy.
  Register("CopyInMemory/model", CopyInMemoryMek);
  // CopyJson is registered once for each copy operation, since a row of the table needs a JSON run
  // under its own operation name.
  Register("CopyInMemory/json", CopyJson);
  Register("CopyToHost/model", CopyToHostMek);
  Register("CopyToHost/json", CopyJson);
  Register("Equal/model", EqualMek);
  Register("Equal/json", EqualJson);
  Register("Compare/model", CompareMek);
  Register("Compare/json", CompareJson);
  Register("Lookup/model", LookupMek);
  Register("Lookup/json", LookupJson);
  Register("Print/model", PrintMek);
  Register("Print/json", PrintJson);
  Register("Walk/model", WalkMek);
  Register("Walk/json", WalkJson);

  // Takes the flags it knows out of argv, so whatever is left over afterwards is unrecognised and
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Collects across all benchmarks, so it must outlive the run; its Finalize prints the table at
  // the end.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
