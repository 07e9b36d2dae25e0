// Tests of the read-only data accessor: chains of lookups, the remembered name, the failures.
#include "enterprise/common/mek/const_data_accessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "enterprise/common/mek/module_error.h"
#include "tests/enterprise/common/mek/in_memory_units.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

namespace Units = ::Mek::Test;

// The string is compared with the error's file and also feeds the expected line tag, so it has to
// be exactly the name that the accessor's errors carry.
constexpr char kConstFile[] = "const_data_accessor";

// The record offers both ways to step: "a" is a composite with a property "b", while "m" is an
// array of pairs, where a lookup matches the text in "first" and yields the unit in "second". "s"
// is a string and has nothing to step into.
Units::UnitPtr Record() {
  auto pair = [](const char16_t* first, std::uint32_t second) {
    return Units::Composite({{"first", Units::String(first)}, {"second", Units::Dword(second)}});
  };
  return Units::Composite({{"a", Units::Composite({{"b", Units::Dword(1)}})},
                           {"m", Units::Array({pair(u"k1", 5), pair(u"k2", 7)})},
                           {"s", Units::String(u"t")}});
}

// The message and location of the 0xFA0020 that the accessor raises.
struct Failure {
  std::string message;
  std::uint32_t line = 0;
};

// Common checks on code, file, function and tag are made here, so callers compare only what
// differs: message and line. Copying the UTF-16 message unit by unit into chars is enough because
// the expected texts are ASCII.
Failure FailureOf(const ConstDataAccessor& accessor) {
  try {
    accessor.GetUnit();
  } catch (const ModuleError& error) {
    const Common::ErrorNode* head = error.GetHead();
    EXPECT_EQ(error.GetCode(), kDataAccessorUnitMissingErrorCode);
    EXPECT_STREQ(head->file, kConstFile);
    EXPECT_STREQ(head->function, "EnsureUnitIsValid");
    EXPECT_EQ(head->lineTag, Common::Detail::FileLineTagBase(kConstFile) + head->line);
    const Common::String message = error.GetMessage();
    return {std::string(message.begin(), message.end()), head->line};
  }
  ADD_FAILURE() << "no error raised";
  return {};
}

TEST(ConstDataAccessorTest, ChainsStepThroughCompositesAndPairArrays) {
  const std::shared_ptr<const View::Unit> record = Record();
  const ConstDataAccessor root(record);
  const struct {
    const char* first;
    const char* second;
    const char* found;  // null when the chain designates nothing
  } cases[] = {
      {"a", "b", "1"},     {"m", "k2", "7"},    {"m", "k1", "5"},
      {"a", "c", nullptr}, {"s", "a", nullptr}, {"m", "k3", nullptr},
  };
  for (const auto& c : cases) {
    // A missed step does not raise; it gives an invalid accessor that can be stepped further. For
    // "m", "k2" the second array item matches and the chain ends at 7.
    const ConstDataAccessor found = root[Name(std::string(c.first))][Name(std::string(c.second))];
    ASSERT_EQ(found.IsValid(), c.found != nullptr) << c.first << "." << c.second;
    if (c.found) {
      EXPECT_EQ(Build::Text(found.GetUnit()), c.found);
    }
  }
  EXPECT_EQ(&root.GetUnit(), record.get());
}

TEST(ConstDataAccessorTest, FailureNamesTheFirstMissingNameAndDumpsTheOwner) {
  const std::shared_ptr<const View::Unit> record =
      Units::Composite({{"a", Units::Dword(1)}, {"b", Units::Array({Units::Nil()})}});
  // Both names are absent, but "y" is looked up on an accessor that is already invalid, so the
  // message keeps 'x'. The dump starts at the root owner, not at the unit where the lookup failed.
  const Failure owned = FailureOf(ConstDataAccessor(record)["x"]["y"]);
  EXPECT_EQ(owned.line, 122u);
  EXPECT_EQ(owned.message,
            "No unit was found for 'x'. Unit: Root (Composite)\n"
            "  a (j) = 1\n"
            "  b (Array)\n"
            "    0 (NIL)\n");

  // Without an owner there is nothing to dump. A run-time name outlives its source.
  ConstDataAccessor borrowed(record.get());
  {
    std::string name = "gone";
    // "a" is found but is a dword, so the run-time name is the first miss. Changing `name`
    // afterwards must not alter the message, and the later "z" must not replace it.
    borrowed = borrowed["a"][Name(name)];
    name.assign("else");
  }
  const Failure unowned = FailureOf(borrowed["z"]);
  EXPECT_EQ(unowned.line, 125u);
  EXPECT_EQ(unowned.message, "No unit was found for 'gone'. ");
}

TEST(ConstDataAccessorTest, MoveAssignmentTakesTheOwner) {
  const std::shared_ptr<const View::Unit> record = Record();
  ConstDataAccessor target(nullptr);
  {
    ConstDataAccessor source = ConstDataAccessor(record)["a"];
    // The two owners are `record` and `source`; the temporary accessor that started the chain has
    // already let go. The move must keep the count at 2, where a copy would make it 3.
    EXPECT_EQ(record.use_count(), 2);
    target = std::move(source);
    EXPECT_EQ(record.use_count(), 2);
  }
  EXPECT_EQ(record.use_count(), 2);
  ConstDataAccessor& alias = target;
  // `alias` refers to `target`, so this is a self-move. It must keep both the owner and the
  // position at "a", or the lookup of "b" below would fail.
  target = std::move(alias);
  EXPECT_EQ(record.use_count(), 2);
  EXPECT_EQ(Build::Text(target["b"].GetUnit()), "1");
}

}  // namespace
}  // namespace Mek
