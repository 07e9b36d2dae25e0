// Tests of unit paths: escaping, the three walks, splitting, removal and puts.
#include "enterprise/common/mek/path_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "tests/enterprise/common/mek/in_memory_units.h"

namespace Mek {
namespace {

using Build::AddTrait;
using Build::ArrayOf;
using Build::PropertyNames;
using Build::SetProperty;
using Build::UnitPtr;
using Strings = std::vector<std::string>;

constexpr char kFile[] = "path_utils";

const Construction::UnitFactory& Memory() { return *GetInMemoryUnitFactory(); }

// root [Is="R"]: a [Is="A"] {b: 1}, list [10, 11, 12], "a.b^c": 2, Is: 3, "^Is": 4,
// "a..b": 5, s: "str".
UnitPtr Tree() {
  const auto& f = Memory();
  UnitPtr root = f.CreateComposite();
  AddTrait(f, *root, "Is", f.CreateString(u"R"));
  UnitPtr a = f.CreateComposite();
  AddTrait(f, *a, "Is", f.CreateString(u"A"));
  SetProperty(f, *a, "b", f.CreateDword(1));
  SetProperty(f, *root, "a", std::move(a));
  UnitPtr list = f.CreateArray();
  for (std::uint32_t i = 10; i <= 12; ++i) ArrayOf(*list).PushBack(f.CreateDword(i));
  SetProperty(f, *root, "list", std::move(list));
  SetProperty(f, *root, "a.b^c", f.CreateDword(2));
  SetProperty(f, *root, "Is", f.CreateDword(3));
  SetProperty(f, *root, "^Is", f.CreateDword(4));
  SetProperty(f, *root, "a..b", f.CreateDword(5));
  SetProperty(f, *root, "s", f.CreateString(u"str"));
  return root;
}

// What a walk gave: "root", the Text of the unit, "null", or the error code in hex.
template <typename Find>
std::string Outcome(const View::Unit& root, Find&& find) {
  try {
    const View::Unit* unit = find();
    if (!unit) return "null";
    return unit == &root ? "root" : Build::Text(*unit);
  } catch (const Common::Error& error) {
    char code[16];
    std::snprintf(code, sizeof code, "%X", error.GetCode());
    return code;
  }
}

// The names WalkPath hands over, or the function that raised.
class StepRecorder final : public Util::PathWalker {
 public:
  void OnProperty(const Name& step) override { steps.emplace_back(step.GetText()); }
  void OnTrait(const Name&) override { steps.emplace_back("trait"); }
  void OnEmptyPath() override { steps.emplace_back("empty"); }
  Strings steps;
};

Strings WalkSteps(const Common::String& path) {
  StepRecorder recorder;
  try {
    Util::WalkPath(path, recorder);
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), 0xFA0001u);
    return {error.GetHead()->function};
  }
  return recorder.steps;
}

TEST(UnitPaths, EscapedNamesRoundTrip) {
  EXPECT_EQ(Util::MakePathElement("a.b^c"), u".a&d;b&r;c");
  EXPECT_EQ(Util::EscapePathElement(u"..^&"), u"&d;&d;&r;&");
  Common::String text = u"x&d;&r;&d;y&";
  Util::UnescapePathElement(text);
  EXPECT_EQ(text, u"x.^.y&");
  Common::String path = u".p";
  Util::AppendPathElement(path, Name(std::string("a.b^c")));
  EXPECT_EQ(path, u".p.a&d;b&r;c");
  EXPECT_EQ(Util::MakeChildPath(u".p", "q"), u".p.q");
  EXPECT_STREQ(Util::SplitLastPathElement(path).GetText(), "a.b^c");
  EXPECT_EQ(path, u".p");
}

