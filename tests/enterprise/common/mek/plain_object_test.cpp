// Tests of plain objects: shared roots, exports, shared branches, accessors and handlers.
#include "enterprise/common/mek/plain_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/static_instance.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_setter.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::SetProperty;
using Build::TraitTexts;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

constexpr char kFile[] = "enterprise/common/mek/plain_object";

const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

// A record as a declaring layer writes one: "Is" = "Test::Counter", field "Count" (dword,
// marked "Nil" until set).
class Counter : public BaseObject {
 public:
  explicit Counter(const Construction::UnitFactory* factory, ErrorHandler* handler = nullptr)
      : BaseObject(ObjectState(MakeDefaultUnit(*factory), factory, handler)) {
    SetDefaultValueFunction(&Default);
  }
  Counter(const View::Unit& unit, const Construction::UnitFactory* factory)
      : BaseObject(ObjectState(unit, factory)) {
    SetDefaultValueFunction(&Default);
  }

  const View::Unit& DefaultValue() const override { return Default(); }

  std::uint32_t GetCount() const {
    RemoveNilTrait(Branch(), "Count");
    const View::Property* property = Util::FindProperty(Branch(), "Count");
    if (!property) {
      Handler().PropertyNotFound("Count");
      return 0;
    }
    try {
      return Util::GetUnitValue<std::uint32_t>(property->GetValue());
    } catch (const Common::Error& error) {
      Handler().PropertyProcessingError("Count", error);
      return 0;
    }
  }
  void SetCount(std::uint32_t value) {
    RemoveNilTrait(Branch(), "Count");
    if (Construction::Property* property = Util::FindProperty(Branch(), "Count")) {
      Util::SetUnitValue(property->GetValue(), value);
    } else {
      Util::AddProperty(Branch(), "Count", Factory().CreateDword(value), Factory());
    }
  }

  static const View::Unit& Default() {
    static Util::StaticInstance instance(
        [] { return Counter(GetInMemoryUnitFactory()).ExportUnit(); });
    return *instance.Get();
  }

 private:
  static UnitPtr MakeDefaultUnit(const Construction::UnitFactory& factory) {
    UnitPtr unit = factory.CreateComposite();
    AddTrait(factory, *unit, "Is", factory.CreateString(u"Test::Counter"));
    UnitPtr count = factory.CreateDword(0);
    AddTrait(factory, *count, "Nil", factory.CreateNil());
    SetProperty(factory, *unit, "Count", std::move(count));
    return unit;
  }
};

// Notes the reports and lets the accessor go on.
class RecordingHandler final : public ErrorHandler {
 public:
  void PropertyNotFound(const Name& name) override { seen.push_back("missing " + Text(name)); }
  void PropertyTypeMismatch(const Name& name, std::uint32_t, std::uint32_t) override {
    seen.push_back("kind " + Text(name));
  }
  void PropertyProcessingError(const Name& name, const Common::Error& cause) override {
    seen.push_back("failed " + Text(name) + " " + std::to_string(cause.GetCode()));
  }
  Strings seen;

 private:
  static std::string Text(const Name& name) { return name.GetText(); }
};

TEST(PlainObject, CopiesShareTheRootExportsDoNot) {
  Counter first(&Memory());
  Counter second(first);
  second.SetCount(5);
  EXPECT_EQ(first.GetCount(), 5u);
  EXPECT_EQ(first.Root(), second.Root());

  Counter third(&Memory());
  third = first;
  third.SetCount(6);
  EXPECT_EQ(first.GetCount(), 6u);

  const UnitPtr exported = first.ExportUnit();
  Util::SetUnitValue<std::uint32_t>(Util::GetExistingProperty(*exported, "Count").GetValue(), 9);
  EXPECT_EQ(first.GetCount(), 6u);
  EXPECT_EQ(TraitTexts(*exported), Strings{"Is=Test::Counter"});
}

TEST(PlainObject, FieldAccessTakesTheNilMarkerOff) {
  Counter counter(&Memory());
  const View::Unit& count = Util::GetExistingProperty(counter.Branch(), "Count").GetValue();
  EXPECT_EQ(TraitTexts(count), Strings{"Nil"});
  EXPECT_EQ(counter.GetCount(), 0u);
  EXPECT_TRUE(TraitTexts(count).empty());
}

TEST(PlainObject, RemoveNilTraitTouchesOnlyMarkedFields) {
  UnitPtr unit = Memory().CreateComposite();
  UnitPtr marked = Memory().CreateDword(1);
  AddTrait(Memory(), *marked, "Nil", Memory().CreateNil());
  AddTrait(Memory(), *marked, "Nil", Memory().CreateDword(0));
  AddTrait(Memory(), *marked, "Keep", Memory().CreateNil());
  SetProperty(Memory(), *unit, "marked", std::move(marked));
  UnitPtr plain = Memory().CreateDword(2);
  AddTrait(Memory(), *plain, "Keep", Memory().CreateNil());
  SetProperty(Memory(), *unit, "plain", std::move(plain));

  RemoveNilTrait(*unit, "marked");
  RemoveNilTrait(*unit, "plain");
  RemoveNilTrait(*unit, "missing");
  EXPECT_EQ(TraitTexts(Util::GetExistingProperty(*unit, "marked").GetValue()), Strings{"Keep"});
  EXPECT_EQ(TraitTexts(Util::GetExistingProperty(*unit, "plain").GetValue()), Strings{"Keep"});
  const UnitPtr text = Memory().CreateString(u"t");
  EXPECT_THROW(RemoveNilTrait(*text, "marked"), Common::Error);
}

