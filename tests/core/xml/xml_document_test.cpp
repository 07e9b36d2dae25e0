// Text XML documents: what the reader makes of content, what the writer writes, what fails.
#include "core/xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/error.h"
#include "core/include/file/file_error.h"
#include "tests/core/xml/xml_test_support.h"

namespace {

using XmlTest::Load;
using XmlTest::Saved;

TEST(SaveXml, IndentedWithMarkAndDeclarationPutsEachChildOnItsOwnLine) {
  XmlNode root("registry");
  root.AppendChild("key");
  // The mark is the bytes EF BB BF and comes before the declaration. The empty key gets a blank
  // before its slash here, while the empty root written without indent in
  // AttributeValuesReadBackWithBlanksQuotesAndControls has none.
  EXPECT_EQ(Saved(root, SaveXmlFlags::Indent | SaveXmlFlags::ByteOrderMark),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
            "<registry>\r\n\t<key />\r\n</registry>\r\n");
}

TEST(SaveXml, IndentedNestingClosesEachParentOnALineOfItsOwn) {
  XmlNode root("registry");
  root.SetAttribute("name", u"Global");
  XmlNode* key = root.AppendChild("key");
  key->SetAttribute("name", u"Proxy");
  XmlNode* value = key->AppendChild("value");
  value->SetAttribute("name", u"Host");
  // An element with text and no children stays on one line, since a line break added inside it
  // would become part of the content. Quotes need no escape in content.
  value->Text[0] = u"\"h2\"";
  EXPECT_EQ(Saved(root, SaveXmlFlags::Indent | SaveXmlFlags::NoDeclaration),
            "<registry name=\"Global\">\r\n"
            "\t<key name=\"Proxy\">\r\n"
            "\t\t<value name=\"Host\">\"h2\"</value>\r\n"
            "\t</key>\r\n"
            "</registry>\r\n");
}

TEST(LoadXml, ContentWhitespaceFoldsAsTheReaderRulesSay) {
  // In the third case the run before x is dropped, the run between x and the child folds to one
  // blank, and the run before the end tag is dropped. Blanks on both sides of a comment count as
  // one run, so "x <!-- note --> y" gives "x y". A CDATA section keeps its own blanks but turns CR
  // LF into LF, whereas preserved content keeps CR LF as it stands.
  struct Case {
    const char* input;
    // One segment stands before each child and one after the last, so an element with two children
    // has three, empty ones included.
    std::vector<std::u16string> segments;
  } const cases[] = {
      {"<a>  x  y  </a>", {u"x y"}},
      {"<a><b/> <c/></a>", {u"", u" ", u""}},
      {"<a>\r\n\tx\r\n\t<b/>\r\n</a>", {u"x ", u""}},
      {"<a>x <!-- note --> y</a>", {u"x y"}},
      {"<a>x<?pi stuff?>y</a>", {u"xy"}},
      {"<a>x <![CDATA[ p\r\nq ]]> y</a>", {u"x  p\nq  y"}},
      {"<a>&lt;&amp;&gt;&apos;&quot;&#65;&#x42;</a>", {u"<&>'\"AB"}},
      {"<a>&#x10FFFF;</a>", {u"\U0010FFFF"}},
      {"<a>&#0;</a>", {std::u16string(1, u'\0')}},
      {"<a>&#xD800;</a>", {std::u16string(1, char16_t{0xD800})}},
      {"<a>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80</a>", {u"\u00E4\u20AC\U0001F600"}},
      {"<a xml:space=\"preserve\">  \r\n</a>", {u"  \r\n"}},
      {"<a xml:space=\"preserve\"><b> x </b>  </a>", {u"", u"  "}},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<a>x</a>\r\n", {u"x"}},
      {"<!DOCTYPE a SYSTEM \"a.dtd\"><a>x</a>", {u"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const XmlTest::Loaded loaded = Load(c.input);
    // Ends the test on failure, because the next line dereferences a root that a failed load need
    // not have set.
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.root->Text, c.segments);
  }
}

TEST(LoadXml, AttributeValuesAreNormalisedEvenWherePreserved) {
  // Literal blanks are trimmed and folded, so v becomes "p q" although xml:space asks to preserve:
  // that setting governs content and not attribute values. Blanks given as references are kept, so
  // u reads as a blank, x and a tab.
  const XmlTest::Loaded loaded = Load(
      "<a xml:space='preserve' v=\"  p \t q  \" w='say \"hi\"' e=\"\"><b u=\"&#32;x&#9;\"/></a>");
  ASSERT_TRUE(loaded.ok);
  const std::map<std::string, std::u16string> expected = {
      {"e", u""}, {"v", u"p q"}, {"w", u"say \"hi\""}, {"xml:space", u"preserve"}};
  EXPECT_EQ(loaded.root->Attributes, expected);
  ASSERT_EQ(loaded.root->Children.size(), 1u);
  // The fallback differs from any expected value, so a lost attribute can't pass for an empty one.
  EXPECT_EQ(loaded.root->Children[0]->GetAttribute("u", u"absent"), u" x\t");
  EXPECT_EQ(loaded.root->Children[0]->Parent, loaded.root.get());
}

// Each text is written with the escapes shown and reads back as it was.
TEST(SaveXml, EscapesMakeEverySegmentReadBack) {
  // A blank that the reader would fold or trim becomes &#32;, so of the two in "a  b" just the
  // second is escaped. A line feed puts the text in a CDATA section, unless the text holds "]]>",
  // which would end the section, or a CR, which would not read back from it; then references are
  // used. A lone surrogate such as 0xDC00 has no UTF-8 form and is written as &#56320;.
  struct Case {
    std::u16string segment;
    const char* written;
  } const cases[] = {
      {u"a  b", "<r>a &#32;b</r>\r\n"},
      {u"x\ny", "<r><![CDATA[x\r\ny]]></r>\r\n"},
      {u"]]>\n", "<r>]]>&#10;</r>\r\n"},
      {u" lead and trail ", "<r>&#32;lead and trail&#32;</r>\r\n"},
      {u"<&>\"'", "<r>&lt;&amp;>\"'</r>\r\n"},
      {u"tab\there\r", "<r>tab&#9;here&#13;</r>\r\n"},
      {u"x\ny\r", "<r>x&#10;y&#13;</r>\r\n"},
      {std::u16string(1, u'\0'), "<r>&#0;</r>\r\n"},
      {std::u16string{u'a', char16_t{0xDC00}, u'b'}, "<r>a&#56320;b</r>\r\n"},
      {u"\uFFFF\U0001F600", "<r>&#65535;\xF0\x9F\x98\x80</r>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    XmlNode root("r");
    // A new node already has one empty segment, so Text[0] can be set before there are children.
    root.Text[0] = c.segment;
    const std::string bytes = Saved(root, SaveXmlFlags::NoDeclaration);
    EXPECT_EQ(bytes, c.written);
    const XmlTest::Loaded loaded = Load(bytes);
    ASSERT_TRUE(loaded.ok);
    // The line break written after the root's end tag must not turn up as a further segment or as
    // text.
    EXPECT_EQ(loaded.root->Text, std::vector<std::u16string>{c.segment});
  }
}

TEST(SaveXml, AttributeValuesReadBackWithBlanksQuotesAndControls) {
  XmlNode root("r");
  // Both leading blanks need references. Of the two after b the first can stay plain, because the
  // reference that follows keeps it from being trimmed or folded.
  root.SetAttribute("v", u"  a\"b  \n");
  const std::string bytes = Saved(root, SaveXmlFlags::NoDeclaration);
  EXPECT_EQ(bytes, "<r v=\"&#32;&#32;a&quot;b &#32;&#10;\"/>\r\n");
  const XmlTest::Loaded loaded = Load(bytes);
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.root->GetAttribute("v", u""), u"  a\"b  \n");
}

TEST(SaveXml, MixedContentWithoutIndentReadsBack) {
  XmlNode root("r");
  root.Text[0] = u"one ";
  root.AppendChild("b")->Text[0] = u"inner";
  // Text[1] exists from the moment b is appended, as each appended child brings the segment after
  // it; setting it earlier would write past the end.
  root.Text[1] = u" two ";
  root.AppendChild("c");
  const std::string bytes = Saved(root, SaveXmlFlags::NoDeclaration);
  const XmlTest::Loaded loaded = Load(bytes);
  ASSERT_TRUE(loaded.ok) << bytes;
  EXPECT_TRUE(XmlTest::SameTree(*loaded.root, root)) << bytes;
}

TEST(SaveXml, PreservedContentReadsBackWithAndWithoutIndent) {
  // A preserving root with blanks and line breaks around a child.
  XmlNode preservingRoot("r");
  preservingRoot.SetAttribute("xml:space", u"preserve");
  preservingRoot.Text[0] = u"  a ";
  preservingRoot.AppendChild("b")->Text[0] = u" in ";
  // CR LF has to come back as two characters, not as a single LF.
  preservingRoot.Text[1] = u"\r\n";
  // A folding root around a preserving element with a child of its own, and after it a
  // preserving empty element followed by the root's text.
  XmlNode mixedRoot("r");
  XmlNode* kept = mixedRoot.AppendChild("p");
  kept->SetAttribute("xml:space", u"preserve");
  // Indenting must add no line break around c, since inside p it would be read as text.
  kept->AppendChild("c");
  kept->Text[1] = u" x ";
  mixedRoot.AppendChild("e")->SetAttribute("xml:space", u"preserve");
  // Between two children the indented form can only give back a blank.
  mixedRoot.Text[1] = u" ";
  mixedRoot.Text[2] = u" z";
  struct Case {
    const char* label;
    const XmlNode& root;
  } const cases[] = {{"preserving root", preservingRoot}, {"preserving inner", mixedRoot}};
  for (const Case& c : cases) {
    // The same tree must survive plain, indented, and indented with mark and declaration, so
    // whitespace added by the writer may not reach any segment.
    for (const std::uint32_t flags :
         {SaveXmlFlags::NoDeclaration, SaveXmlFlags::Indent | SaveXmlFlags::NoDeclaration,
          SaveXmlFlags::Indent | SaveXmlFlags::ByteOrderMark}) {
      SCOPED_TRACE(std::string(c.label) + ", flags " + std::to_string(flags));
      const std::string bytes = Saved(c.root, flags);
      const XmlTest::Loaded loaded = Load(bytes);
      ASSERT_TRUE(loaded.ok) << bytes;
      EXPECT_TRUE(XmlTest::SameTree(*loaded.root, c.root)) << bytes;
    }
  }
}

TEST(LoadXml, WhitespaceAfterAPreservingElementFoldsAsItsParentReads) {
  // Preserving ends with the element that asks for it: the CR LF and two blanks after p fold to
  // one blank, and those before y do too, while p keeps " x " whole.
  const XmlTest::Loaded loaded =
      Load("<a><p xml:space='preserve'> x </p>\r\n  <e xml:space='preserve'/>\r\n  y</a>\r\n");
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.root->Text, (std::vector<std::u16string>{u"", u" ", u" y"}));
  EXPECT_EQ(loaded.root->Children[0]->Text, std::vector<std::u16string>{u" x "});
}

TEST(SaveXml, CommentAvoidsDoubleHyphensAndLoneSurrogates) {
  XmlNode root("r");
  // A node named "!--" is written as a comment with its first segment as the body.
  XmlNode* comment = root.AppendChild("!--");
  // References mean nothing inside a comment, so the text is altered instead: a zero width space
  // (E2 80 8B) parts the hyphens and U+FFFD (EF BF BD) replaces the surrogate. Such text does not
  // read back unchanged.
  comment->Text[0] = std::u16string(u"a--b\n") + char16_t{0xD800};
  EXPECT_EQ(Saved(root, SaveXmlFlags::NoDeclaration),
            "<r><!-- a-\xE2\x80\x8B-b\r\n\xEF\xBF\xBD --></r>\r\n");
}

TEST(LoadXml, MalformedDocumentsFail) {
  // Some inputs are near misses of accepted ones: a DOCTYPE with an internal subset, a capital X
  // in a reference, and a surrogate as raw bytes ED A0 80, though &#xD800; loads. The explicit
  // length 9 keeps the NUL after the eight characters of the document; without it the string would
  // end there and be well formed.
  const std::string inputs[] = {
      "",
      "   ",
      "text<a/>",
      "<a/><b/>",
      "<a/>text",
      "<a>",
      "<a></b>",
      "<a x='1' x='2'/>",
      "<a x=1/>",
      "<!DOCTYPE a [<!ENTITY x 'y'>]><a/>",
      "<a>&#x110000;</a>",
      "<a>&#X41;</a>",
      "<a>&#;</a>",
      "<a>&nbsp;</a>",
      "<a>\x01</a>",
      "<a>\xEF\xBF\xBE</a>",
      "<a>\xED\xA0\x80</a>",
      "<a x='<'/>",
      "<a><!-- \x02 --></a>",
      std::string("<a>x</a>\0", 9),
      "BXM",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(Load(input).ok);
  }
}

TEST(LoadXml, FailureTellsTheLineAndColumnOfTheBadByte) {
  const XmlTest::Loaded loaded = Load("<a>\n\tok \xC0\x80</a>");
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.line, 2u);
  // The tab reaches column 8, "ok " three more: the bad byte stands at column 12 from 1.
  EXPECT_EQ(loaded.column, 12u);
  // A failed load can leave the part of the tree read so far, so a root that is set is no sign of
  // success.
  ASSERT_NE(loaded.root, nullptr);
  EXPECT_EQ(loaded.root->Name, "a");
}

