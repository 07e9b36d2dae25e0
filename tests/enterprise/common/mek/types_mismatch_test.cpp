// Tests of the type-mismatch error, its stack logging, and the throwing visitors.
#include "enterprise/common/mek/types_mismatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/common/string_utils.h"
#include "core/common/trace.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"
#include "enterprise/common/mek/value_type_index.h"
#include "tests/core/common/recording_trace_sink.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek {
namespace {

using Common::Testing::RecordingTraceSink;
using namespace Test;

// Checks how a value of an unexpected kind is reported: the error's code, message, fields and
// source position, and the stack trace logged when it is made. Errors are made by calling the
// builders directly or by letting a unit visit an object that rejects its kind. The fixture
// registers a recording sink, so the tests that use it can read the log. Operations wrapped in an
// adaptor must throw ModuleError, while the ready-made visitors in the last test must throw a
// plain Common::Error.
constexpr const char* kSourceFile = "enterprise/common/mek/types_mismatch";

// A reader of qword values in the way of the typed getters: any other kind is reported
// with the two-kind thrower.
class QwordGetter {
 public:
  std::uint64_t value = 0;
  // For a qword both overloads fit, and the non-template one wins. The template below therefore
  // only sees the other kinds.
  void operator()(const View::ScalarValue<std::uint64_t>& qword) { value = qword.Get(); }
  template <typename Other>
  void operator()(const Other&) {
    // The found kind comes from the static type of the visited value, so the unit need not be
    // asked for it.
    Util::Detail::ThrowTypeMismatchError(kQword, Util::kKindOfValue<Other>);
  }
};

class TypeMismatchTest : public testing::Test {
 protected:
  void SetUp() override { Common::RegisterTraceLogic(&sink_); }
  // The sink is a member of the fixture, so it has to be unregistered before the fixture is
  // destroyed. The threshold goes back to 2 because one test raises it, which would otherwise hide
  // the level 2 records from later tests.
  void TearDown() override {
    Common::UnregisterTraceLogic(&sink_);
    Common::SetTraceThreshold(2);
  }

  // The records of one stack logging: the header, then at least one frame, all at level 2.
  void ExpectStackLogging(const char16_t* function) {
    // An assertion, not an expectation, because records[0] is read below. The upper bound allows
    // the header and 32 frames.
    ASSERT_GE(sink_.records.size(), 2u);
    EXPECT_LE(sink_.records.size(), 33u);
    EXPECT_EQ(sink_.records[0].text, Common::String(u"Stack logging from '") + function + u"'");
    for (std::size_t i = 0; i < sink_.records.size(); ++i) {
      const auto& record = sink_.records[i];
      EXPECT_EQ(record.level, 2);
      EXPECT_EQ(record.facility, 0);
      EXPECT_EQ(record.code, 0);
      if (i > 0) {
        // Frames count from zero while record 0 is the header, so record 1 must begin with "Stack
        // frame 0: '". The text between the quotes depends on the build and the platform, so only
        // the prefix and the closing quote are compared.
        const Common::String prefix =
            u"Stack frame " + Common::StringFromUtf8(std::to_string(i - 1).c_str()) + u": '";
        EXPECT_EQ(record.text.substr(0, prefix.size()), prefix);
        EXPECT_EQ(record.text.back(), u'\'');
      }
    }
  }

