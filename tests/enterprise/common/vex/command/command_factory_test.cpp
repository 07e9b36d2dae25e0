// Tests of the command factories, the factory addon and the plain-type addon.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/common/guid.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/construction_registry.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/runtime/service_holder.h"
#include "enterprise/common/vex/command/base_factory.h"
#include "enterprise/common/vex/command/base_factory_addon.h"
#include "enterprise/common/vex/command/command_errors.h"
#include "enterprise/common/vex/command/plain_types_addon.h"
#include "host/agent/component_registry.h"
#include "host/agent/registrar.h"
#include "host/agent/type_registrar.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace {

constexpr std::uint32_t kRecordBroken = 0x7770001;

// A record that cannot be built from a unit with the property "Broken".
struct CheckedArgument : Mek::BaseObject {
  CheckedArgument() = default;
  explicit CheckedArgument(const Mek::ObjectState& state) : BaseObject(state) {
    if (Mek::ConstDataAccessor(&Branch())[Mek::Name("Broken")].IsValid()) {
      throw Common::Error(kRecordBroken, "broken", 0, "test", "CheckedArgument", 1);
    }
  }
};

class CheckedCommand : public Vex::TypifiedCommand<CheckedArgument, void> {
 public:
  Common::String GetName() override { return u"CheckedCommand"; }
  Common::Guid GetTypeId() override { return VexTest::kTypeId; }
  void RunLogic() override {}
};

Vex::FactoryDescriptor Descriptor(Common::String category) {
  return {VexTest::kTypeId, "default_queue", 2, std::move(category)};
}

const Mek::Construction::UnitFactory& Factory() { return *Mek::GetInMemoryUnitFactory(); }

std::unique_ptr<Mek::Construction::Unit> CompositeWith(const char* name) {
  std::unique_ptr<Mek::Construction::Unit> composite = Factory().CreateComposite();
  Mek::Util::AddProperty(*composite, Mek::Name(name), Factory().CreateDword(7), Factory());
  return composite;
}

TEST(BaseCommandFactoryTest, IsBusinessExactlyForTheCategoryBusiness) {
  const struct {
    const char16_t* category;
    bool business;
  } cases[] = {{u"Business", true}, {u"", false}, {u"business", false}, {u"Business ", false}};
  for (const auto& c : cases) {
    Vex::Factories::Basic<CheckedCommand> factory(Descriptor(c.category));
    EXPECT_EQ(factory.IsBusiness(), c.business) << Common::String(c.category).size();
  }
}

TEST(BaseCommandFactoryTest, AnswersTheDescriptorAndGivesTheQueueNameAsACopy) {
  Vex::Factories::Basic<CheckedCommand> factory(Descriptor(u"Business"));
  std::string queue = factory.GetQueueName();
  queue += "-changed";
  EXPECT_EQ(factory.GetQueueName(), "default_queue");
  EXPECT_EQ(factory.GetTypeId(), VexTest::kTypeId);
  EXPECT_EQ(factory.GetKind(), 2);
  EXPECT_EQ(factory.CreateDefaultArgument(), nullptr);
}

TEST(BaseCommandFactoryTest, CreateCommandGivesTheLogicACopyInTheHostsUnitFactory) {
  HostAgent::ComponentRegistry registry;
  Vex::Factories::Basic<CheckedCommand> factory(Descriptor(u"Business"));
  factory.SetHostServices(&registry);
  const std::unique_ptr<Mek::Construction::Unit> argument = CompositeWith("ID");

  std::unique_ptr<Vex::Command> command;
  ASSERT_TRUE(factory.CreateCommand(*argument, command).IsSuccess());

  auto* made = dynamic_cast<CheckedCommand*>(command.get());
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetArgumentUnit(), nullptr);
  EXPECT_NE(made->GetArgumentUnit(), argument.get());
  EXPECT_EQ(Mek::Util::Compare(*made->GetArgumentUnit(), *argument), 0);
  EXPECT_EQ(made->GetUnitFactory(), Runtime::ServiceHolder(&registry).GetUnitFactory());
}

