// Tests of the matching of units against pattern units and of the table of pattern operations.
#include "enterprise/common/mek/unit_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using namespace Test;
using Shared = std::shared_ptr<const View::Unit>;

constexpr const char* kMatchFile = "enterprise/common/mek/unit_match";
constexpr Common::LineTag kMatchBase = 0x7579DF73E32DA0C3ULL;
constexpr const char* kAccessorFile = "const_data_accessor";
constexpr Common::LineTag kAccessorBase = Common::Detail::FileLineTagBase("const_data_accessor");

// Where and how a failed match must have raised its error.
struct Site {
  std::uint32_t code;
  const char* file;
  Common::LineTag base;
  const char* function;
  std::uint32_t line;  // 0 where the line is not fixed; the tag must still be base + line
  const char* message;
  const char* fields;  // "$module" for plain records, "TraceLevel,$module" for traced ones
};

constexpr const char* kArgumentText =
    "The pattern operation cannot be applied to a unit of this kind.";

constexpr Site kBetweenKinds{kPatternErrorCode,
                             kMatchFile,
                             kMatchBase,
                             "ValidateBetweenPattern",
                             60,
                             "The bounds of a range pattern are of different kinds.",
                             "$module"};
constexpr Site kLikeArgument{kPatternErrorCode, kMatchFile, kMatchBase, "ValidateLikePattern", 144,
                             kArgumentText,     "$module"};
constexpr Site kDirectRelativeArgument{
    kPatternErrorCode, kMatchFile, kMatchBase, "DirectRelativePattern", 201,
    kArgumentText,     "$module"};
constexpr Site kIntersectionSource{
    kPatternErrorCode, kMatchFile, kMatchBase, "HasIntersectionPattern", 264,
    kArgumentText,     "$module"};
constexpr Site kIntersectionArgument{
    kPatternErrorCode, kMatchFile, kMatchBase, "HasIntersectionPattern", 267,
    kArgumentText,     "$module"};
constexpr Site kOrArgument{kPatternErrorCode, kMatchFile, kMatchBase, "OrPattern", 0,
                           kArgumentText,     "$module"};
constexpr Site kNilUnknown{
    kPatternErrorCode,  kMatchFile, kMatchBase,
    "GetPatternByName", 312,        "There is no pattern operation named 'Nil'.",
    "$module"};
// The accessor has no owner to dump, so the message ends after the name.
constexpr Site kToMissing{
    kDataAccessorUnitMissingErrorCode, kAccessorFile, kAccessorBase, "EnsureUnitIsValid", 0,
    "No unit was found for 'To'. ",    "$module"};
// Both trees are bounded before the match starts.
constexpr Site kTooDeep{kNestingTooDeepErrorCode,
                        kMatchFile,
                        kMatchBase,
                        "Match",
                        0,
                        "The units are nested more than 256 levels deep.",
                        "TraceLevel,$module"};

// True, false, or the error.
struct Outcome {
  int result;  // 1 match, 0 no match, -1 raises `site`
  const Site* site = nullptr;
};
constexpr Outcome kTrue{1};
constexpr Outcome kFalse{0};
constexpr Outcome Raises(const Site& site) { return {-1, &site}; }

struct Case {
  const char* what;
  Shared source;
  Shared pattern;
  Outcome expected;
};

void ExpectError(const ModuleError& error, const Site& site, const char* what) {
  const Common::ErrorNode* head = error.GetHead();
  ASSERT_NE(head, nullptr) << what;
  EXPECT_EQ(head->code, site.code) << what;
  EXPECT_STREQ(head->file, site.file) << what;
  EXPECT_STREQ(head->function, site.function) << what;
  if (site.line != 0) {
    EXPECT_EQ(head->line, site.line) << what;
  }
  EXPECT_EQ(head->lineTag, site.base + head->line) << what;
  EXPECT_EQ(Common::Utf16ToUtf8String(error.GetMessage().c_str()), site.message) << what;
  EXPECT_STREQ(error.GetFieldNames(), site.fields) << what;
}

void Expect(const Case& c) {
  try {
    const bool matched = Match(*c.source, *c.pattern);
    EXPECT_EQ(c.expected.result, matched ? 1 : 0) << c.what;
  } catch (const ModuleError& error) {
    if (c.expected.site == nullptr) {
      ADD_FAILURE() << c.what << ": raised " << std::hex << error.GetCode();
      return;
    }
    ExpectError(error, *c.expected.site, c.what);
  }
}