TEST(PlainObject, SharedBranchOutlivesTheObjects) {
  std::shared_ptr<Construction::Unit> branch;
  std::weak_ptr<Construction::Unit> root;
  {
    UnitPtr tree = Memory().CreateComposite();
    SetProperty(Memory(), *tree, "inner", Counter(&Memory()).ExportUnit());
    ObjectState state(std::move(tree), &Memory());
    state.branch = &Util::GetExistingProperty(*state.root, "inner").GetValue();
    const BaseObject inner(state);
    branch = inner.GetSharedBranch();
    root = inner.Root();
    EXPECT_EQ(branch.get(), &inner.Branch());
  }
  ASSERT_FALSE(root.expired());
  EXPECT_EQ(Build::Text(Util::GetExistingProperty(*branch, "Count").GetValue()), "0");
  branch.reset();
  EXPECT_TRUE(root.expired());
}

TEST(PlainObject, WithoutStateEveryAccessorButHandlerRaises) {
  const BaseObject empty;
  EXPECT_EQ(&empty.Handler(), &GetDefaultErrorHandler());
  struct Case {
    const char* function;
    std::uint32_t line;
    void (*access)(const BaseObject&);
  };
  const Case cases[] = {
      {"Factory", 245, [](const BaseObject& o) { o.ExportUnit(); }},
      {"Factory", 245, [](const BaseObject& o) { o.Factory(); }},
      {"Branch", 252, [](const BaseObject& o) { o.Branch(); }},
      {"Root", 259, [](const BaseObject& o) { o.Root(); }},
      {"Root", 259, [](const BaseObject& o) { o.GetSharedBranch(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    try {
      c.access(empty);
      ADD_FAILURE() << "no error";
    } catch (const ModuleError&) {
      ADD_FAILURE() << "raised as Mek::ModuleError";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), 0xFA0001u);
      EXPECT_STREQ(error.GetHead()->function, c.function);
      EXPECT_EQ(error.GetHead()->lineTag, Common::Detail::FileLineTagBase(kFile) + c.line);
      EXPECT_STREQ(error.GetFieldNames(), "TraceLevel,$module");
      EXPECT_EQ(error.GetMessage(), u"The plain object has no state.");
    }
  }
  try {
    empty.DefaultValue();
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA0001u);
    EXPECT_EQ(error.GetHead()->line, 330u);
    EXPECT_STREQ(error.GetFieldNames(), "$module");
  }
}

TEST(PlainObject, DefaultHandlerRaisesEveryReport) {
  ErrorHandler& handler = GetDefaultErrorHandler();
  const Common::Error cause(0x40011, "gone", ERROR_LOCATION);
  try {
    handler.PropertyNotFound("Count");
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Du);
    EXPECT_EQ(error.GetHead()->line, 52u);
    EXPECT_EQ(error.GetMessage(), u"The property 'Count' is not found.");
  }
  try {
    handler.PropertyProcessingError("Count", cause);
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA0001u);
    EXPECT_EQ(error.GetHead()->line, 62u);
    EXPECT_EQ(error.GetMessage(), u"The property 'Count' cannot be processed.");
    EXPECT_EQ(error.GetSubError().GetCode(), 0x40011u);
  }
  try {
    handler.PropertyTypeMismatch("Count", kDword, kString);
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
    EXPECT_EQ(error.GetMessage(),
              u"Type mismatch of property 'Count': expected dword, found string.");
  }
}

TEST(PlainObject, AnotherHandlerLetsTheAccessorGoOn) {
  RecordingHandler handler;
  Counter counter(&Memory(), &handler);
  Util::DeleteProperty(counter.Branch(), "Count");
  EXPECT_EQ(counter.GetCount(), 0u);
  Util::AddProperty(counter.Branch(), "Count", Memory().CreateString(u"x"), Memory());
  EXPECT_EQ(counter.GetCount(), 0u);
  EXPECT_EQ(handler.seen, (Strings{"missing Count", "failed Count 16384010"}));
}

TEST(PlainObject, RecordsShareTheirClassDefaultUnit) {
  const Counter a(&Memory());
  const Counter b(a.DefaultValue(), &Memory());
  EXPECT_EQ(&a.DefaultValue(), &b.DefaultValue());
  EXPECT_EQ(&static_cast<const BaseObject&>(a).DefaultValue(), &Counter::Default());
  EXPECT_EQ(TraitTexts(a.DefaultValue()), Strings{"Is=Test::Counter"});
  // The copying state needs a factory to copy with.
  try {
    Counter(a.DefaultValue(), nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA0001u);
    EXPECT_EQ(error.GetMessage(), u"Unit factory is not defined");
  }
}

}  // namespace
}  // namespace Mek
