// Matching of a unit against a pattern unit whose traits name the tests to apply.
#define COMMON_SOURCE_NAME "enterprise/common/mek/unit_match"
#define COMMON_SOURCE_TAG_BASE 0x7579DF73E32DA0C3ULL

#include "enterprise/common/mek/unit_match.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/const_data_accessor.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/unit_compare.h"
#include "enterprise/common/mek/unit_equality.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek {
namespace {

// The recorded lines of the argument and lookup errors are fixed; peers know their tags.
constexpr std::uint32_t kBetweenSiteLine = 60;
constexpr std::uint32_t kLikeSiteLine = 144;
constexpr std::uint32_t kDirectRelativeSiteLine = 201;
constexpr std::uint32_t kIntersectionSourceSiteLine = 264;
constexpr std::uint32_t kIntersectionArgumentSiteLine = 267;
constexpr std::uint32_t kLookupSiteLine = 312;

[[noreturn]] void ThrowPatternError(Common::MessageKey key, const std::vector<Common::String>& args,
                                    Common::LineTag tag, const char* file, const char* function,
                                    std::uint32_t line) {
  const Common::String message = Detail::FormatMessage(key, args);
  throw ModuleError(Common::Error(kPatternErrorCode, message.c_str(), tag, file, function, line));
}

bool MatchAt(const View::Unit& source, const View::Unit& pattern, std::uint32_t depth);

// The match of a pattern one level below the one at `depth`: a property's pattern or the
// argument of "Not" and "Or". Patterns from outside could otherwise nest deep enough to
// exhaust the stack.
bool MatchNested(const View::Unit& source, const View::Unit& pattern, std::uint32_t depth) {
  if (depth >= kMaxNestingDepth) Detail::ThrowNestingTooDeep(ERROR_LOCATION);
  return MatchAt(source, pattern, depth + 1);
}

// The text of a string unit, null for any other kind.
const Common::String* StringOf(const View::Unit& unit) {
  return Util::GetUnitValueOr<Common::String>(unit, nullptr);
}

// ---- Matcher objects ----------------------------------------------------------------------

// Tries one pattern trait after the other on the source; the first that fails ends the walk.
class PatternTraitProcessor final : public ItemProcessor<const View::Trait> {
 public:
  PatternTraitProcessor(const View::Unit& source, std::uint32_t depth) noexcept
      : source_(source), depth_(depth) {}

  bool Process(const View::Trait& trait) override {
    result_ = false;
    const Detail::PatternFunction function = Detail::GetPatternByName(trait.GetName());
    result_ = function(source_, trait.GetValue(), depth_);
    return !result_;
  }
  bool GetResult() const noexcept { return result_; }

 private:
  const View::Unit& source_;
  const std::uint32_t depth_;
  bool result_ = true;
};

// Receives the source's property of a pattern property's name and matches its value.
class SourcePropertyMatcher final : public ItemProcessor<const View::Property> {
 public:
  SourcePropertyMatcher(const View::Unit& pattern, std::uint32_t depth) noexcept
      : pattern_(pattern), depth_(depth) {}

  bool Process(const View::Property& property) override {
    result_ = MatchNested(property.GetValue(), pattern_, depth_);
    return true;
  }
  bool GetResult() const noexcept { return result_; }

 private:
  const View::Unit& pattern_;
  const std::uint32_t depth_;
  bool result_ = false;
};

// Walks the pattern's properties: each needs a source property of its name that matches it.
class PatternPropertyMatcher final : public ItemProcessor<const View::Property> {
 public:
  PatternPropertyMatcher(const View::CompositeValue& source, std::uint32_t depth) noexcept
      : source_(source), depth_(depth) {}

  bool Process(const View::Property& property) override {
    SourcePropertyMatcher matcher(property.GetValue(), depth_);
    result_ = source_.Find(property.GetName(), matcher) && matcher.GetResult();
    return !result_;
  }
  bool GetResult() const noexcept { return result_; }