TEST(BaseCommandFactoryTest, ARecordThatCannotBeBuiltGivesNotCreatedAndLeavesTheCommand) {
  HostAgent::ComponentRegistry registry;
  Vex::Factories::Basic<CheckedCommand> factory(Descriptor(u"Business"));
  factory.SetHostServices(&registry);
  std::unique_ptr<Vex::Command> command = std::make_unique<CheckedCommand>();
  const Vex::Command* before = command.get();

  const Common::Error result = factory.CreateCommand(*CompositeWith("Broken"), command);

  EXPECT_EQ(VexTest::ChainOf(result),
            (std::vector<std::uint32_t>{Vex::kCommandNotCreated, kRecordBroken}));
  EXPECT_EQ(result.GetMessage(), u"The command of type " +
                                     Common::String(u"6B1E4C2A-0D3F-4A5B-9C8D-7E6F5A4B3C2D") +
                                     u" could not be created.");
  EXPECT_EQ(result.GetNumberField("TraceLevel"), 1);
  EXPECT_STREQ(result.GetHead()->function, "CreateCommand");
  EXPECT_EQ(command.get(), before);
}

TEST(BaseCommandFactoryTest, AnArgumentNestedBeyondTheLimitGivesNotCreated) {
  HostAgent::ComponentRegistry registry;
  Vex::Factories::Basic<CheckedCommand> factory(Descriptor(u"Business"));
  factory.SetHostServices(&registry);
  // Composites in composites, 300 levels: the host's unit is bounded before it is copied.
  std::unique_ptr<Mek::Construction::Unit> argument = Factory().CreateDword(1);
  for (int level = 0; level < 300; ++level) {
    std::unique_ptr<Mek::Construction::Unit> outer = Factory().CreateComposite();
    Mek::Util::AddProperty(*outer, Mek::Name("N"), std::move(argument), Factory());
    argument = std::move(outer);
  }
  std::unique_ptr<Vex::Command> command;
  const Common::Error result = factory.CreateCommand(*argument, command);
  EXPECT_EQ(VexTest::ChainOf(result),
            (std::vector<std::uint32_t>{Vex::kCommandNotCreated, Mek::kNestingTooDeepErrorCode}));
  EXPECT_EQ(command, nullptr);
}

// A logic maker that runs out of memory.
class OutOfMemoryFactory : public Vex::BaseCommandFactory {
 public:
  using BaseCommandFactory::BaseCommandFactory;
  std::unique_ptr<Vex::PublicCommand> CreateLogic() override { throw std::bad_alloc(); }
  std::unique_ptr<Vex::Command> CreateCommandObject(const Mek::View::Unit&) override {
    return nullptr;
  }
};

TEST(BaseCommandFactoryTest, AnotherExceptionBecomesNotCreatedWithItsErrorAsSubError) {
  OutOfMemoryFactory factory(Descriptor(u""));
  std::unique_ptr<Vex::Command> command;
  const Common::Error result = factory.CreateCommand(*CompositeWith("ID"), command);
  EXPECT_EQ(VexTest::ChainOf(result),
            (std::vector<std::uint32_t>{Vex::kCommandNotCreated, 0xFFF2}));
  EXPECT_EQ(command, nullptr);
}

// A factory addon that records the host services of each factory it makes.
class TestFactoryAddon : public Vex::BaseFactoryAddon {
 public:
  std::string GetName() const override { return "TestFactoryAddon"; }

  std::vector<Runtime::ComponentRegistry*> made;
  int released = 0;
  bool throwOnCreate = false;

 protected:
  std::unique_ptr<Vex::CommandFactory> CreateFactory(
      Runtime::ComponentRegistry* services) override {
    if (throwOnCreate) throw std::bad_alloc();
    made.push_back(services);
    return std::make_unique<Vex::Factories::Basic<CheckedCommand>>(Descriptor(u"Business"));
  }
  void OnFactoryReleased() override { ++released; }
};

TEST(BaseFactoryAddonTest, KeepsItsFactoryUntilReleasedAndThenMakesOneWithTheNewServices) {
  HostAgent::ComponentRegistry first;
  HostAgent::ComponentRegistry second;
  TestFactoryAddon addon;

  Vex::CommandFactory* a = nullptr;
  Vex::CommandFactory* b = nullptr;
  ASSERT_TRUE(addon.GetFactory(&first, a).IsSuccess());
  ASSERT_TRUE(addon.GetFactory(&second, b).IsSuccess());
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(addon.made, (std::vector<Runtime::ComponentRegistry*>{&first}));

  addon.ReleaseFactory();
  Vex::CommandFactory* c = nullptr;
  ASSERT_TRUE(addon.GetFactory(&second, c).IsSuccess());
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(addon.released, 1);
  EXPECT_EQ(addon.made, (std::vector<Runtime::ComponentRegistry*>{&first, &second}));
}

