// "BXML": the worked example both ways, version 2, and streams that must not load.
#include "core/xml/binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/memfile.h"
#include "core/xml/xml_document.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/core/xml/xml_test_support.h"

namespace {

using XmlTest::Load;
using XmlTest::Saved;

// Checks the binary XML format with streams spelled out byte by byte, loading them into trees and
// saving trees back. Streams are built from lists of numbers because a plain string literal
// converted to a string would end at its first zero byte. Saving is compared with version 1
// streams, while version 2 is only loaded. Broken input has to fail the load, and where an
// assertion is expected a recorder collects it.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A root "a" with "n" = "x" and one empty child "b".
const std::string& WorkedExample() {
  // Built once and handed out by reference, as it serves both as input and as expected output.
  static const std::string bytes =
      Bytes({0x42, 0x58, 0x4D, 0x4C, 0x01, 0x01, 0x00, 0x01, 0x61, 0x01, 0x01, 0x01,
             0x6E, 0x01, 0x78, 0x02, 0x00, 0x02, 0x01, 0x62, 0x00, 0x01, 0x00, 0x00});
  return bytes;
}

// `depth` elements "e", each the only child of the one above.
std::string NestedVersion1(int depth) {
  std::string body;
  // Works from the innermost element outwards, wrapping the body once per level. Only level 1
  // spells out the name, because it comes first in the finished stream and the deeper ones can
  // refer back to it. The innermost element has one empty text, the others have two, one on each
  // side of the child.
  for (int level = depth; level >= 1; --level) {
    const std::string name = level == 1 ? Bytes({0x00, 0x01, 'e'}) : Bytes({0x00});
    body = level == depth ? name + Bytes({0x00, 0x01, 0x00})
                          : name + Bytes({0x00, 0x02, 0x00}) + body + Bytes({0x00});
  }
  return "BXML" + Bytes({0x01, 0x01}) + body;
}

TEST(Bxml, WorkedExampleReadsAndWritesByteForByte) {
  const XmlTest::Loaded loaded = Load(WorkedExample());
  ASSERT_TRUE(loaded.ok);
  XmlNode expected("a");
  expected.SetAttribute("n", u"x");
  expected.AppendChild("b");
  EXPECT_TRUE(XmlTest::SameTree(*loaded.root, expected));
  // Asking for indentation must make no difference to binary output.
  EXPECT_EQ(Saved(*loaded.root, SaveXmlFlags::Binary | SaveXmlFlags::Indent), WorkedExample());
  EXPECT_EQ(Saved(expected, SaveXmlFlags::Binary), WorkedExample());
}

TEST(Bxml, ANameUsedTwiceIsWrittenOnceAndTextsEndAtUPlus0000) {
  XmlNode root("k");
  // The attribute has the name of the element, so the expected bytes spell it once and refer to it
  // the second time.
  root.SetAttribute("k", u"v");
  // Five characters are stored, but the text is written with length 2 as "ab", and everything from
  // U+0000 on is dropped.
  root.Text[0] = std::u16string(u"ab") + u'\0' + u"cd";
  EXPECT_EQ(
      Saved(root, SaveXmlFlags::Binary),
      "BXML" + Bytes({0x01, 0x01, 0x00, 0x01, 'k', 0x01, 0x00, 0x01, 'v', 0x01, 0x02, 'a', 'b'}));
}

TEST(Bxml, NumbersTakeTheFewestBytes) {
  XmlNode root("r");
  // 300 is 2 * 128 + 44. The low seven bits go first with the top bit set to announce more, giving
  // 0xAC, and the 2 follows in a second byte.
  root.Text[0] = std::u16string(300, u'x');
  const std::string bytes = Saved(root, SaveXmlFlags::Binary);
  EXPECT_EQ(bytes.substr(0, 12), "BXML" + Bytes({0x01, 0x01, 0x00, 0x01, 'r', 0x00, 0x01, 0xAC}));
  EXPECT_EQ(bytes[12], 0x02);
  EXPECT_EQ(bytes.size(), 13u + 300u);
}

TEST(Bxml, SecondHeaderByteIsNotInterpreted) {
  std::string stream = WorkedExample();
  // The changed byte is not kept in the tree: saving writes the usual value again, so the result
  // equals the unchanged example.
  stream[5] = 7;
  const XmlTest::Loaded loaded = Load(stream);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(Saved(*loaded.root, SaveXmlFlags::Binary), WorkedExample());
}

TEST(Bxml, BrokenStreamsDoNotLoad) {
  // Numbers carry seven bits per byte, lowest first, so the fifth byte has room for only four:
  // 0x0F there completes 2^32 - 1, while 0x10 means 2^32. Cut to 32 bits, that length would become
  // 0 and pass for an empty name, which is why it must be refused as a number.
  const std::string header = "BXML" + Bytes({0x01, 0x01});
  struct Case {
    const char* what;
    std::string stream;
  } const cases[] = {
      {"version 3", "BXML" + Bytes({0x03, 0x01, 0x00, 0x01, 'a', 0x00, 0x01, 0x00})},
      {"no header", "BXML" + Bytes({0x01})},
      {"six-byte number", header + Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00})},
      {"number beyond 32 bits", header + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x10})},
      {"name length of 2^32", header + Bytes({0x00, 0x80, 0x80, 0x80, 0x80, 0x10, 'a'})},
      {"name longer than the input", header + Bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'})},
      {"text longer than the input",
       header + Bytes({0x00, 0x01, 'a', 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'x'})},
      {"name holding U+0000", header + Bytes({0x00, 0x02, 'a', 0x00, 0x00, 0x01, 0x00})},
      {"text holding U+0000", header + Bytes({0x00, 0x01, 'a', 0x00, 0x01, 0x02, 'x', 0x00})},
      // Overlong forms of U+0000, which the writer could not write back whole either.
      {"text holding U+0000 in two bytes",
       header + Bytes({0x00, 0x01, 'a', 0x00, 0x01, 0x02, 0xC0, 0x80})},
      {"version 2, attribute holding U+0000 in three bytes",
       "BXML" + Bytes({0x02, 0x01, 0x01, 0x01, 'e', 0x02, 0x01, 'n', 0x06, 0xE0, 0x80, 0x80, 0x00,
                       0x00, 0x00})},
      {"segment count beyond the input",
       header + Bytes({0x00, 0x01, 'a', 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00})},
      {"257 levels", NestedVersion1(257)},
      {"version 2, 257 levels",
       [] {
         std::string stream = "BXML" + Bytes({0x02, 0x01, 0x01, 0x01, 'e', 0x00, 0x00});
         // The opening above holds the first level and this adds 256 more, 257 in all. The zero
         // bytes that follow are one per level.
         for (int i = 1; i < 257; ++i) stream += Bytes({0x01, 0x00, 0x00});
         return stream + std::string(257, '\0');
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Load(c.stream).ok);
  }
  // The same builder with one level less must load, which shows that the depth alone makes 257
  // levels fail.
  EXPECT_TRUE(Load(NestedVersion1(256)).ok);
}

