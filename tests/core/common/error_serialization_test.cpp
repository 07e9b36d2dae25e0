// Tests of the binary form of errors: exact bytes, round trips and damaged input.
#include "core/common/error_serialization.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/common/dynamic_buffer.h"
#include "core/common/error_info.h"
#include "tests/core/common/looked_up_copy.h"

namespace Common {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Serialize(const Error& error) {
  std::uint32_t length = 0;
  const std::unique_ptr<unsigned char[]> block = SerializeError(error, length);
  return Bytes(block.get(), block.get() + length);
}

// Reads from a block of exactly the given size, so that a read past it is caught.
Error Deserialize(const Bytes& bytes) {
  const auto copy = std::make_unique<unsigned char[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return DeserializeError(copy.get(), static_cast<std::uint32_t>(bytes.size()));
}

std::size_t ChainLength(const Error& error) {
  std::size_t length = 0;
  for (const ErrorNode* node = error.GetHead(); node != nullptr; node = node->next) ++length;
  return length;
}

// Builds forms by hand.
class Form {
 public:
  Form() { bytes_.push_back(0x01); }
  Form& Node(std::uint32_t code, std::uint64_t tag, const std::string& message) {
    Raw(&code, sizeof code);
    Raw(&tag, sizeof tag);
    return Text(message);
  }
  Form& Text(const std::string& text) {
    Raw(text.c_str(), text.size() + 1);
    return *this;
  }
  Form& Field(const std::string& name, char type, const std::string& text) {
    Text(name);
    bytes_.push_back(static_cast<unsigned char>(type));
    return Text(text);
  }
  Form& Number(const std::string& name, std::uint64_t value) {
    Text(name);
    bytes_.push_back('N');
    Raw(&value, sizeof value);
    return *this;
  }
  Form& End() {
    bytes_.push_back(0);
    return *this;
  }
  const Bytes& Get() const { return bytes_; }

 private:
  void Raw(const void* data, std::size_t length) {
    const auto* raw = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), raw, raw + length);
  }
  Bytes bytes_;
};

TEST(ErrorSerialization, EmptyErrorIsOneByte) {
  EXPECT_EQ(Serialize(Error()), Bytes{0x01});
  const Bytes notANode[] = {
      {}, {0x01}, {0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Bytes(13, 0), [] {
        Bytes zeros(13, 0);
        zeros[0] = 0x01;
        return zeros;
      }()};
  for (const Bytes& bytes : notANode) EXPECT_TRUE(Deserialize(bytes).IsSuccess());
  EXPECT_TRUE(DeserializeError(nullptr, 0).IsSuccess());
}

TEST(ErrorSerialization, PlainNodeIsWrittenByteForByte) {
  const Error error(0x40001, 5, nullptr, nullptr, 0);
  const Bytes expected =
      Form().Node(0x40001, 5, "").Field("$module", 'A', "wendrel_lxa64_43601").End().Get();
  EXPECT_EQ(Serialize(error), expected);
  const Bytes start{0x01, 0x01, 0x00, 0x04, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x00, '$'};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), expected.begin()));
}

using DetailErrorInfo = ErrorInfo<TextField<"name">, WideTextField<"path">, NumberField<"size">>;

Error MakeThreeNodeChain() {
  Error head = DetailErrorInfo::Make(0x40011, u"Datei \u00E4 fehlt", "n\xC3\xA4me", u"/tmp/\u20AC",
                                     -42, ERROR_LOCATION);
  Error middle(0x40004, "narrow \xE9", ERROR_LOCATION_AT("Middle", 77));
  AddPosixErrorAt(middle, ENOENT, ERROR_LOCATION_AT("PosixSource", 12));
  head.AddSubError(middle);
  return head;
}