  RecordingTraceSink sink_;
};

TEST_F(TypeMismatchTest, QwordGetterOnCompositeRaisesModuleErrorAfterStackLogging) {
  const UnitPtr composite = Composite();
  QwordGetter getter;
  View::Detail::UnitVisitorAdaptor<QwordGetter> adaptor(getter);
  try {
    // The unit calls the adaptor with its composite value, the adaptor passes it to the getter's
    // template overload, and the error travels back out through Accept.
    composite->Accept(adaptor);
    FAIL() << "no error";
  } catch (const ModuleError& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
    EXPECT_EQ(error.GetMessage(), u"Type mismatch: expected qword, found composite.");
    EXPECT_STREQ(error.GetFieldNames(), "TraceLevel,$module");
    EXPECT_EQ(error.GetNumberField("TraceLevel"), 1);
    EXPECT_NE(error.GetTextField("$module"), nullptr);
    // The error node holds the bare function name, while the log header checked below holds the
    // qualified one.
    EXPECT_STREQ(error.GetHead()->function, "MakeTypeMismatchError");
    EXPECT_EQ(error.GetHead()->line, 62u);
  }
  ExpectStackLogging(u"Mek::Util::Detail::MakeTypeMismatchError");
}

TEST_F(TypeMismatchTest, BuildersRecordTheirSitesAndMessages) {
  // Initialising the table runs the builders, and braces evaluate their elements in order. By the
  // time the loop starts, the sink already holds four stack logs in the order of the rows. The
  // second row shows that a kind without a name is printed as its number.
  const struct {
    Common::Error error;
    const char* function;
    std::uint32_t line;
    const char16_t* message;
    const char16_t* loggedFunction;
  } cases[] = {
      {Util::Detail::MakeTypeMismatchError(), "MakeTypeMismatchError", 50,
       u"The unit holds a value of another kind.", u"Mek::Util::Detail::MakeTypeMismatchError"},
      {Util::Detail::MakeTypeMismatchError(kNoValue, 4294967295u), "MakeTypeMismatchError", 62,
       u"Type mismatch: expected 17, found 4294967295.",
       u"Mek::Util::Detail::MakeTypeMismatchError"},
      {Util::Detail::MakePropertyTypeMismatchError(Name("Size"), kDword, kString),
       "MakePropertyTypeMismatchError", 69,
       u"Type mismatch of property 'Size': expected dword, found string.",
       u"Mek::Util::Detail::MakePropertyTypeMismatchError"},
      {Util::Detail::MakePropertyTypeMismatchError(Name(""), kArray, kNil),
       "MakePropertyTypeMismatchError", 69,
       u"Type mismatch of property '': expected array, found nil.",
       u"Mek::Util::Detail::MakePropertyTypeMismatchError"},
  };
  const Common::LineTag base = Common::Detail::FileLineTagBase(kSourceFile);
  for (const auto& c : cases) {
    const Common::ErrorNode* head = c.error.GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->code, 0xFA000Au);
    EXPECT_STREQ(head->file, kSourceFile);
    EXPECT_STREQ(head->function, c.function);
    EXPECT_EQ(head->line, c.line);
    // The tag is the file's base plus the line, so the first row expects base + 50. The line
    // numbers in the table follow the source of the builders and change when that code moves.
    EXPECT_EQ(head->lineTag, base + c.line);
    EXPECT_EQ(c.error.GetMessage(), c.message);
    EXPECT_STREQ(c.error.GetFieldNames(), "TraceLevel,$module");
    EXPECT_EQ(c.error.GetNumberField("TraceLevel"), 1);
  }
  // Each builder logged the stack once, under its own name.
  std::vector<Common::String> headers;
  for (const auto& record : sink_.records) {
    if (record.text.starts_with(u"Stack logging")) headers.push_back(record.text);
  }
  // Stops here on a wrong count, since the loop below uses one index for both lists.
  ASSERT_EQ(headers.size(), std::size(cases));
  for (std::size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(headers[i], Common::String(u"Stack logging from '") + cases[i].loggedFunction + u"'");
  }
}

TEST_F(TypeMismatchTest, AboveThresholdOnlySinksWantingAllLevelsSeeTheStackAndTheErrorIsTheSame) {
  // Built with true, this sink takes records of every level, unlike the fixture's sink. With the
  // threshold at 3, the level 2 stack records reach this one only.
  RecordingTraceSink all(true);
  Common::RegisterTraceLogic(&all);
  Common::SetTraceThreshold(3);
  const Common::Error error = Util::Detail::MakeTypeMismatchError(kQword, kComposite);
  // Unregistered before the checks, as the sink is a local object that must not stay registered
  // once the test returns.
  Common::UnregisterTraceLogic(&all);
  EXPECT_TRUE(sink_.records.empty());
  EXPECT_GE(all.records.size(), 2u);
  EXPECT_EQ(error.GetMessage(), u"Type mismatch: expected qword, found composite.");
}

