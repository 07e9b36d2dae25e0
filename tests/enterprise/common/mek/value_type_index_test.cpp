// Tests of the kind query and the dispatch of the three layers' visitors.
#include "enterprise/common/mek/value_type_index.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

// Records the kind of the value each layer's adaptor hands over.
struct KindRecorder {
  ValueKind kind = kNoValue;
  template <typename Value>
  void operator()(Value&) {
    kind = kKindOfValue<Value>;
  }
};

TEST(GetValueTypeIndexTest, EveryKindAnswersItsCodeInEveryLayer) {
  const std::vector<UnitPtr> units = OneOfEachKind();
  for (std::uint32_t code = 0; code < kValueKindCount; ++code) {
    Construction::Unit& unit = *units[code];
    EXPECT_EQ(GetValueTypeIndex(unit), code);
    KindRecorder writer, builder;
    Modification::Detail::UnitVisitorAdaptor<KindRecorder> writerAdaptor(writer);
    static_cast<Modification::Unit&>(unit).Accept(writerAdaptor);
    Construction::Detail::UnitVisitorAdaptor<KindRecorder> builderAdaptor(builder);
    unit.Accept(builderAdaptor);
    EXPECT_EQ(writer.kind, code);
    EXPECT_EQ(builder.kind, code);
  }
  EXPECT_EQ(GetValueTypeIndex(*NoValue()), kNoValue);
}

TEST(NullVisitorTest, VisitsNothingSoDerivedVisitorsPickTheirKinds) {
  struct StringLength final : View::NullVisitor {
    using NullVisitor::Visit;
    void Visit(const View::ComplexValue<Common::String>& text) override {
      length = text.Get().size();
    }
    std::size_t length = 0;
  } visitor;
  String(u"four")->Accept(visitor);
  Dword(7)->Accept(visitor);
  EXPECT_EQ(visitor.length, 4u);
  Construction::NullVisitor builder;
  Composite()->Accept(builder);
}

}  // namespace
}  // namespace Mek::Util