TEST(ErrorSerialization, ChainOfThreeRoundTrips) {
  const Error original = MakeThreeNodeChain();
  const Bytes bytes = Serialize(original);
  const Error copy = Deserialize(bytes);
  ASSERT_EQ(ChainLength(copy), 3U);
  const ErrorNode* written = original.GetHead();
  for (const ErrorNode* node = copy.GetHead(); node != nullptr;
       node = node->next, written = written->next) {
    const Error readNode(const_cast<ErrorNode*>(node));
    const Error writtenNode(const_cast<ErrorNode*>(written));
    EXPECT_EQ(node->code, written->code);
    EXPECT_EQ(node->lineTag, written->lineTag);
    EXPECT_EQ(readNode.GetMessage(), writtenNode.GetMessage());
    EXPECT_STREQ(readNode.GetFieldNames(), writtenNode.GetFieldNames());
    EXPECT_STREQ(node->file, written->file);
    EXPECT_STREQ(node->function, written->function);
    EXPECT_EQ(node->line, written->line);
    EXPECT_STREQ(readNode.GetTextField("$module"), "wendrel_lxa64_43601");
  }
  EXPECT_STREQ(copy.GetTextField("name"), "n\xC3\xA4me");
  EXPECT_EQ(String(copy.GetWideTextField("path")), u"/tmp/\u20AC");
  EXPECT_EQ(copy.GetNumberField("size"), -42);
  // Each field answers only to its own type.
  EXPECT_EQ(copy.GetTextField("path"), nullptr);
  EXPECT_EQ(copy.GetWideTextField("name"), nullptr);
  EXPECT_EQ(copy.GetNumberField("name"), 0);
  EXPECT_EQ(copy.GetTextField("nam"), nullptr);

  const Error posix = copy.GetSubError().GetSubError();
  EXPECT_EQ(posix.GetCode(), kPosixErrorCode);
  EXPECT_EQ(posix.GetNumberField("code"), ENOENT);
  EXPECT_STREQ(posix.GetFieldNames(), "code,$module");
  EXPECT_STREQ(posix.GetHead()->function, "PosixSource");
  EXPECT_EQ(posix.GetHead()->line, 12U);

  // What was read back writes the same bytes again, and copies of its nodes stay valid.
  EXPECT_EQ(Serialize(copy), bytes);
  Error clone = copy;
  clone.AddSubError(Error());
  EXPECT_NE(clone.GetHead(), copy.GetHead());
  EXPECT_EQ(ChainLength(clone), 1U);
  EXPECT_STREQ(clone.GetTextField("name"), "n\xC3\xA4me");
}

TEST(ErrorSerialization, TruncatedFormKeepsTheWholeNodesBeforeTheCut) {
  const Bytes bytes = Serialize(MakeThreeNodeChain());
  // Node ends: where each node's closing zero byte lies.
  std::vector<std::size_t> ends;
  const Error whole = Deserialize(bytes);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const Error cut = Deserialize(Bytes(bytes.begin(), bytes.begin() + length));
    if (ChainLength(cut) > ends.size()) ends.push_back(length);
    ASSERT_EQ(ChainLength(cut), ends.size()) << length;
  }
  ASSERT_EQ(ends.size(), 3U);
  EXPECT_EQ(ends.back(), bytes.size());
  const Error firstOnly = Deserialize(Bytes(bytes.begin(), bytes.begin() + ends[0]));
  EXPECT_EQ(firstOnly.GetCode(), 0x40011U);
  EXPECT_EQ(firstOnly.GetNumberField("size"), -42);
}

TEST(ErrorSerialization, MalformedNodeEndsTheChainBeforeIt) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t nodes;
  };
  auto firstNode = [] { return Form().Node(0x10001, 1, "ok").Number("n", 7).End(); };
  const Case cases[] = {
      {"invalid UTF-8 message", firstNode().Node(0x10002, 2, "bad \xFF").End().Get(), 1},
      {"overlong UTF-8 message", firstNode().Node(0x10002, 2, "\xC0\xAF").End().Get(), 1},
      {"field of type X", firstNode().Node(0x10002, 2, "").Field("f", 'X', "v").End().Get(), 1},
      {"type X in the first node", Form().Node(0x10001, 1, "").Field("f", 'X', "").End().Get(), 0},
      {"invalid UTF-8 in a W field",
       firstNode().Node(0x10002, 2, "").Field("w", 'W', "\xFE").End().Get(), 1},
      {"short number",
       [&] {
         Bytes bytes = firstNode().Node(0x10002, 2, "").Text("n").Get();
         bytes.insert(bytes.end(), {'N', 1, 2, 3, 4, 5, 6, 7});
         return bytes;
       }(),
       1},
      {"next code 0",
       [&] {
         Bytes bytes = firstNode().Get();
         bytes.insert(bytes.end(), 12, 0);
         return bytes;
       }(),
       1},
  };
  for (const Case& c : cases) {
    const Error error = Deserialize(c.bytes);
    EXPECT_EQ(ChainLength(error), c.nodes) << c.what;
    if (c.nodes == 1) {
      EXPECT_EQ(error.GetCode(), 0x10001U) << c.what;
      EXPECT_EQ(error.GetMessage(), u"ok") << c.what;
      EXPECT_EQ(error.GetNumberField("n"), 7) << c.what;
    }
  }
}