 private:
  const View::CompositeValue& source_;
  const std::uint32_t depth_;
  bool result_ = true;
};

// Accepted by the source when the pattern is a composite, which the source then is too.
class CompositeSourceVisitor final : public View::NullVisitor {
 public:
  CompositeSourceVisitor(const View::CompositeValue& pattern, std::uint32_t depth) noexcept
      : pattern_(pattern), depth_(depth) {}

  using NullVisitor::Visit;
  void Visit(const View::CompositeValue& source) override {
    PatternPropertyMatcher matcher(source, depth_);
    pattern_.ForEach(matcher);
    result_ = matcher.GetResult();
  }
  bool GetResult() const noexcept { return result_; }

 private:
  const View::CompositeValue& pattern_;
  const std::uint32_t depth_;
  bool result_ = true;
};

// Accepted by the pattern: only a composite pattern has properties to match.
class PatternVisitor final : public View::NullVisitor {
 public:
  PatternVisitor(const View::Unit& source, std::uint32_t depth) noexcept
      : source_(source), depth_(depth) {}

  using NullVisitor::Visit;
  void Visit(const View::CompositeValue& pattern) override {
    CompositeSourceVisitor visitor(pattern, depth_);
    source_.Accept(visitor);
    result_ = visitor.GetResult();
  }
  bool GetResult() const noexcept { return result_; }

 private:
  const View::Unit& source_;
  const std::uint32_t depth_;
  bool result_ = true;
};

// Whether the argument array holds an item whose value equals one of the source's items.
class ArrayElementsMatcher final : public ItemProcessor<const View::Unit> {
 public:
  explicit ArrayElementsMatcher(const View::Unit& argument) noexcept : argument_(argument) {}

  bool Process(const View::Unit& item) override {
    result_ = ArrayContainsValue(argument_, item);
    return result_;
  }
  bool GetResult() const noexcept { return result_; }

 private:
  const View::Unit& argument_;
  bool result_ = false;
};

bool IsLike(const Common::String& text, const Common::String& pattern) {
  return Common::WildcardMatch(text, pattern, u'%', u'_');
}

// Whether a string item of a searchable array is like the pattern; other items are skipped.
class ArrayElementsLikeMatcher final : public ItemProcessor<const View::Unit> {
 public:
  explicit ArrayElementsLikeMatcher(Common::String pattern) noexcept
      : pattern_(std::move(pattern)) {}

  bool Process(const View::Unit& item) override {
    const Common::String* text = StringOf(item);
    result_ = text != nullptr && IsLike(*text, pattern_);
    return result_;
  }
  bool GetResult() const noexcept { return result_; }

 private:
  bool result_ = false;
  const Common::String pattern_;
};

// ---- Operations ---------------------------------------------------------------------------

bool AnyValuePattern(const View::Unit&, const View::Unit&, std::uint32_t) { return true; }

bool EqualValuePattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return Util::AreValuesEqual(source, argument);
}

bool IsNaN(const View::Unit& unit) { return std::isnan(Util::GetUnitValueOr<double>(unit, 0.0)); }

// The order of the source against an argument of its kind; none across kinds, whose order
// by kind code says nothing about the values, and none with a NaN on either side: the
// model orders NaN after every number to keep its sets sorted, but no number is less or
// greater than NaN.
std::optional<std::int32_t> OrderOf(const View::Unit& source, const View::Unit& argument) {
  if (!Util::HaveSameValueKind(source, argument)) return std::nullopt;
  if (IsNaN(source) || IsNaN(argument)) return std::nullopt;
  return Util::Compare(source, argument);
}

bool GreaterPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return OrderOf(source, argument) == 1;
}

bool GreaterEqualPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  const std::optional<std::int32_t> order = OrderOf(source, argument);
  return order && *order != -1;
}

bool LessPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return OrderOf(source, argument) == -1;
}

bool LessEqualPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  const std::optional<std::int32_t> order = OrderOf(source, argument);
  return order && *order != 1;
}

bool IncludedInArrayPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return ArrayContainsUnit(source, argument);
}

bool ValueIncludedInArrayPattern(const View::Unit& source, const View::Unit& argument,
                                 std::uint32_t) {
  return ArrayContainsValue(source, argument);
}