// The creator without argument wins, and its factory is given the host services.
class PlainFactoryAddon : public Vex::BaseFactoryAddon {
 public:
  std::string GetName() const override { return "PlainFactoryAddon"; }

 protected:
  std::unique_ptr<Vex::CommandFactory> CreateFactory(Runtime::ComponentRegistry*) override {
    ADD_FAILURE() << "the creator with host services was asked";
    return nullptr;
  }
  std::unique_ptr<Vex::BaseCommandFactory> CreateFactory() override {
    return std::make_unique<Vex::Factories::Basic<CheckedCommand>>(Descriptor(u"Business"));
  }
};

TEST(BaseFactoryAddonTest, AFactoryOfTheCreatorWithoutArgumentIsGivenTheHostServices) {
  HostAgent::ComponentRegistry registry;
  PlainFactoryAddon addon;
  Vex::CommandFactory* factory = nullptr;
  ASSERT_TRUE(addon.GetFactory(&registry, factory).IsSuccess());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(static_cast<Vex::BaseCommandFactory*>(factory)->GetHostServices(), &registry);
}

TEST(BaseFactoryAddonTest, AnotherExceptionIsReturnedAsFailedAndLeavesTheOutArgument) {
  TestFactoryAddon addon;
  addon.throwOnCreate = true;
  Vex::CommandFactory* factory = reinterpret_cast<Vex::CommandFactory*>(&addon);
  const Common::Error result = addon.GetFactory(nullptr, factory);
  EXPECT_EQ(VexTest::ChainOf(result), (std::vector<std::uint32_t>{Vex::kCommandFailed, 0xFFF2}));
  EXPECT_EQ(factory, reinterpret_cast<Vex::CommandFactory*>(&addon));
}

TEST(BaseFactoryAddonTest, AnswersTheFactoryAddonCastAndVersionOne) {
  TestFactoryAddon addon;
  EXPECT_EQ(addon.Cast("PN3Vex12FactoryAddonE"), static_cast<const Vex::FactoryAddon*>(&addon));
  EXPECT_EQ(addon.Cast("PN3Mek20TypeDeclarationAddonE"), nullptr);
  EXPECT_EQ(addon.GetVersion(), 1);
}

Mek::Util::FluentUnitBuilder BuildNothing(Mek::Util::FluentUnitBuilder builder) { return builder; }

TEST(PlainTypesAddonTest, DeclaresTheRegisteredTypesInUtf16OrderAsUtf8) {
  // U+1F600 is a surrogate pair (0xD83D...) and so comes before U+FF21 in UTF-16 order,
  // though after it in UTF-8 and code point order.
  Mek::RegisterConstructionFunction(u"Test::\uFF21", &BuildNothing);
  Mek::RegisterConstructionFunction(u"Test::\U0001F600", &BuildNothing);
  Mek::RegisterConstructionFunction(u"Test::B", &BuildNothing);

  Vex::PlainTypesAddon addon;
  HostAgent::TypeRegistrar registrar;
  ASSERT_TRUE(addon.DeclareTypes(registrar).IsSuccess());

  std::vector<std::string> names;
  for (const HostAgent::DeclaredType& type : registrar.GetDeclared()) {
    if (type.name.rfind("Test::", 0) != 0) continue;
    names.push_back(type.name);
    EXPECT_EQ(type.function, &BuildNothing) << type.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Test::B", "Test::\U0001F600", "Test::\uFF21"}));
  EXPECT_EQ(addon.GetName(), "Vex::PlainTypesAddon");
  EXPECT_EQ(addon.GetVersion(), 1);
  EXPECT_EQ(addon.GetDeclarationText(), "");
  EXPECT_EQ(addon.Cast("PN3Mek20TypeDeclarationAddonE"),
            static_cast<const Mek::TypeDeclarationAddon*>(&addon));
}

TEST(PlainTypesAddonTest, TheTriggerOffersANewPlainTypesAddonAtEachLoad) {
  for (const bool keep : {true, false}) {
    HostAgent::Registrar registrar(keep ? HostAgent::Registrar::KeepAll()
                                        : HostAgent::Registrar::LeaveAll());
    Vex::Trigger trigger;
    trigger.OnLoadAddons(registrar);
    ASSERT_EQ(registrar.GetOffered().size(), 1u);
    EXPECT_EQ(registrar.GetOffered()[0].name, "Vex::PlainTypesAddon");
    EXPECT_EQ(registrar.GetKept().size(), keep ? 1u : 0u);
  }
}

}  // namespace
