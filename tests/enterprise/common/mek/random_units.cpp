// Random small units for the property tests of equality and order.
#include "tests/enterprise/common/mek/random_units.h"

#include <cstring>
#include <random>
#include <string>

#include "core/common/error.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek::Test {
namespace {

using UnitPtr = std::unique_ptr<Construction::Unit>;

class RandomUnitMaker {
 public:
  RandomUnitMaker(const Construction::UnitFactory& factory, std::uint32_t seed, bool specialDoubles)
      : factory_(factory), random_(seed), specialDoubles_(specialDoubles) {}

  UnitPtr Make(int depth) {
    UnitPtr unit = MakeValue(depth);
    // Traits on about a third of the units; their values nest one level less.
    if (depth >= 0 && Pick(3) == 0) {
      for (std::uint32_t count = 1 + Pick(3); count > 0; --count) {
        const Name name(std::string(1, kTraitNames[Pick(sizeof kTraitNames)]));
        unit->GetTraits().Add(factory_.CreateTrait(name, Make(depth - 1)));
      }
    }
    return unit;
  }

 private:
  static constexpr char kTraitNames[] = {'A', 'B', 'C'};
  static constexpr char kPropertyNames[] = {'a', 'b', 'c'};

  std::uint32_t Pick(std::uint32_t count) { return random_() % count; }

  UnitPtr MakeValue(int depth) {
    // Containers only while depth is left; composites most often, as their order is the
    // richest.
    switch (Pick(depth > 0 ? 16 : 8)) {
      case 0:
      case 1:
      case 2:
        return factory_.CreateNil();
      case 3:
        return factory_.CreateDword(Pick(2));
      case 4:
        return Pick(2) == 0 ? factory_.CreateBoolean(Pick(2) == 1) : factory_.CreateQword(Pick(2));
      case 5: {
        constexpr double kDoubles[] = {-0.0, 0.0, 1.0, -2.5};
        if (specialDoubles_ && Pick(2) == 0) return factory_.CreateDouble(SpecialDouble());
        return factory_.CreateDouble(kDoubles[Pick(4)]);
      }
      case 6: {
        constexpr const char16_t* kTexts[] = {u"", u"a", u"b", u"ab"};
        return factory_.CreateString(kTexts[Pick(4)]);
      }
      case 7:
        return Pick(2) == 0 ? factory_.CreateBlob(Blob(Pick(2), 1))
                            : factory_.CreateError(
                                  Common::Error(Pick(2) == 0 ? 0x40011 : 0xFA000A, ERROR_LOCATION));
      case 8:
      case 9: {
        UnitPtr array = factory_.CreateArray();
        for (std::uint32_t count = Pick(3); count > 0; --count)
          Build::ArrayOf(*array).PushBack(Make(depth - 1));
        return array;
      }
      default: {
        UnitPtr composite = factory_.CreateComposite();
        for (std::uint32_t count = Pick(4); count > 0; --count) {
          const Name name(std::string(1, kPropertyNames[Pick(sizeof kPropertyNames)]));
          Build::SetProperty(factory_, *composite, name, Make(depth - 1));
        }
        return composite;
      }
    }
  }

  double SpecialDouble() {
    constexpr std::uint64_t kBits[] = {
        0x7FF8000000000000ULL,  // the quiet NaN
        0x7FF8000000ABCDEFULL,  // a quiet NaN with a payload
        0xFFF8000000000001ULL,  // a negative NaN
        0x7FF0000000000001ULL,  // a signalling NaN
        0x7FF0000000000000ULL,  // +infinity
        0xFFF0000000000000ULL,  // -infinity
        0x0000000000000001ULL,  // the least subnormal
        0x800FFFFFFFFFFFFFULL,  // the greatest negative subnormal
    };
    double value;
    const std::uint64_t bits = kBits[Pick(sizeof kBits / sizeof kBits[0])];
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  const Construction::UnitFactory& factory_;
  std::mt19937 random_;
  const bool specialDoubles_;
};

}  // namespace

UnitPtr RandomUnit(const Construction::UnitFactory& factory, std::uint32_t seed,
                   bool specialDoubles) {
  return RandomUnitMaker(factory, seed, specialDoubles).Make(2);
}

}  // namespace Mek::Test
