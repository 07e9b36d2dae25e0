// Tests of the depth bound at the construction layer's entry points, for every kind of
// nesting: arrays in arrays, trait values in trait values and composites in composites.
#include "enterprise/common/mek/nesting_limit.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "enterprise/common/mek/assign.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/serialize/mek_deserializer.h"
#include "enterprise/common/mek/unit_allocation.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_difference.h"
#include "enterprise/common/mek/unit_equality.h"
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

// A dword `leaf` `levels` levels below the top, each level one unit of the given kind of
// nesting.
UnitPtr Deep(Nesting nesting, std::uint32_t levels, std::uint32_t leaf = 1) {
  UnitPtr unit = Dword(leaf);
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

// A "Not" pattern `levels` levels deep over dword 1: each level's pattern is the argument
// of the trait "Not" of the level above.
UnitPtr NotChain(std::uint32_t levels) {
  UnitPtr pattern = Dword(1);
  for (std::uint32_t i = 0; i < levels; ++i) pattern = WithTrait(Nil(), "Not", std::move(pattern));
  return pattern;
}

// The stack of the threads that walk units: 1 MiB, the claim of nesting_limit.h. Under
// AddressSanitizer every frame carries redzones, several times its size (the walks take up
// to 0.65 MiB there), so they get 4 MiB: the sanitizer build checks what the walks do, the
// Release build of the shipping stage that they fit.
#ifdef MEK_ADDRESS_SANITIZER
constexpr std::size_t kWalkerStack = std::size_t{4} << 20;
#else
constexpr std::size_t kWalkerStack = std::size_t{1} << 20;
#endif

constexpr unsigned char kUntouched = 0xA5;

// Runs `call` on a thread whose stack is `size` bytes mapped here, above a guard page that
// ends an overflow with a fault, and filled with a pattern first. Answers how many bytes
// from the top the thread touched: the lowest byte that lost the pattern marks the deepest
// frame. The count includes what the thread library keeps at the top of a stack it is
// given (the thread's descriptor and static TLS). What `call` throws is thrown here.
std::size_t RunOnStack(std::size_t size, const std::function<void()>& call) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* mapped = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) throw std::runtime_error("no stack mapping");
  const std::unique_ptr<void, std::function<void(void*)>> unmap(
      mapped, [size, page](void* at) { munmap(at, size + page); });
  auto* bottom = static_cast<unsigned char*>(mapped) + page;
  if (mprotect(mapped, page, PROT_NONE) != 0) throw std::runtime_error("no guard page");
  std::memset(bottom, kUntouched, size);

  struct Run {
    const std::function<void()>& call;
    std::exception_ptr failure;
  } run{call, nullptr};
  auto body = [](void* argument) -> void* {
    Run& state = *static_cast<Run*>(argument);
    try {
      state.call();
    } catch (...) {
      state.failure = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, bottom, size);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, body, &run);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("no thread");
  pthread_join(thread, nullptr);
  if (run.failure) std::rethrow_exception(run.failure);
  std::size_t untouched = 0;
  while (untouched < size && bottom[untouched] == kUntouched) ++untouched;
  return size - untouched;
}

// The deepest units the bound allows, of every kind of nesting, through every entry point
// that walks them recursively, on a thread with the stack of kWalkerStack; each line printed
// is the stack that one walk took above what an empty call takes.
TEST(NestingLimitTest, TheDeepestAllowedUnitsFitTheStackOfAWalkingThread) {
  const std::size_t idle = RunOnStack(kWalkerStack, [] {});
  std::printf("stack of an empty call: %zu bytes of %zu\n", idle, kWalkerStack);
  for (const Nesting nesting : {Nesting::kArray, Nesting::kTrait, Nesting::kComposite}) {
    for (const bool inMemory : {false, true}) {
      const std::string units = std::string(NameOf(nesting)) + (inMemory ? ", in memory" : "");
      auto make = [&](std::uint32_t leaf) {
        UnitPtr unit = Deep(nesting, kMaxNestingDepth, leaf);
        return inMemory ? Util::CopyUnit(*unit, InMemory()) : std::move(unit);
      };
      const UnitPtr deep = make(1);
      const UnitPtr twin = make(1);
      const UnitPtr changed = make(2);
      // A trait named "T" is no pattern operation: trait values nest patterns through "Not".
      const UnitPtr pattern = nesting == Nesting::kTrait ? NotChain(kMaxNestingDepth) : make(1);
      const struct {
        const char* name;
        std::function<void()> call;
      } walks[] = {
          {"copy (FluentUnitBuilder::Unit)",
           [&] {
             Util::MakeUnitBuilder(InMemory()).Composite().Property("P").Unit(*deep).End().End();
           }},
          {"difference (MakePackedDiff)",
           [&] { EXPECT_NE(Util::MakePackedDiff(*deep, *changed, InMemory()), nullptr); }},
          {"match (Match)", [&] { Match(*deep, *pattern); }},
          {"equality (AreUnitsEqual)", [&] { EXPECT_TRUE(Util::AreUnitsEqual(*deep, *twin)); }},
          {"order (Compare)", [&] { EXPECT_EQ(Util::Compare(*deep, *changed), -1); }},
      };
      for (const auto& walk : walks) {
        SCOPED_TRACE(std::string(walk.name) + " over " + units);
        const std::size_t used = RunOnStack(kWalkerStack, walk.call);
        std::printf("stack of %s over %s: %zu bytes\n", walk.name, units.c_str(), used - idle);
      }
    }
  }
}

}  // namespace
}  // namespace Mek