TEST(UnitPaths, ThreeWalksOverOnePathTable) {
  struct Case {
    const char16_t* path;
    std::string view;      // FindUnitByPath
    std::string mutable_;  // FindMutableUnitByPath
    Strings walk;          // WalkPath
  };
  const Case cases[] = {
      {u"", "root", "root", {"empty"}},
      {u".", "root", "root", {"WalkPath"}},
      {u".a", "composite", "composite", {"a"}},
      {u".a.", "composite", "composite", {"AdvanceAndUnescape"}},
      {u"a", "composite", "composite", {"WalkPath"}},
      {u".a.b", "1", "1", {"a", "b"}},
      {u".a&d;b&r;c", "2", "2", {"a.b^c"}},
      {u".list.2", "12", "12", {"list", "2"}},
      {u".list.3", "FA000F", "FA000F", {"list", "3"}},
      {u".list.x", "null", "null", {"list", "x"}},
      {u".list.0x1", "11", "11", {"list", "0x1"}},
      {u".list.4294967296", "FA000F", "FA000F", {"list", "4294967296"}},
      {u"^Is", "R", "3", {"WalkPath"}},
      {u".a^Is", "A", "null", {"a^Is"}},
      {u".^Is", "4", "4", {"^Is"}},
      {u".a..b", "5", "5", {"a", "", "b"}},
      {u".s.x", "null", "null", {"s", "x"}},
      {u"^Missing", "FA001D", "null", {"WalkPath"}},
  };
  UnitPtr root = Tree();
  for (const Case& c : cases) {
    const Common::String path = c.path;
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(Outcome(*root, [&] { return Util::FindUnitByPath(path, root.get()); }), c.view);
    EXPECT_EQ(Outcome(*root, [&] { return Util::FindMutableUnitByPath(path, root.get()); }),
              c.mutable_);
    EXPECT_EQ(WalkSteps(path), c.walk);
  }
  EXPECT_EQ(Util::FindUnitByPath(u".a", nullptr), nullptr);
  // Two traits of one name in a trait step.
  AddTrait(Memory(), *root, "Is", Memory().CreateString(u"S"));
  EXPECT_EQ(Outcome(*root, [&] { return Util::FindUnitByPath(u"^Is", root.get()); }), "FA001C");
}

TEST(UnitPaths, WalkPathErrorsNameThePath) {
  struct Case {
    const char16_t* path;
    const char* function;
    std::uint32_t line;
    const char16_t* message;
  };
  const Case cases[] = {
      {u"a", "WalkPath", 463, u"The path 'a' does not begin with '.'."},
      {u".", "WalkPath", 465, u"The path '.' names no element."},
      {u".a.", "AdvanceAndUnescape", 445, u"The path '.a.' ends with a separator."},
  };
  for (const Case& c : cases) {
    StepRecorder recorder;
    Build::ExpectModuleError(
        [&] { Util::WalkPath(c.path, recorder); },
        {0xFA0001, kFile, c.function, c.line, Common::Detail::FileLineTagBase(kFile) + c.line});
    try {
      Util::WalkPath(c.path, recorder);
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetMessage(), c.message);
    }
  }
}

TEST(UnitPaths, SplitLastElement) {
  struct Case {
    const char16_t* path;
    const char* name;
    const char16_t* parent;
    bool trait;
  };
  const Case cases[] = {
      {u"", "", u"", false},         {u".", "", u".", false},
      {u"^", "", u"^", false},       {u".a.b", "b", u".a", false},
      {u".a^Is", "Is", u".a", true}, {u"a", "a", u"", false},
      {u".a", "a", u"", false},      {u".a..b", "a..b", u"", false},
      {u".a.b.", "b", u".a", false}, {u".p.a&d;b", "a.b", u".p", false},
  };
  for (const Case& c : cases) {
    Common::String path = c.path;
    bool trait = !c.trait;
    EXPECT_STREQ(Util::SplitLastPathElement(path, &trait).GetText(), c.name);
    EXPECT_EQ(path, c.parent);
    EXPECT_EQ(trait, c.trait);
  }
}

TEST(UnitPaths, RemoveDeletesTheDesignatedProperty) {
  UnitPtr root = Tree();
  Util::RemoveUnitByPath(*root, u".a.b");
  Util::RemoveUnitByPath(*root, u".missing.x");
  Util::RemoveUnitByPath(*root, u".a&d;b&r;c");
  Util::RemoveUnitByPath(*root, u".s.");  // designates 's', as in the reading walks
  EXPECT_TRUE(PropertyNames(*Util::FindUnitByPath(u".a", root.get())).empty());
  EXPECT_EQ(PropertyNames(*root), (Strings{"Is", "^Is", "a", "a..b", "list"}));
  try {
    Util::RemoveUnitByPath(*root, u".list.0");
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
  }
}