TEST(Bxml, EveryCutOfTheWorkedExampleFails) {
  // Starts at 4 so that each cut keeps the whole "BXML" mark and is still taken for binary input.
  for (std::size_t size = 4; size < WorkedExample().size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(Load(WorkedExample().substr(0, size)).ok);
  }
}

TEST(Bxml, ATextCountOfZeroIsReportedAndFails) {
  // Has to exist before the load, since the report is made while the stream is read.
  Common::Testing::AssertionRecorder recorder;
  EXPECT_FALSE(Load("BXML" + Bytes({0x01, 0x01, 0x00, 0x01, 'a', 0x00, 0x00})).ok);
  const std::vector<std::string> reports = recorder.Take();
  ASSERT_EQ(reports.size(), 1u);
  // The expected text stops before the file extension and the line number, so neither is pinned by
  // the test.
  EXPECT_NE(reports[0].find("Assertion failed: textCount, file core/xml/simple_reader"),
            std::string::npos);
}

TEST(Bxml, Version2ElementsListsAndContentItems) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::u16string> rootText;
    std::size_t children;
  } const cases[] = {
      {"no attributes, one empty text", Bytes({0x01, 0x01, 'a', 0x00, 0x00, 0x00}), {u""}, 0},
      {"attribute, texts, a child with raw content",
       Bytes({0x01, 0x01, 'a', 0x02, 0x01, 'n',  0x02, 'x',  0x00, 0x02, 't',
              0x03, 0x01, 'b', 0x00, 0x03, 0xFF, 0x00, 0x04, 'u',  'v',  0x00}),
       {u"t", u"uv"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const XmlTest::Loaded loaded = Load("BXML" + Bytes({0x02, 0x01}) + c.body);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.root->Name, "a");
    EXPECT_EQ(loaded.root->Text, c.rootText);
    ASSERT_EQ(loaded.root->Children.size(), c.children);
    // The number of children tells the two cases apart: only the second has a child and an
    // attribute.
    if (c.children == 1) {
      EXPECT_EQ(loaded.root->GetAttribute("n", u""), u"x");
      EXPECT_EQ(loaded.root->Children[0]->Name, "b");
      // The raw content leaves no trace in the tree, and the child has the single empty text of an
      // element without any.
      EXPECT_EQ(loaded.root->Children[0]->Text, std::vector<std::u16string>{u""});
    } else {
      EXPECT_TRUE(loaded.root->Attributes.empty());
    }
  }
}

TEST(Bxml, Version2WithoutRootLoadsNoDocument) {
  const XmlTest::Loaded loaded = Load("BXML" + Bytes({0x02, 0x01, 0x00}));
  // Success does not promise a root: a caller has to check the pointer as well as the result.
  EXPECT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.root, nullptr);
}

TEST(Bxml, MoreThan255AttributesCannotBeWritten) {
  XmlNode root("r");
  // One attribute more than the 255 that can be written.
  for (int i = 0; i < 256; ++i) root.SetAttribute("a" + std::to_string(i), u"");
  Common::Testing::AssertionRecorder recorder;
  auto output = CreateMemoryFile();
  EXPECT_FALSE(WriteBxml(&root, *output));
  EXPECT_EQ(recorder.Take().size(), 1u);
  // Writing fails with one report, yet what it put out is still a complete document. Reading
  // starts again from the beginning and finds 255 attributes.
  output->Rewind();
  XmlDocument read;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  ASSERT_TRUE(LoadXml(read, *output, line, column));
  EXPECT_EQ(read->Attributes.size(), 255u);
}

}  // namespace
