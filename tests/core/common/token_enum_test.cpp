// Tests of the token enumerator.
#include "core/common/token_enum.h"

#include <gtest/gtest.h>

#include "core/common/error.h"

namespace Common {
namespace {

// Walks a token enumerator to its end and checks the errors thrown beyond it. The expected line
// numbers are those recorded in the error's head, so they have to follow when the throwing code
// moves.
void ExpectNoTokenError(const Error& error, const char* function, std::uint32_t line) {
  EXPECT_EQ(error.GetCode(), 0xBu);
  EXPECT_STREQ(error.GetHead()->function, function);
  EXPECT_EQ(error.GetHead()->line, line);
  EXPECT_NE(error.GetMessage(), u"");
}

TEST(TokenEnumeratorTest, WalksCopiesOfTheTextsThenThrowsB) {
  char16_t first[] = u"one";
  // The empty text in the middle is a token like the others; the end is decided by position, not
  // by content.
  const char16_t* texts[] = {first, u"", u"three"};
  auto tokens = CreateTokenEnumerator(std::begin(texts), std::end(texts));
  first[0] = u'X';  // the enumerator holds its own copies
  std::vector<String> walked;
  for (; tokens->IsValid(); tokens->Next()) walked.push_back(tokens->GetToken());
  EXPECT_EQ(walked, (std::vector<String>{u"one", u"", u"three"}));

  try {
    tokens->GetToken();
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    ExpectNoTokenError(error, "GetToken", 96);
  }
  try {
    tokens->Next();
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    ExpectNoTokenError(error, "Next", 105);
  }
  EXPECT_FALSE(tokens->IsValid());
}

TEST(TokenEnumeratorTest, EmptyArrayIsNotValidAtOnce) {
  // A typed null pointer serves as both ends, which makes an empty range without any array.
  const char16_t* const* none = nullptr;
  EXPECT_FALSE(CreateTokenEnumerator(none, none)->IsValid());
}

}  // namespace
}  // namespace Common