TEST(LoadXml, NestingStopsAt256Levels) {
  // The tags are balanced at each depth, so the limit alone decides the result. The root counts as
  // level 1.
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  EXPECT_TRUE(Load(nested(256)).ok);
  EXPECT_FALSE(Load(nested(257)).ok);
  EXPECT_FALSE(Load(nested(100000)).ok);
}

// Delivers its bytes at most `piece` at a time, as a pipe may, and then either ends or fails
// every read.
class PieceInput final : public i_file {
 public:
  PieceInput(std::string bytes, std::uint64_t piece, bool failsAtEnd)
      : bytes_(std::move(bytes)), piece_(piece), failsAtEnd_(failsAtEnd) {}
  using i_file::Read;
  bool Read(void* buffer, std::uint64_t size, std::uint64_t& count) override {
    // at_ grows by no more than what is left, so the subtraction can't wrap. The type is spelled
    // out because size_t and uint64_t may be different types.
    count = std::min<std::uint64_t>({size, piece_, bytes_.size() - at_});
    // Without failsAtEnd_ the end is told by success with a count of 0; with it the same point is
    // an error.
    if (count == 0 && failsAtEnd_) {
      return Fail(MakeFileError(FileErrorCode::ReadFailed, 0, "test", "Read", 1));
    }
    bytes_.copy(static_cast<char*>(buffer), count, at_);
    at_ += count;
    return true;
  }

