// Tests of names: literal and run-time forms, hashes, copies and order.
#include "enterprise/common/mek/name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Mek {
namespace {

// Pins down the two forms of a name: one made from a literal points at it and carries a
// compile-time hash, one made from a run-time string owns its text and has hash 0. The tests
// follow both through copies, moves and comparisons, where text decides and not the hash or the
// form.
TEST(HashNameTest, LiteralHashesCoverTheTerminatingNul) {
  struct Case {
    Name name;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {Name(""), 0x9E3779B9ULL},
      {Name("Is"), 0xA16FB51CD2AULL},
      {Name("Nil"), 0x28253CA424C55ULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name.GetHash(), c.hash) << c.name.GetText();
    // The added 1 counts the NUL, so "Is" is hashed as three bytes.
    EXPECT_EQ(c.name.GetHash(), HashName(c.name.GetText(), std::strlen(c.name.GetText()) + 1));
  }
  static_assert(HashName("", 1) == 0x9E3779B9ULL, "usable at compile time");
  static_assert(Name("Is").GetHash() == 0xA16FB51CD2AULL, "a literal's hash is a constant");
}

TEST(NameTest, RunTimeNameOwnsItsTextAndEqualsTheLiteral) {
  const Name literal("Is");
  const Name runTime(std::string("Is"));
  EXPECT_EQ(runTime.GetHash(), 0u);
  EXPECT_TRUE(runTime.OwnsText());
  EXPECT_FALSE(literal.OwnsText());
  EXPECT_EQ(runTime, literal);
  EXPECT_EQ(runTime <=> literal, std::strong_ordering::equal);
  EXPECT_EQ(Name(Common::String(u"Is")), literal);
}

TEST(NameTest, CopiesShareLiteralsAndDuplicateOwnedText) {
  const char* const literalText = "PrimaryKey";
  const Name literal(Name("PrimaryKey"));
  const Name literalCopy = literal;
  // Two equal literals need not share an address, so this compares characters; the next check
  // compares pointers.
  EXPECT_STREQ(literalCopy.GetText(), literalText);
  EXPECT_EQ(literalCopy.GetText(), literal.GetText());
  EXPECT_EQ(literalCopy.GetHash(), HashName("PrimaryKey", 11));

  // Long enough to live outside the string's own buffer as well as short.
  for (const std::string& text : {std::string("ab"), std::string(40, 'x')}) {
    auto source = std::make_unique<Name>(text);
    Name copy = *source;
    Name assigned;
    assigned = *source;
    Name moved = Name(*source);
    EXPECT_NE(copy.GetText(), source->GetText());
    // Destroying the source first exposes any copy that still refers to its buffer.
    source.reset();
    EXPECT_EQ(copy.GetText(), text);
    EXPECT_EQ(assigned.GetText(), text);
    EXPECT_EQ(moved.GetText(), text);
    EXPECT_TRUE(copy.OwnsText() && assigned.OwnsText() && moved.OwnsText());
  }
}

TEST(NameTest, MovedFromNameIsTheEmptyName) {
  const std::string longText(40, 'y');
  struct Case {
    Name source;
    const char* text;
    std::uint64_t hash;
  };
  // The expected text points into longText, which must outlive the cases.
  Case cases[] = {{Name(longText), longText.c_str(), 0}, {Name("Nil"), "Nil", 0x28253CA424C55ULL}};
  for (Case& c : cases) {
    Name target = std::move(c.source);
    Name assigned("Is");
    // Both moves are covered, construction and then assignment over a literal name, leaving two
    // moved-from names to inspect.
    assigned = std::move(target);
    for (const Name* moved : {&c.source, &target}) {
      EXPECT_STREQ(moved->GetText(), "");  // NOLINT: the moved-from state is part of the contract
      // Holds even when the source was the literal "Nil": it ends as an owned empty text with hash
      // 0.
      EXPECT_TRUE(moved->OwnsText());
      EXPECT_EQ(moved->GetHash(), 0u);
    }
    EXPECT_STREQ(assigned.GetText(), c.text);
    EXPECT_EQ(assigned.GetHash(), c.hash);
  }
}

TEST(NameTest, NamesOrderByUnsignedBytes) {
  EXPECT_LT(Name("ID"), Name("Is"));
  EXPECT_LT(Name("Is"), Name("Nil"));
  EXPECT_LT(Name("B"), Name("a"));
  EXPECT_LT(Name("a"), Name("ab"));
  // As a signed char 0xC3 would be negative and sort before "z"; as an unsigned byte, 195 follows
  // 122.
  EXPECT_LT(Name("z"), Name(std::string("\xC3\xA9")));
  EXPECT_NE(Name(""), Name("a"));
}

}  // namespace
}  // namespace Mek
