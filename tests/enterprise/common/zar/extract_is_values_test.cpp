// Tests of the type names collected from the "Is" traits of a pattern.
#include "enterprise/common/zar/extract_is_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/utils.h"

namespace Zar::Operation::Impl {
namespace {

using UnitPtr = std::unique_ptr<Mek::Construction::Unit>;
using MakeValue = std::function<UnitPtr(const Mek::Construction::UnitFactory&)>;

MakeValue Text(const char16_t* text) {
  return
      [text](const Mek::Construction::UnitFactory& factory) { return factory.CreateString(text); };
}

MakeValue Number(std::uint32_t value) {
  return
      [value](const Mek::Construction::UnitFactory& factory) { return factory.CreateDword(value); };
}

TEST(ExtractIsValuesTest, CollectsEachStringIsOnceInAscendingOrder) {
  const struct {
    const char* what;
    std::vector<MakeValue> is;
    TypeNameSet expected;
  } cases[] = {
      {"two texts", {Text(u"B"), Text(u"A")}, {u"A", u"B"}},
      {"prefix first", {Text(u"AB"), Text(u"A"), Text(u"a")}, {u"A", u"AB", u"a"}},
      {"numbers name no type", {Number(1), Number(2)}, {}},
      {"text beside a number", {Number(7), Text(u"X")}, {u"X"}},
      {"empty text is a text", {Text(u"")}, {u""}},
      {"no Is", {}, {}},
  };
  const Mek::Construction::UnitFactory& factory = *Mek::GetInMemoryUnitFactory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UnitPtr pattern = factory.CreateComposite();
    for (const MakeValue& make : c.is) Mek::Util::AddTrait(*pattern, "Is", make(factory), factory);
    Mek::Util::AddTrait(*pattern, "Type", factory.CreateString(u"Other"), factory);
    TypeNameSet names;
    ExtractIsValues(names).Collect(pattern->GetTraits());
    EXPECT_EQ(names, c.expected);
  }
}

}  // namespace
}  // namespace Zar::Operation::Impl
