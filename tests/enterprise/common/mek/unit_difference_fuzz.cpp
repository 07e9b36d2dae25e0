// Fuzz target: packed differences of unit pairs read back by the reading rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/common/error.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/unit_difference.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/unit_value_cast_visitor.h"
#include "tests/enterprise/common/mek/diff_reader.h"

namespace {

using Mek::Construction::UnitFactory;
using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;

const UnitFactory& F() { return *Mek::GetInMemoryUnitFactory(); }

// Units read from the input's bytes, past its end as nil. Few names and values make equal and
// nearly equal parts common; no double is NaN, which equals nothing. One byte may be replaced,
// so that the same bytes give a second unit that differs from the first in one place; by
// default none is, so that both units may be of every kind.
class ByteUnits {
 public:
  static constexpr std::size_t kNoChange = std::numeric_limits<std::size_t>::max();

  ByteUnits(const std::uint8_t* data, std::size_t size, bool markers,
            std::size_t changedAt = kNoChange, std::uint8_t changedTo = 0) noexcept
      : data_(data), size_(size), markers_(markers), changedAt_(changedAt), changedTo_(changedTo) {}

  UnitPtr Make(std::uint32_t depth) {
    const std::uint8_t head = Next();
    UnitPtr unit = MakeValue(head % 10, depth);
    // The model's equality takes time exponential in how deep traits sit inside trait values,
    // so trait values carry traits of their own only one level down.
    if (traitDepth_ > 1) return unit;
    for (int count = (head / 10) % 3; count > 0; --count) {
      const std::uint8_t pick = Next();
      // The new unit may carry the names the format reserves, which it must refuse.
      static constexpr const char* kNames[] = {"A", "B", "A", "Added", "PackedDiff", "FullDiff"};
      const Mek::Name name{std::string(kNames[pick % (markers_ ? 6 : 3)])};
      ++traitDepth_;
      UnitPtr value = Make(depth + 1);
      --traitDepth_;
      unit->GetTraits().Add(F().CreateTrait(name, std::move(value)));
    }
    return unit;
  }

 private:
  std::uint8_t Next() noexcept {
    if (at_ >= size_) return 0;
    const std::size_t at = at_++;
    return at == changedAt_ ? changedTo_ : data_[at];
  }

  UnitPtr MakeValue(int kind, std::uint32_t depth) {
    // Deep enough to pass the nesting limit, not so deep that the model's own recursion runs
    // out of stack.
    if (depth > Mek::kMaxNestingDepth + 8) kind = 0;
    switch (kind) {
      case 0:
        return F().CreateNil();
      case 1:
        return F().CreateDword(Next() % 3);
      case 2:
        return F().CreateBoolean(Next() % 2 == 1);
      case 3: {
        constexpr double kDoubles[] = {0.0, -0.0, 1.0};
        return F().CreateDouble(kDoubles[Next() % 3]);
      }
      case 4: {
        constexpr const char16_t* kTexts[] = {u"", u"a", u"A"};
        return F().CreateString(kTexts[Next() % 3]);
      }
      case 5:
        return F().CreateBlob(Mek::Blob(Next() % 2, 1));
      case 6:
        return F().CreateError(Common::Error(Next() % 2 ? 0x40011 : 0xFA000A, ERROR_LOCATION));
      case 7: {
        UnitPtr array = F().CreateArray();
        Mek::Util::Detail::UnitValueCastVisitor<Mek::Construction::ArrayValue,
                                                Mek::Construction::NullVisitor>
            items;
        array->Accept(items);
        for (int count = Next() % 4; count > 0; --count) items.Get()->PushBack(Make(depth + 1));
        return array;
      }
      default: {
        UnitPtr composite = F().CreateComposite();
        Mek::Util::Detail::UnitValueCastVisitor<Mek::Construction::CompositeValue,
                                                Mek::Construction::NullVisitor>
            properties;
        composite->Accept(properties);
        for (int count = Next() % 4; count > 0; --count) {
          static constexpr const char* kNames[] = {"a", "b", "Added", "c"};
          const Mek::Name name{std::string(kNames[Next() % 4])};
          properties.Get()->Set(F().CreateProperty(name, Make(depth + 1)));
        }
        return composite;
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  bool markers_;
  std::size_t changedAt_;
  std::uint8_t changedTo_;
  std::size_t at_ = 0;
  int traitDepth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The first bytes choose a pair: the same bytes read twice with one changed, or the two
  // halves of the rest.
  const std::size_t changedAt = 3 + data[1] % (size - 2);
  UnitPtr oldUnit;
  UnitPtr newUnit;
  if (data[0] % 2 == 0) {
    oldUnit = ByteUnits(data + 3, size - 3, false).Make(0);
    newUnit = ByteUnits(data + 3, size - 3, true, changedAt - 3, data[2]).Make(0);
  } else {
    const std::size_t half = 3 + (size - 3) / 2;
    oldUnit = ByteUnits(data + 3, half - 3, false).Make(0);
    newUnit = ByteUnits(data + half, size - half, true).Make(0);
  }
  UnitPtr packed;
  try {
    packed = Mek::Util::MakePackedDiff(*oldUnit, *newUnit, F());
  } catch (const Mek::ModuleError& error) {
    if (error.GetCode() == Mek::kNestingTooDeepErrorCode ||
        error.GetCode() == Mek::Util::kReservedDiffTraitErrorCode) {
      return 0;
    }
    std::abort();
  }
  const bool equal = Mek::Util::AreUnitsEqual(*oldUnit, *newUnit);
  if ((Mek::Util::MakeDiff(*oldUnit, *newUnit, F()) == nullptr) != equal) std::abort();
  const UnitPtr rebuilt = Mek::Test::ReadPackedDiff(*oldUnit, *packed, F());
  if (!Mek::Util::AreUnitsEqual(*rebuilt, *newUnit)) std::abort();
  return 0;
}
