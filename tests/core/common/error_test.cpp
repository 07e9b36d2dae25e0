// Tests of the error value: codes, sharing, causes, POSIX and out-of-memory nodes.
#include "core/common/error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/common/error_record.h"
#include "core/common/module_name.h"

namespace Common {
namespace {

std::int64_t CountOf(const ErrorNode* node) {
  return std::atomic_ref<std::int64_t>(const_cast<ErrorNode*>(node)->count).load();
}

Error Make(std::uint32_t code, const char* message = nullptr) {
  return Error(code, message, ERROR_LOCATION);
}

// Makes every node allocation fail while alive.
class ExhaustedMemory {
 public:
  ExhaustedMemory() : previous_(Detail::SetNodeAllocatorForTesting(&Fail)) {}
  ~ExhaustedMemory() { Detail::SetNodeAllocatorForTesting(previous_); }

 private:
  static void* Fail(std::size_t) { return nullptr; }
  Detail::NodeAllocateFunction previous_;
};

TEST(ErrorTest, CodeZeroIsSuccessWithoutNode) {
  const Error withMessage(0, u"ignored", ERROR_LOCATION);
  EXPECT_EQ(withMessage.GetHead(), nullptr);
  EXPECT_EQ(withMessage, Success);
  EXPECT_TRUE(withMessage.IsSuccess());
  EXPECT_EQ(withMessage.GetCode(), 0u);
  EXPECT_EQ(withMessage.GetMessage(), u"");
  EXPECT_STREQ(withMessage.GetFieldNames(), "");
}

TEST(ErrorTest, EqualityComparesCodesOnly) {
  EXPECT_EQ(Make(0x40011, "one"), Make(0x40011, "two"));
  EXPECT_FALSE(Make(0x40011) == Make(0x40012));
  EXPECT_FALSE(Make(0x40011) == Success);
}

TEST(ErrorTest, HeadCarriesCodeAndLocation) {
  const Error first(0x40011, ERROR_LOCATION);
  const Error second(0x40011, ERROR_LOCATION);
  const ErrorNode* a = first.GetHead();
  const ErrorNode* b = second.GetHead();
  EXPECT_EQ(a->code, 0x40011u);
  EXPECT_STREQ(a->file, "tests/core/common/error_test.cpp");
  EXPECT_STREQ(a->function, "TestBody");
  EXPECT_EQ(b->line, a->line + 1);
  EXPECT_EQ(b->lineTag - a->lineTag, 1u);
  EXPECT_EQ(HiWord(0x40011), 4u);
  EXPECT_EQ(LoWord(0x40011), 0x11u);
}

TEST(ErrorTest, NarrowMessageBytesBecomeCodeUnits) {
  EXPECT_EQ(Make(1, "caf\xE9").GetMessage(), u"caf\u00E9");
  EXPECT_EQ(Error(1, u"\u20AC text", ERROR_LOCATION).GetMessage(), u"\u20AC text");
  EXPECT_EQ(Make(1).GetMessage(), u"");
}

TEST(ErrorTest, InlineMessageSurvivesByteCopyOfRecord) {
  const Error original = Error(7, u"inline", ERROR_LOCATION);
  const ErrorNode* head = original.GetHead();
  ASSERT_GT(Detail::GetRecordWord(head, 0), 0u);
  ASSERT_LT(Detail::GetRecordWord(head, 0), head->size);
  ErrorNode* copy = head->ops->Clone(head);
  ASSERT_NE(copy, nullptr);
  const Error cloned(copy);
  ReleaseErrorChain(copy);  // the clone's own reference; `cloned` keeps one
  EXPECT_EQ(cloned.GetMessage(), u"inline");
  EXPECT_EQ(CountOf(cloned.GetHead()), 1);
}

TEST(ErrorTest, ModuleFieldIsMatchedExactly) {
  const Error error = Make(5, "x");
  EXPECT_STREQ(error.GetTextField("$module"), kResourceModuleName);
  EXPECT_STREQ(error.GetTextField("$module"), "wendrel_lxa64_43601");
  EXPECT_EQ(error.GetTextField("$modul"), nullptr);
  EXPECT_EQ(error.GetTextField("$modules"), nullptr);
  EXPECT_STREQ(error.GetFieldNames(), "$module");
  EXPECT_EQ(error.GetNumberField("$module"), 0);
  EXPECT_EQ(error.GetWideTextField("$module"), nullptr);
}

TEST(ErrorTest, CopiesShareTheHeadAndReleaseIt) {
  Error a = Make(9);
  {
    const Error b = a;
    EXPECT_EQ(b.GetHead(), a.GetHead());
    EXPECT_EQ(CountOf(a.GetHead()), 2);
  }
  EXPECT_EQ(CountOf(a.GetHead()), 1);
  Error c;
  c = a;
  const Error& same = c;
  c = same;  // self-assignment keeps the reference
  EXPECT_EQ(CountOf(a.GetHead()), 2);
  Error moved = std::move(c);
  EXPECT_TRUE(c.IsSuccess());  // NOLINT: the moved-from error is empty by contract
  EXPECT_EQ(CountOf(a.GetHead()), 2);
}

TEST(ErrorTest, AddSubErrorOnEmptyErrorSharesOtherHead) {
  Error empty;
  const Error other = Make(0x40004);
  empty.AddSubError(other);
  EXPECT_EQ(empty.GetHead(), other.GetHead());
  EXPECT_EQ(CountOf(other.GetHead()), 2);
}

TEST(ErrorTest, AddSubErrorChainsCausesInOrder) {
  Error error = Make(1);
  Error cause = Make(2);
  cause.AddSubError(Make(3));
  error.AddSubError(cause);
  EXPECT_EQ(error.GetCode(), 1u);
  EXPECT_EQ(error.GetSubError().GetCode(), 2u);
  EXPECT_EQ(error.GetSubError().GetSubError().GetCode(), 3u);
  EXPECT_TRUE(error.GetSubError().GetSubError().GetSubError().IsSuccess());
}

TEST(ErrorTest, ContainsLooksAtTheHeadAndEveryCause) {
  Error cause = Make(2);
  cause.AddSubError(Make(3));
  Error error = Make(1);
  error.AddSubError(cause);
  AddPosixError(cause, ENOENT);  // a change of the cause after it was attached
  struct Case {
    std::uint32_t code;
    bool contained;
  };
  const Case cases[] = {{1, true},  {2, true}, {3, true}, {kPosixErrorCode, false},
                        {4, false}, {0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(error.Contains(c.code), c.contained) << c.code;
  }
  EXPECT_FALSE(Success.Contains(0));
}

TEST(ErrorTest, AddingEmptyRemovesCausesOfExclusiveHead) {
  Error error = Make(1);
  error.AddSubError(Make(2));
  const ErrorNode* head = error.GetHead();
  error.AddSubError(Success);
  EXPECT_EQ(error.GetHead(), head);  // exclusive: changed in place
  EXPECT_TRUE(error.GetSubError().IsSuccess());
}

TEST(ErrorTest, SharedHeadIsClonedBeforeChange) {
  Error error = Make(1, "shared");
  error.AddSubError(Make(2));
  const Error holder = error;
  error.AddSubError(Success);
  EXPECT_NE(error.GetHead(), holder.GetHead());
  EXPECT_TRUE(error.GetSubError().IsSuccess());
  EXPECT_EQ(error.GetMessage(), u"shared");
  EXPECT_EQ(holder.GetSubError().GetCode(), 2u);
  EXPECT_EQ(CountOf(holder.GetHead()), 1);
}

TEST(ErrorTest, AddPosixErrorOnEmptyErrorIsThePosixError) {
  Error error;
  AddPosixError(error, ENOENT);
  EXPECT_EQ(error.GetCode(), kPosixErrorCode);
  EXPECT_EQ(error.GetCode(), 0xFFF1u);
  EXPECT_EQ(error.GetNumberField("code"), 2);
  EXPECT_EQ(error.GetNumberField("codes"), 0);
  EXPECT_STREQ(error.GetFieldNames(), "code,$module");
  EXPECT_STREQ(error.GetTextField("$module"), "wendrel_lxa64_43601");
  EXPECT_STREQ(error.GetHead()->function, "AddPosixError");
  EXPECT_EQ(error.GetHead()->line, 346u);
  EXPECT_EQ(error.GetMessage(), u"No such file or directory");
}

TEST(ErrorTest, AddPosixErrorAtReplacesCausesWithCallerLocation) {
  Error error = Make(0x40001);
  error.AddSubError(Make(2));
  AddPosixErrorAt(error, EACCES, ERROR_LOCATION);
  const Error cause = error.GetSubError();
  EXPECT_EQ(cause.GetCode(), 0xFFF1u);
  EXPECT_EQ(cause.GetNumberField("code"), EACCES);
  EXPECT_STREQ(cause.GetHead()->function, "TestBody");
  EXPECT_TRUE(cause.GetSubError().IsSuccess());

  const Error copy = cause;  // a POSIX node clones to the same fixed record
  ErrorNode* clone = copy.GetHead()->ops->Clone(copy.GetHead());
  ASSERT_NE(clone, nullptr);
  const Error cloned(clone);
  ReleaseErrorChain(clone);
  EXPECT_EQ(cloned.GetNumberField("code"), EACCES);
}

TEST(ErrorTest, ExhaustedMemoryGivesStaticOutOfMemoryError) {
  ExhaustedMemory exhausted;
  const Error error(0x40011, u"lost", ERROR_LOCATION);
  EXPECT_EQ(error.GetCode(), kOutOfMemoryErrorCode);
  EXPECT_EQ(error.GetHead(), GetOutOfMemoryErrorNode());
  EXPECT_EQ(error.GetMessage(), u"");
  EXPECT_EQ(error.GetHead()->file, nullptr);
  EXPECT_EQ(error.GetHead()->lineTag, 0u);

  Error posix;
  AddPosixError(posix, EIO);
  EXPECT_EQ(posix.GetCode(), 0xFFF2u);
}

TEST(ErrorTest, FailedCloneLeavesSharedErrorUnchanged) {
  Error error = Make(1);
  error.AddSubError(Make(2));
  const Error holder = error;
  const Error cause = Make(3);
  const std::int64_t causeCount = CountOf(cause.GetHead());
  {
    ExhaustedMemory exhausted;
    error.AddSubError(cause);
    AddPosixError(error, EIO);
  }
  EXPECT_EQ(error.GetHead(), holder.GetHead());
  EXPECT_EQ(error.GetSubError().GetCode(), 2u);
  EXPECT_EQ(CountOf(cause.GetHead()), causeCount);
}

TEST(ErrorTest, ThrownErrorIsCaughtByValue) {
  try {
    throw Make(0x40013, "exists");
  } catch (const Error& caught) {
    EXPECT_EQ(caught.GetCode(), 0x40013u);
    EXPECT_EQ(caught.GetMessage(), u"exists");
    return;
  }
  FAIL() << "not caught as Common::Error";
}

}  // namespace
}  // namespace Common