TEST(ErrorSerialization, LocationFieldsAreInternedAndForeignFieldsKept) {
  const Bytes bytes = Form()
                          .Node(0x10001, 1, "")
                          .Field("$file", 'A', "shared/file.cpp")
                          .Field("$line", 'A', "not a line")
                          .Number("$line", 0x1'0000'0009ULL)
                          .Field("a,b", 'A', "x")
                          .End()
                          .Node(0x10002, 2, "")
                          .Field("$file", 'A', "shared/file.cpp")
                          .Field("$func", 'A', "Fn")
                          .End()
                          .Get();
  const Error error = Deserialize(bytes);
  ASSERT_EQ(ChainLength(error), 2U);
  const ErrorNode* first = error.GetHead();
  EXPECT_STREQ(first->file, "shared/file.cpp");
  EXPECT_EQ(first->file, first->next->file);
  EXPECT_EQ(first->function, nullptr);
  EXPECT_EQ(first->line, 9U);
  EXPECT_STREQ(first->next->function, "Fn");
  // Only what the form carried: no "$module", and a "$line" text is an ordinary field.
  EXPECT_STREQ(error.GetFieldNames(), "$line,a,b");
  EXPECT_STREQ(error.GetTextField("$line"), "not a line");
  EXPECT_EQ(error.GetTextField("$module"), nullptr);
  EXPECT_EQ(error.GetTextField("b"), nullptr);
}

TEST(ErrorSerialization, ReadBackNodeWritesWhatItsLookupsAnswer) {
  struct Case {
    const char* what;
    Bytes form;
    Bytes written;
  };
  const auto node = [] { return Form().Node(0x10001, 1, "m"); };
  const Case cases[] = {
      {"typed values",
       node().Field("a", 'A', "x").Field("w", 'W', "\xC3\xA9").Number("n", 5).End().Get(),
       node().Field("a", 'A', "x").Field("w", 'W', "\xC3\xA9").Number("n", 5).End().Get()},
      {"a repeated name answers with its first value",
       node()
           .Field("x", 'A', "1")
           .Number("x", 5)
           .Field("y", 'W', "2")
           .Field("y", 'A', "3")
           .End()
           .Get(),
       node()
           .Field("x", 'A', "1")
           .Field("x", 'A', "1")
           .Field("y", 'W', "2")
           .Field("y", 'W', "2")
           .End()
           .Get()},
      {"a comma inside a name shifts the names against the values",
       node().Field("a,b", 'A', "x").Number("c", 7).End().Get(),
       node().Field("a", 'A', "x").Number("b", 7).Number("c", 0).End().Get()},
      {"an empty entry is not written but takes its value",
       node().Number(",c", 7).Field("c,", 'A', "z").End().Get(),
       node().Field("c", 'A', "z").Field("c", 'A', "z").End().Get()},
      {"a name repeated past the values answers with its first value",
       node().Field("p", 'A', "1").Field("q,p", 'A', "2").End().Get(),
       node().Field("p", 'A', "1").Field("q", 'A', "2").Field("p", 'A', "1").End().Get()},
  };
  for (const Case& c : cases) {
    const Error error = Deserialize(c.form);
    ASSERT_EQ(ChainLength(error), 1U) << c.what;
    EXPECT_EQ(Serialize(error), c.written) << c.what;
    EXPECT_EQ(Serialize(Testing::LookedUpCopy(error)), c.written) << c.what;
  }
}

TEST(ErrorSerialization, WritingReadBackFieldsTakesOneStepPerName) {
  constexpr std::size_t kFields = 40000;
  Form form;
  form.Node(0x10001, 1, "many");
  for (std::size_t i = 0; i < kFields; ++i) {
    const std::string name = "f" + std::to_string(i);
    if (i % 3 == 0) form.Field(name, 'A', "t");
    if (i % 3 == 1) form.Field(name, 'W', "w");
    if (i % 3 == 2) form.Number(name, i);
  }
  const Bytes bytes = form.End().Get();
  const Error error = Deserialize(bytes);
  ASSERT_EQ(ChainLength(error), 1U);
  const std::uint64_t stepsBefore = Detail::GetFieldNameStepsForTesting();
  EXPECT_EQ(Serialize(error), bytes);
  EXPECT_EQ(Detail::GetFieldNameStepsForTesting() - stepsBefore, kFields);
}

TEST(DynamicBuffer, AppendsGrowsAndOverwritesInside) {
  DynamicBuffer buffer;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string piece = std::to_string(i);
    buffer.Append(piece.data(), piece.size());
    expected += piece;
  }
  buffer.Append(nullptr, 2);
  expected.append(2, '\0');
  EXPECT_TRUE(buffer.Write(0, "ab", 2));
  expected.replace(0, 2, "ab");
  EXPECT_FALSE(buffer.Write(expected.size() - 1, "ab", 2));
  ASSERT_EQ(buffer.GetLength(), expected.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength()),
            expected);
  EXPECT_NE(buffer.Release(), nullptr);
  EXPECT_EQ(buffer.GetLength(), 0U);
}

}  // namespace
}  // namespace Common