TEST(UnitPaths, MissingBranchIsRaised) {
  Build::ExpectModuleError(
      [] { Util::CheckBranchValidity(static_cast<const View::Unit*>(nullptr), u".a.b"); },
      {0xFA001B, kFile, "CheckBranchValidity", 332, Common::Detail::FileLineTagBase(kFile) + 332});
}

TEST(UnitPaths, PutCreatesCompositesAndCopiesTheUnit) {
  const UnitPtr value = Memory().CreateString(u"v");
  AddTrait(Memory(), *value, "T", Memory().CreateNil());
  const std::shared_ptr<Construction::Unit> root =
      Util::PutUnitInLocation(nullptr, *value, u".a.b.c", Memory());
  ASSERT_TRUE(root);
  EXPECT_EQ(PropertyNames(*root), Strings{"a"});
  EXPECT_EQ(PropertyNames(*Util::FindUnitByPath(u".a", root.get())), Strings{"b"});
  const View::Unit* put = Util::FindUnitByPath(u".a.b.c", root.get());
  ASSERT_NE(put, nullptr);
  EXPECT_NE(put, value.get());
  EXPECT_TRUE(Util::AreUnitsEqual(*put, *value));

  // An existing root is the one answered; '.x..y' puts like '.x.y'.
  EXPECT_EQ(Util::PutUnitInLocation(root, *value, u".x..y", Memory()), root);
  EXPECT_NE(Util::FindUnitByPath(u".x.y", root.get()), nullptr);
  // Replacing leaves the caller's unit as it was.
  const UnitPtr number = Memory().CreateDword(8);
  Util::PutUnitInLocation(root, *number, u".a", Memory());
  EXPECT_EQ(Build::Text(*Util::FindUnitByPath(u".a", root.get())), "8");
  EXPECT_EQ(Build::Text(*value), "v");
  // The empty path makes a new root and leaves the old one alone.
  const auto fresh = Util::PutUnitInLocation(root, *number, u"", Memory());
  EXPECT_NE(fresh, root);
  EXPECT_EQ(Build::Text(*fresh), "8");
  EXPECT_EQ(PropertyNames(*root), (Strings{"a", "x"}));
}

TEST(UnitPaths, FailedPutLeavesTheTreeAsItWas) {
  struct Case {
    const char16_t* path;
    std::uint32_t code;
  };
  const Case cases[] = {
      {u".s.b", 0xFA0001},      // below a string
      {u".s.b.c", 0xFA0001},    // the same, deeper
      {u".list.0", 0xFA000A},   // the old item cannot be removed from an array
      {u".list.7", 0xFA000F},   // past the end
      {u".a.", 0xFA0001},       // trailing separator
      {u"a", 0xFA0001},         // no leading separator
      {u"^Missing", 0xFA0001},  // no leading separator either
  };
  const UnitPtr value = Memory().CreateDword(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    const std::shared_ptr<Construction::Unit> root = Tree();
    const UnitPtr before = Util::CopyUnit(*root, Memory());
    try {
      Util::PutUnitInLocation(root, *value, c.path, Memory());
      ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), c.code);
    }
    EXPECT_TRUE(Util::AreUnitsEqual(*root, *before));
  }
  // A root that is not a composite cannot take a property.
  const std::shared_ptr<Construction::Unit> scalar = Memory().CreateDword(3);
  EXPECT_THROW(Util::PutUnitInLocation(scalar, *value, u".a", Memory()), Common::Error);
}

TEST(UnitPaths, PutBelowAScalarNamesPathAndStep) {
  const std::shared_ptr<Construction::Unit> root = Tree();
  const UnitPtr value = Memory().CreateDword(1);
  try {
    Util::PutUnitInLocation(root, *value, u".s.b", Memory());
    ADD_FAILURE() << "no error";
  } catch (const ModuleError&) {
    ADD_FAILURE() << "raised as a plain Common::Error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetMessage(),
              u"The unit cannot be put: Path .s.b contains non composite unit 'b'");
    EXPECT_STREQ(error.GetHead()->function, "OnProperty");
    EXPECT_EQ(error.GetHead()->line, 734u);
    EXPECT_STREQ(error.GetFieldNames(), "$module");
  }
}

}  // namespace
}  // namespace Mek