bool InPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return ArrayContainsUnit(argument, source);
}

bool ValueInPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return ArrayContainsValue(argument, source);
}

// The trait tests compare the trait values alone, not the traits those values carry.
bool IsPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return Util::HasTraitWithValue(source, "Is", argument);
}

bool PrimaryKeyPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return Util::HasTraitWithValue(source, "PrimaryKey", argument);
}

bool ForeignKeyPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  return Util::HasTraitWithValue(source, "ForeignKey", argument);
}

// An argument marked "AnyValue" asks only for the trait, whatever its value.
bool SourcePattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  if (Util::HasTrait(argument, "AnyValue")) return Util::HasTrait(source, "Source");
  return Util::HasTraitWithValue(source, "Source", argument);
}

bool NotPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t depth) {
  return !MatchNested(source, argument, depth);
}

// An argument that is no array is refused rather than read as "no alternatives", which would
// match every source.
bool OrPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t depth) {
  if (!Util::IsArray(argument)) {
    ThrowPatternError(Common::MessageKey::MekPatternArgumentInvalid, {}, ERROR_LOCATION);
  }
  if (GetArraySize(argument) == 0) return true;
  bool matched = false;
  auto tryAlternative = [&](const View::Unit& alternative) {
    matched = MatchNested(source, alternative, depth);
    return matched;
  };
  auto processor = MakeItemProcessor<const View::Unit>(tryAlternative);
  ForEachArrayItem(argument, processor);
  return matched;
}

// Both bounds must be of one kind; a missing one raises the accessor's own error.
void ValidateBetweenPattern(const View::Unit& to, const View::Unit& from) {
  if (!Util::HaveSameValueKind(from, to)) {
    ThrowPatternError(Common::MessageKey::MekPatternBetweenKinds, {},
                      ERROR_LOCATION_AT("ValidateBetweenPattern", kBetweenSiteLine));
  }
}

// Both bounds are inclusive.
bool BetweenPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  const ConstDataAccessor range(&argument);
  const View::Unit& to = range["To"].GetUnit();
  const View::Unit& from = range["From"].GetUnit();
  ValidateBetweenPattern(to, from);
  if (!Util::HaveSameValueKind(source, to)) return false;
  if (IsNaN(source) || IsNaN(from) || IsNaN(to)) return false;
  if (Util::Compare(source, from) == -1) return false;
  return Util::Compare(source, to) != 1;
}

const Common::String& ValidateLikePattern(const View::Unit& argument) {
  const Common::String* pattern = StringOf(argument);
  if (pattern == nullptr) {
    ThrowPatternError(Common::MessageKey::MekPatternArgumentInvalid, {},
                      ERROR_LOCATION_AT("ValidateLikePattern", kLikeSiteLine));
  }
  return *pattern;
}

// '%' stands for any run of characters, '_' for one; case counts.
bool LikePattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  const Common::String& pattern = ValidateLikePattern(argument);
  if (Util::IsSearchableArray(source)) {
    ArrayElementsLikeMatcher matcher(pattern);
    ForEachArrayItem(source, matcher);
    return matcher.GetResult();
  }
  const Common::String* text = StringOf(source);
  return text != nullptr && IsLike(*text, pattern);
}

// The source text begins with the argument text.
bool DirectRelativePattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  const Common::String* prefix = StringOf(argument);
  if (prefix == nullptr) {
    ThrowPatternError(Common::MessageKey::MekPatternArgumentInvalid, {},
                      ERROR_LOCATION_AT("DirectRelativePattern", kDirectRelativeSiteLine));
  }
  const Common::String* text = StringOf(source);
  return text != nullptr && Common::StringView(*text).starts_with(*prefix);
}