 private:
  std::string bytes_;
  std::uint64_t piece_;
  bool failsAtEnd_;
  std::size_t at_ = 0;
};

bool LoadFrom(i_file& input, XmlDocument& root) {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  return LoadXml(root, input, line, column);
}

TEST(LoadXml, InputInSmallPiecesLoadsLikeWholeInput) {
  // One byte at a time splits the mark, the CDATA opening and the reference across reads, so the
  // reader must carry its state from one read to the next.
  PieceInput input("\xEF\xBB\xBF<a b='c'>x <![CDATA[y]]>&#65;</a>", 1, false);
  XmlDocument root;
  ASSERT_TRUE(LoadFrom(input, root));
  EXPECT_EQ(root->Text, std::vector<std::u16string>{u"x yA"});
  EXPECT_EQ(root->GetAttribute("b", u""), u"c");
}

TEST(LoadXml, AReadFailureFailsAWholeLookingDocument) {
  // The whole document fits in the first read, so the failure comes after the root has closed. The
  // reader must not take it for the end of input.
  PieceInput input("<a>x</a>", 4096, true);
  XmlDocument root;
  EXPECT_FALSE(LoadFrom(input, root));
  EXPECT_EQ(input.GetLastError().GetCode(), ToCode(FileErrorCode::ReadFailed));
}

TEST(LoadXml, ReplacesWhatTheRootHeld) {
  auto input = XmlTest::MemoryInput("<new/>");
  XmlDocument root = std::make_unique<XmlNode>("old");
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  ASSERT_TRUE(LoadXml(root, *input, line, column));
  EXPECT_EQ(root->Name, "new");
  EXPECT_EQ(line, 1u);
  // The column is the one after the last byte: six characters put it at 7.
  EXPECT_EQ(column, 7u);
}

}  // namespace