TEST_F(TypeMismatchTest, KindlessOperationThrowsModuleErrorForEveryKind) {
  Util::TypeMismatchThrowingVisitor operation;
  View::Detail::UnitVisitorAdaptor<Util::TypeMismatchThrowingVisitor> reader(operation);
  Construction::Detail::UnitVisitorAdaptor<Util::TypeMismatchThrowingVisitor> builder(operation);
  for (const UnitPtr& unit : OneOfEachKind()) {
    // The builder visit at the end of the previous round logged a stack too. Without clearing, its
    // header would stand where a numbered frame is expected.
    sink_.records.clear();
    try {
      // The const view selects the reading Accept. The call on the non-const unit below selects
      // the building one, with the same operation behind both adaptors.
      std::as_const(*unit).Accept(reader);
      ADD_FAILURE() << "no error";
    } catch (const ModuleError& error) {
      EXPECT_EQ(error.GetCode(), 0xFA000Au);
      EXPECT_EQ(error.GetHead()->line, 50u);
    }
    ExpectStackLogging(u"Mek::Util::Detail::MakeTypeMismatchError");
    EXPECT_THROW(unit->Accept(builder), ModuleError);
  }
}

// Every kind but the accepted one makes the throwing visitors raise a plain Common::Error
// naming the expected and the visited kind; a handler for ModuleError does not catch it.
TEST(TypeMismatchThrowingVisitorTest, EveryOtherKindThrowsPlainErrorNamingBothKinds) {
  std::vector<UnitPtr> units = OneOfEachKind();
  for (UnitPtr& unit : units) {
    const ValueKind kind = Util::GetValueTypeIndex(*unit);
    // `accepted` is the kind whose visit does not throw, kNoValue for none.
    const auto expectMismatch = [&](auto&& accept, std::uint32_t expected, std::uint32_t accepted) {
      try {
        // ModuleError is also a Common::Error, so the inner handler has to look for it first. A
        // plain error passes through to the outer handler, where the message is checked.
        try {
          accept();
        } catch (const ModuleError&) {
          ADD_FAILURE() << "thrown as ModuleError";
        }
        // Reached when the visit returned normally, which is right only for the accepted kind. An
        // array unit returns from an array visitor, while a dword unit must throw "expected array,
        // found dword".
        if (kind != accepted) ADD_FAILURE() << "no error for kind " << kind;
      } catch (const Common::Error& error) {
        EXPECT_NE(kind, accepted);
        EXPECT_EQ(error.GetCode(), 0xFA000Au);
        EXPECT_EQ(error.GetMessage(), u"Type mismatch: expected " +
                                          Util::GetValueKindName(expected) + u", found " +
                                          Util::GetValueKindName(kind) + u".");
      }
    };
    // This visitor rejects its own expected kind as well: a dword unit gives "expected dword,
    // found dword". That is why kNoValue is passed as the accepted kind.
    View::TypeMismatchThrowingVisitor viewDword(kDword);
    expectMismatch([&] { std::as_const(*unit).Accept(viewDword); }, kDword, kNoValue);
    Construction::TypeMismatchThrowingVisitor builderString(kString);
    expectMismatch([&] { unit->Accept(builderString); }, kString, kNoValue);
    View::ArrayVisitor viewArray;
    expectMismatch([&] { std::as_const(*unit).Accept(viewArray); }, kArray, kArray);
    Construction::ArrayVisitor builderArray;
    expectMismatch([&] { unit->Accept(builderArray); }, kArray, kArray);
    Construction::CompositeVisitor builderComposite;
    expectMismatch([&] { unit->Accept(builderComposite); }, kComposite, kComposite);
  }
}

}  // namespace
}  // namespace Mek