UnitPtr With(UnitPtr unit, const Name& trait, UnitPtr argument) {
  return WithTrait(std::move(unit), trait, std::move(argument));
}
UnitPtr Range(UnitPtr from, UnitPtr to) {
  return Composite({{"From", std::move(from)}, {"To", std::move(to)}});
}
UnitPtr Searchable(UnitPtr array) { return With(std::move(array), "Searchable", Nil()); }
UnitPtr Update(std::uint32_t os, std::uint32_t arch) {
  UnitPtr record = Composite({{"ID", Composite({{"SequencedID", Qword(7)}})},
                              {"Version", String(u"26.11.43602.0")},
                              {"OS", Dword(os)},
                              {"Arch", Dword(arch)}});
  return With(std::move(record), "Is", String(u"AutoUpdate::Dto::Update"));
}

// A chain of `levels` composites {"x": ...} whose innermost property holds the dword.
UnitPtr Nested(std::uint32_t levels, std::uint32_t leaf) {
  UnitPtr unit = Dword(leaf);
  for (std::uint32_t i = 0; i < levels; ++i) unit = Composite({{"x", std::move(unit)}});
  return unit;
}
// A nil pattern with the trait `trait` whose argument is the same `levels - 1` times over,
// down to a nil pattern without traits; "Or" wraps each level in an array.
UnitPtr Chain(const Name& trait, std::uint32_t levels) {
  UnitPtr unit = Nil();
  for (std::uint32_t i = 0; i < levels; ++i) {
    UnitPtr argument = trait == Name("Or") ? Array({std::move(unit)}) : std::move(unit);
    unit = With(Nil(), trait, std::move(argument));
  }
  return unit;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MatchTest, CasesGiveTheirResultOrError) {
  const Shared greater5 = With(Dword(0), "Greater", Dword(5));
  // Traits are walked by name: "Greater" comes before "Nil".
  const Shared greater5ThenNil = With(With(Dword(0), "Greater", Dword(5)), "Nil", Nil());
  const Shared between1to3 = With(Dword(0), "Between", Range(Dword(1), Dword(3)));
  const Shared greater1less5 = With(With(Dword(0), "Greater", Dword(1)), "Less", Dword(5));
  const Shared anyString = With(String(u"zzz"), "AnyValue", Nil());
  const Shared os1 = Composite({{"OS", Dword(1)}});
  const Shared hasX = Composite({{"X", Nil()}});
  const Shared selection = With(Composite({{"OS", Dword(1)}, {"Arch", Dword(1)}}), "Is",
                                String(u"AutoUpdate::Dto::Update"));
  auto likeOf = [](const char16_t* text) -> Shared {
    return With(String(u""), "Like", String(text));
  };
  const Shared like = likeOf(u"ab%");
  const Shared relative = With(String(u""), "DirectRelative", String(u"enterprise/common"));
  const Shared or12 = With(Dword(0), "Or", Array({Dword(1), Dword(2)}));
  const Shared intersects23 = With(Array(), "HasIntersection", Array({Dword(2), Dword(3)}));
  const Shared anySource = With(Dword(0), "Source", With(Nil(), "AnyValue", Nil()));
  auto markedOne = [] { return Array({With(Dword(1), "T", Nil())}); };

  const Case cases[] = {
      // Plain values and kinds.
      {"nil pattern, composite", Composite({{"a", Dword(1)}}), Nil(), kTrue},
      {"nil pattern, string", String(u"s"), Nil(), kTrue},
      {"nil pattern, nil", Nil(), Nil(), kTrue},
      {"dword 5, dword 5", Dword(5), Dword(5), kTrue},
      {"dword 5, dword 6", Dword(6), Dword(5), kFalse},
      {"dword 5, qword 5", Qword(5), Dword(5), kFalse},
      {"marked nil pattern, dword", Dword(0), With(Nil(), "AnyValue", Nil()), kFalse},
      // Orders; a pattern with traits does not compare its own value.
      {"Greater 5, 6", Dword(6), greater5, kTrue},
      {"Greater 5, 5", Dword(5), greater5, kFalse},
      {"Greater qword 5, dword 6", Dword(6), With(Dword(0), "Greater", Qword(5)), kFalse},
      {"Greater 1 Less 5, 1", Dword(1), greater1less5, kFalse},
      {"Greater 1 Less 5, 2", Dword(2), greater1less5, kTrue},
      {"Greater 1 Less 5, 4", Dword(4), greater1less5, kTrue},
      {"Greater 1 Less 5, 5", Dword(5), greater1less5, kFalse},
      {"GreaterEqual 5, 5", Dword(5), With(Dword(0), "GreaterEqual", Dword(5)), kTrue},
      {"GreaterEqual 5, 4", Dword(4), With(Dword(0), "GreaterEqual", Dword(5)), kFalse},
      {"LessEqual 5, 5", Dword(5), With(Dword(0), "LessEqual", Dword(5)), kTrue},
      {"LessEqual 5, 6", Dword(6), With(Dword(0), "LessEqual", Dword(5)), kFalse},
      {"LessEqual qword 5, dword 1", Dword(1), With(Dword(0), "LessEqual", Qword(5)), kFalse},
      {"AnyValue string, other string", String(u"abc"), anyString, kTrue},
      {"AnyValue string, empty string", String(u""), anyString, kTrue},
      {"AnyValue string, dword", Dword(1), anyString, kFalse},
      {"EqualValue 3, 3 with a trait", With(Dword(3), "T", Nil()),
       With(Dword(0), "EqualValue", Dword(3)), kTrue},
      // Properties.
      {"{OS: 1}, {OS: 1, Arch: 2}", Composite({{"OS", Dword(1)}, {"Arch", Dword(2)}}), os1, kTrue},
      {"{OS: 1}, {Arch: 2}", Composite({{"Arch", Dword(2)}}), os1, kFalse},
      {"{OS: 1}, {OS: 2}", Composite({{"OS", Dword(2)}}), os1, kFalse},
      {"{X: nil}, {X: composite}", Composite({{"X", Composite()}}), hasX, kTrue},
      {"{X: nil}, {Y: 1}", Composite({{"Y", Dword(1)}}), hasX, kFalse},
      {"selection, its record", Update(1, 1), selection, kTrue},
      {"selection, other Arch", Update(1, 2), selection, kFalse},
      {"selection, record without Is", Composite({{"OS", Dword(1)}, {"Arch", Dword(1)}}), selection,
       kFalse},
      // Unknown operations are found only once the walk reaches them.
      {"Nil", Dword(0), With(Dword(0), "Nil", Nil()), Raises(kNilUnknown)},
      {"Greater 5 then Nil, 3", Dword(3), greater5ThenNil, kFalse},
      {"Greater 5 then Nil, 6", Dword(6), greater5ThenNil, Raises(kNilUnknown)},
      {"property pattern with Nil", Composite({{"a", Dword(1)}}),
       Composite({{"a", With(Dword(0), "Nil", Nil())}}), Raises(kNilUnknown)},
      // Between: inclusive bounds of one kind.
      {"Between 1 3, 0", Dword(0), between1to3, kFalse},
      {"Between 1 3, 1", Dword(1), between1to3, kTrue},
      {"Between 1 3, 2", Dword(2), between1to3, kTrue},
      {"Between 1 3, 3", Dword(3), between1to3, kTrue},
      {"Between 1 3, 4", Dword(4), between1to3, kFalse},
      {"Between dword bounds, qword 2", Qword(2),
       With(Qword(0), "Between", Range(Dword(1), Dword(3))), kFalse},
      // A NaN on either side, or as a bound, is neither less nor greater than anything.
      {"Less NaN, 1.0", Double(1.0), With(Double(0), "Less", Double(kNaN)), kFalse},
      {"Less 1.0, NaN", Double(kNaN), With(Double(0), "Less", Double(1.0)), kFalse},
      {"LessEqual NaN, NaN", Double(kNaN), With(Double(0), "LessEqual", Double(kNaN)), kFalse},
      {"Greater 1.0, NaN", Double(kNaN), With(Double(0), "Greater", Double(1.0)), kFalse},
      {"Greater NaN, 1.0", Double(1.0), With(Double(0), "Greater", Double(kNaN)), kFalse},
      {"GreaterEqual NaN, NaN", Double(kNaN), With(Double(0), "GreaterEqual", Double(kNaN)),
       kFalse},
      {"GreaterEqual 1.0, 1.0", Double(1.0), With(Double(0), "GreaterEqual", Double(1.0)), kTrue},
      {"Between 1.0 NaN, 5.0", Double(5.0),
       With(Double(0), "Between", Range(Double(1.0), Double(kNaN))), kFalse},
      {"Between NaN 9.0, 5.0", Double(5.0),
       With(Double(0), "Between", Range(Double(kNaN), Double(9.0))), kFalse},
      {"Between 1.0 9.0, NaN", Double(kNaN),
       With(Double(0), "Between", Range(Double(1.0), Double(9.0))), kFalse},
      {"Between 1.0 9.0, 5.0", Double(5.0),
       With(Double(0), "Between", Range(Double(1.0), Double(9.0))), kTrue},
      {"Between dword word", Dword(1),
       With(Dword(0), "Between", Range(Dword(1), Factory().CreateWord(3))), Raises(kBetweenKinds)},
      {"Between without To", Dword(1), With(Dword(0), "Between", Composite({{"From", Dword(1)}})),
       Raises(kToMissing)},
      {"Between without bounds", Dword(1), With(Dword(0), "Between", Dword(1)), Raises(kToMissing)},
      // Like: '%' any run, '_' one character, case counts.
      {"Like ab%, abc", String(u"abc"), like, kTrue},
      {"Like ab%, ab", String(u"ab"), like, kTrue},
      {"Like ab%, xab", String(u"xab"), like, kFalse},
      {"Like ab%, ABC", String(u"ABC"), like, kFalse},
      {"Like a_c, abc", String(u"abc"), likeOf(u"a_c"), kTrue},
      {"Like a_c, ac", String(u"ac"), likeOf(u"a_c"), kFalse},
      {"Like %, empty", String(u""), likeOf(u"%"), kTrue},
      {"Like %, text", String(u"any text"), likeOf(u"%"), kTrue},
      {"Like empty, text", String(u"any text"), likeOf(u""), kTrue},
      {"Like a%, searchable [x, 5, abc]",
       Searchable(Array({String(u"x"), Dword(5), String(u"abc")})),
       With(Array(), "Like", String(u"a%")), kTrue},
      {"Like a%, searchable [x, 5]", Searchable(Array({String(u"x"), Dword(5)})),
       With(Array(), "Like", String(u"a%")), kFalse},
      {"Like a%, plain [x, 5, abc]", Array({String(u"x"), Dword(5), String(u"abc")}),
       With(Array(), "Like", String(u"a%")), kFalse},
      {"Like a%, dword", Dword(1), With(Dword(0), "Like", String(u"a%")), kFalse},
      {"Like dword", String(u"abc"), With(String(u""), "Like", Dword(1)), Raises(kLikeArgument)},
      // DirectRelative: the source text begins with the argument.
      {"DirectRelative, below", String(u"enterprise/common/mek"), relative, kTrue},
      {"DirectRelative, itself", String(u"enterprise/common"), relative, kTrue},
      {"DirectRelative, above", String(u"enterprise"), relative, kFalse},
      {"DirectRelative, longer last name", String(u"enterprise/commons"), relative, kTrue},
      {"DirectRelative, dword", Dword(1),
       With(Dword(0), "DirectRelative", String(u"enterprise/common")), kFalse},
      {"DirectRelative dword", String(u"enterprise"), With(String(u""), "DirectRelative", Dword(1)),
       Raises(kDirectRelativeArgument)},
      // Or and Not.
      {"Or [], 7", Dword(7), With(Dword(0), "Or", Array()), kTrue},
      {"Or [1, 2], 2", Dword(2), or12, kTrue},
      {"Or [1, 2], 3", Dword(3), or12, kFalse},
      {"Or [Nil trait, 1], 1", Dword(1),
       With(Dword(0), "Or", Array({With(Dword(0), "Nil", Nil()), Dword(1)})), Raises(kNilUnknown)},
      {"Or [1, Nil trait], 1", Dword(1),
       With(Dword(0), "Or", Array({Dword(1), With(Dword(0), "Nil", Nil())})), kTrue},
      {"Or dword", Dword(1), With(Dword(0), "Or", Dword(1)), Raises(kOrArgument)},
      {"Not nil, dword", Dword(1), With(Dword(0), "Not", Nil()), kFalse},
      {"Not nil, nil", Nil(), With(Nil(), "Not", Nil()), kFalse},
      {"Not 2, 3", Dword(3), With(Dword(0), "Not", Dword(2)), kTrue},
      // HasIntersection: some pair of items with equal values.
      {"HasIntersection [2, 3], [1, 2]", Array({Dword(1), Dword(2)}), intersects23, kTrue},
      {"HasIntersection [2, 3], [1]", Array({Dword(1)}), intersects23, kFalse},
      {"HasIntersection [2, 3], []", Array(), intersects23, kFalse},
      {"HasIntersection, dword source", Dword(2),
       With(Dword(0), "HasIntersection", Array({Dword(2)})), Raises(kIntersectionSource)},
      {"HasIntersection, dword argument", Array({Dword(2)}),
       With(Array(), "HasIntersection", Dword(2)), Raises(kIntersectionArgument)},
      // Trait tests.
      {"Source AnyValue, Source 9", With(Dword(1), "Source", Dword(9)), anySource, kTrue},
      {"Source AnyValue, no Source", With(Dword(1), "Other", Dword(9)), anySource, kFalse},
      {"Source 9, Source 8 and 9", With(With(Dword(1), "Source", Dword(8)), "Source", Dword(9)),
       With(Dword(0), "Source", Dword(9)), kTrue},
      {"Source 9, Source 8", With(Dword(1), "Source", Dword(8)), With(Dword(0), "Source", Dword(9)),
       kFalse},
      {"PrimaryKey 4, PrimaryKey 4", With(Dword(1), "PrimaryKey", Dword(4)),
       With(Dword(0), "PrimaryKey", Dword(4)), kTrue},
      {"PrimaryKey 4, ForeignKey 4", With(Dword(1), "ForeignKey", Dword(4)),
       With(Dword(0), "PrimaryKey", Dword(4)), kFalse},
      {"ForeignKey 4, ForeignKey 4", With(Dword(1), "ForeignKey", Dword(4)),
       With(Dword(0), "ForeignKey", Dword(4)), kTrue},
      {"Is A, Is A with a trait", With(Dword(1), "Is", With(String(u"A"), "T", Nil())),
       With(Dword(0), "Is", String(u"A")), kTrue},
      // Array membership: whole units or values alone.
      {"In [1 marked], 1", Dword(1), With(Dword(0), "In", markedOne()), kFalse},
      {"ValueIn [1 marked], 1", Dword(1), With(Dword(0), "ValueIn", markedOne()), kTrue},
      {"In dword, 1", Dword(1), With(Dword(0), "In", Dword(1)), kFalse},
      {"IncludedInArray 1, [1 marked]", markedOne(), With(Array(), "IncludedInArray", Dword(1)),
       kFalse},
      {"ValueIncludedInArray 1, [1 marked]", markedOne(),
       With(Array(), "ValueIncludedInArray", Dword(1)), kTrue},
      // Nesting below the top pattern.
      {"properties 256 deep", Nested(kMaxNestingDepth, 1), Nested(kMaxNestingDepth, 1), kTrue},
      {"properties 257 deep", Nested(kMaxNestingDepth + 1, 1), Nested(kMaxNestingDepth + 1, 1),
       Raises(kTooDeep)},
      {"Not 256 deep", Nil(), Chain("Not", kMaxNestingDepth), kTrue},
      {"Not 257 deep", Nil(), Chain("Not", kMaxNestingDepth + 1), Raises(kTooDeep)},
      // Each "Or" nests its argument in an array: two levels of units per pattern level.
      {"Or 128 deep", Nil(), Chain("Or", kMaxNestingDepth / 2), kTrue},
      {"Or 129 deep", Nil(), Chain("Or", kMaxNestingDepth / 2 + 1), Raises(kTooDeep)},
  };
  for (const Case& c : cases) Expect(c);
}

TEST(MatchTest, TableHoldsTheTwentyOperationsByExactName) {
  const char* const names[] = {
      "AnyValue", "Between",      "DirectRelative",  "EqualValue", "ForeignKey",
      "Greater",  "GreaterEqual", "HasIntersection", "In",         "IncludedInArray",
      "Is",       "Less",         "LessEqual",       "Like",       "Not",
      "Or",       "PrimaryKey",   "Source",          "ValueIn",    "ValueIncludedInArray",
  };
  for (const char* name : names) {
    EXPECT_NE(Detail::GetPatternByName(Name(std::string(name))), nullptr) << name;
  }
  for (const char* name : {"greater", "Greate", "GreaterEqualX", "", "Zzz", "Nil"}) {
    try {
      Detail::GetPatternByName(Name(std::string(name)));
      ADD_FAILURE() << "found '" << name << "'";
    } catch (const ModuleError& error) {
      EXPECT_EQ(Common::Utf16ToUtf8String(error.GetMessage().c_str()),
                std::string("There is no pattern operation named '") + name + "'.");
    }
  }
}

}  // namespace
}  // namespace Mek