// Some item of the source has the value of some item of the argument.
bool HasIntersectionPattern(const View::Unit& source, const View::Unit& argument, std::uint32_t) {
  if (!Util::IsArray(source)) {
    ThrowPatternError(Common::MessageKey::MekPatternArgumentInvalid, {},
                      ERROR_LOCATION_AT("HasIntersectionPattern", kIntersectionSourceSiteLine));
  }
  if (!Util::IsArray(argument)) {
    ThrowPatternError(Common::MessageKey::MekPatternArgumentInvalid, {},
                      ERROR_LOCATION_AT("HasIntersectionPattern", kIntersectionArgumentSiteLine));
  }
  ArrayElementsMatcher matcher(argument);
  ForEachArrayItem(source, matcher);
  return matcher.GetResult();
}

// ---- The pattern table --------------------------------------------------------------------

struct PatternEntry {
  const char* name;
  Detail::PatternFunction function;
};

constexpr bool NameTextLess(const char* left, const char* right) {
  return std::string_view(left) < std::string_view(right);
}

// Sorted by the bytes of the names, as lookups compare them; constant data, so it exists
// before any code runs and is read without a lock.
using PatternTable = std::array<PatternEntry, 20>;
constexpr PatternTable kPatternTable{{
    {"AnyValue", AnyValuePattern},
    {"Between", BetweenPattern},
    {"DirectRelative", DirectRelativePattern},
    {"EqualValue", EqualValuePattern},
    {"ForeignKey", ForeignKeyPattern},
    {"Greater", GreaterPattern},
    {"GreaterEqual", GreaterEqualPattern},
    {"HasIntersection", HasIntersectionPattern},
    {"In", InPattern},
    {"IncludedInArray", IncludedInArrayPattern},
    {"Is", IsPattern},
    {"Less", LessPattern},
    {"LessEqual", LessEqualPattern},
    {"Like", LikePattern},
    {"Not", NotPattern},
    {"Or", OrPattern},
    {"PrimaryKey", PrimaryKeyPattern},
    {"Source", SourcePattern},
    {"ValueIn", ValueInPattern},
    {"ValueIncludedInArray", ValueIncludedInArrayPattern},
}};
static_assert(std::is_sorted(kPatternTable.begin(), kPatternTable.end(),
                             [](const PatternEntry& left, const PatternEntry& right) {
                               return NameTextLess(left.name, right.name);
                             }),
              "lookups search the table by the bytes of the names");

bool MatchAt(const View::Unit& source, const View::Unit& pattern, std::uint32_t depth) {
  const bool hasTraits = Util::HasTraits(pattern);
  if (!hasTraits && Util::GetValueTypeIndex(pattern) == kNil) return true;
  if (!Util::HaveSameValueKind(source, pattern)) return false;
  if (hasTraits) {
    // The traits stand for the pattern's own value, which is not compared.
    PatternTraitProcessor processor(source, depth);
    pattern.GetTraits().ForEach(processor);
    if (!processor.GetResult()) return false;
  } else if (!Util::IsComposite(pattern)) {
    return Util::AreValuesEqual(source, pattern);
  }
  PatternVisitor visitor(source, depth);
  pattern.Accept(visitor);
  return visitor.GetResult();
}

}  // namespace

bool Match(const View::Unit& source, const View::Unit& pattern) {
  // Arguments are compared deep ("In", "IncludedInArray", the trait tests) and patterns
  // descend: both trees are bounded first, whatever kinds they nest.
  Detail::EnsureNestingWithinLimit(source, ERROR_LOCATION_AT("Match", __LINE__));
  Detail::EnsureNestingWithinLimit(pattern, ERROR_LOCATION_AT("Match", __LINE__));
  return MatchAt(source, pattern, 0);
}

namespace Detail {

PatternFunction GetPatternByName(const Name& name) {
  const char* text = name.GetText();
  const auto entry = std::lower_bound(
      kPatternTable.begin(), kPatternTable.end(), text,
      [](const PatternEntry& held, const char* wanted) { return NameTextLess(held.name, wanted); });
  if (entry == kPatternTable.end() || std::strcmp(entry->name, text) != 0) {
    ThrowPatternError(Common::MessageKey::MekPatternNotFound, {Common::StringFromUtf8(text)},
                      ERROR_LOCATION_AT("GetPatternByName", kLookupSiteLine));
  }
  return entry->function;
}

}  // namespace Detail
}  // namespace Mek
