// Tests of the text dump of units: value lines of every kind, traits, containers and errors.
#include "enterprise/common/mek/unit_printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <sstream>
#include <string>

#include "core/common/string_utils.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

namespace Units = ::Mek::Test;
using Units::Factory;
using Units::UnitPtr;

// Turns the UTF-16 text of PrintUnit into UTF-8, so that expectations can be plain narrow
// literals.
std::string Dump(const View::Unit& unit) {
  return Common::Utf16ToUtf8String(PrintUnit(unit).c_str());
}

// Uses each byte value from 00 to 0F once, so a lost, repeated or swapped byte would change the
// printed GUID.
Common::Guid CountingGuid() {
  Common::Guid guid;
  StringToGuid(guid, "03020100-0504-0706-0809-0A0B0C0D0E0F");
  return guid;
}

// Traits print before the children, each depth adds two spaces, and array elements take their
// position as name. The root starts at one space, its traits and properties at three, the elements
// of "C" at five.
TEST(UnitPrinterTest, CompositeWithTraitPropertiesAndArray) {
  UnitPtr unit = Units::WithTrait(
      Units::Composite({{"A", Units::Dword(5)},
                        {"B", Units::String(u"hi")},
                        {"C", Units::Array({Units::SDword(1), Units::SDword(-2)})}}),
      "Is", Units::String(u"X"));
  EXPECT_EQ(PrintUnit(*unit),
            u" Root (Composite)\n"
            u"   [Is (Common::String) = X]\n"
            u"   A (j) = 5\n"
            u"   B (Common::String) = hi\n"
            u"   C (Array)\n"
            u"     0 (i) = 1\n"
            u"     1 (i) = -2\n");
}

// Integer rows use the limits of their width, so a wrong cast changes the text: -128 read as
// unsigned would print as 128. Doubles print with no needless digits (0.1, not
// 0.10000000000000001) yet keep the sign of -0.0. A blob shows only its size, and an error of code
// 0 still gets its line, without a message part.
TEST(UnitPrinterTest, ValueLineOfEachKind) {
  const struct {
    UnitPtr unit;
    const char* line;
  } cases[] = {
      {Units::Nil(), " Root (NIL)"},
      {Units::Bool(true), " Root (b) = 1"},
      {Units::Bool(false), " Root (b) = 0"},
      {Factory().CreateByte(255), " Root (h) = 255"},
      {Factory().CreateSByte(-128), " Root (a) = -128"},
      {Factory().CreateWord(65535), " Root (t) = 65535"},
      {Factory().CreateSWord(-32768), " Root (s) = -32768"},
      {Units::Dword(4294967295u), " Root (j) = 4294967295"},
      {Units::SDword(std::numeric_limits<std::int32_t>::min()), " Root (i) = -2147483648"},
      {Units::Qword(18446744073709551615ull), " Root (y) = 18446744073709551615"},
      {Units::SQword(std::numeric_limits<std::int64_t>::min()), " Root (x) = -9223372036854775808"},
      {Units::Double(0.1), " Root (d) = 0.1"},
      {Units::Double(2.0 / 3.0), " Root (d) = 0.6666666666666666"},
      {Units::Double(5), " Root (d) = 5"},
      {Units::Double(1e300), " Root (d) = 1e+300"},
      {Units::Double(-0.0), " Root (d) = -0"},
      {Units::Double(1e-5), " Root (d) = 1e-05"},
      {Units::BlobUnit({1, 2, 3}), " Root (Blob) Size = 3"},
      {Units::GuidUnit(CountingGuid()),
       " Root (Common::Guid) = 03020100-0504-0706-0809-0A0B0C0D0E0F"},
      {Units::String(u"a \"b\" \u00fc\U0001F600"), " Root (Common::String) = a \"b\" ü😀"},
      {Units::ErrorUnit(Common::Error()), " Root (Common::Error) Code = 0 LineTag = 0"},
      {Units::Array(), " Root (Array)"},
      {Units::Composite(), " Root (Composite)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(*c.unit), std::string(c.line) + "\n");
}

// A trait's value is printed without line breaks but keeps the indentation of its depth, which
// explains the runs of spaces. "A" would stand at five spaces on its own line, so five spaces
// precede it here. The closing bracket is indented only after a container: "T" and "V" get spaces
// before it, while "U", a dword, closes directly.
TEST(UnitPrinterTest, TraitValuesStayOnTheTraitsLine) {
  UnitPtr unit = Units::WithTrait(
      Units::WithTrait(Units::Nil(), "T", Units::Composite({{"A", Units::Dword(1)}})), "U",
      Units::WithTrait(Units::Dword(7), "V", Units::Array({Units::Bool(true)})));
  EXPECT_EQ(Dump(*unit),
            " Root (NIL)\n"
            "   [T (Composite)     A (j) = 1   ]\n"
            "   [U (j) = 7     [V (Array)       0 (b) = 1     ]]\n");
}

// Each array counts from 0 on its own. The inner array's 0 and 1 do not advance the outer count,
// so the composite after it is still element 1.
TEST(UnitPrinterTest, PositionsRestartInEveryArrayAndNamesFollowTheComposite) {
  UnitPtr unit = Units::Array(
      {Units::Array({Units::Nil(), Units::Nil()}),
       Units::Composite({{"z", Units::Array({Units::Nil()})}, {"\xC3\xA4", Units::Nil()}})});
  EXPECT_EQ(Dump(*unit),
            " Root (Array)\n"
            "   0 (Array)\n"
            "     0 (NIL)\n"
            "     1 (NIL)\n"
            "   1 (Composite)\n"
            "     z (Array)\n"
            "       0 (NIL)\n"
            "     \xC3\xA4 (NIL)\n");
}

// The byte FF cannot occur in UTF-8. It becomes U+FFFD, encoded as EF BF BD, while the valid "a"
// before it is kept.
TEST(UnitPrinterTest, MalformedNameBytesPrintAsReplacementCharacters) {
  UnitPtr unit = Units::Composite({{Name(std::string("a\xFF")), Units::Nil()}});
  EXPECT_EQ(Dump(*unit), " Root (Composite)\n   a\xEF\xBF\xBD (NIL)\n");
}

// Codes print in decimal and line tags in lower-case hex without a prefix: 0xFA0020 becomes
// 16384032, and 0x99 becomes 99. File, function and line do not appear. The sub error precedes the
// unit's traits at the same indentation.
TEST(UnitPrinterTest, ErrorLinesWithSubErrorsThenTraits) {
  Common::Error error(0xFA0020, u"boom", 0x1234abcdef, "f.cpp", "F", 7);
  Common::AddPosixErrorAt(error, ENOENT, 0x99, "g.cpp", "G", 9);
  // The system's text for ENOENT differs between platforms, so the expectation takes it from the
  // error itself.
  const std::string posixMessage =
      Common::Utf16ToUtf8String(error.GetSubError().GetMessage().c_str());
  UnitPtr unit =
      Units::Composite({{"e", Units::WithTrait(Units::ErrorUnit(error), "Is", Units::Nil())}});
  std::string expected =
      " Root (Composite)\n"
      "   e (Common::Error) Code = 16384032 LineTag = 1234abcdef Message = boom\n"
      "     (SubError) Code = 65521 LineTag = 99";
  // An empty message leaves out the whole " Message = " part, not just its text.
  if (!posixMessage.empty()) expected += " Message = " + posixMessage;
  expected += "\n     [Is (NIL)]\n";
  EXPECT_EQ(Dump(*unit), expected);
}

TEST(UnitPrinterTest, SubErrorsEndAtTheFirstNodeOfCodeZero) {
  Common::Error error(7, 0x10, "f.cpp", "F", 1);
  Common::Error middle(8, 0x20, "f.cpp", "F", 2);
  middle.AddSubError(Common::Error(9, 0x30, "f.cpp", "F", 3));
  error.AddSubError(middle);
  std::ostringstream out;
  // The prefix ">" appears only on the first line; each sub error is indented two spaces deeper
  // than its parent.
  PrintError("E", "", ">", error, out, true);
  EXPECT_EQ(out.str(),
            ">E Code = 7 LineTag = 10\n"
            "  (SubError) Code = 8 LineTag = 20\n"
            "    (SubError) Code = 9 LineTag = 30\n");
}

TEST(UnitPrinterTest, StreamFormsTakeIndentPrefixAndLineBreakFlag) {
  UnitPtr unit = Units::WithTrait(Units::Composite({{"a", Units::Dword(1)}}), "Is", Units::Nil());
  std::ostringstream oneLine;
  // Without line breaks the indentation still separates the parts, hence the two spaces before the
  // trait and before "a".
  PrintUnitToStream(*unit, "", oneLine, false);
  EXPECT_EQ(oneLine.str(), "Root (Composite)  [Is (NIL)]  a (j) = 1");

  std::ostringstream named;
  // Indent comes first, then prefix, then name. Lines below repeat the indent "-" plus two spaces
  // but not the prefix "+".
  PrintValue(*unit, u"\u00e9", "-", "+", true, named);
  EXPECT_EQ(named.str(), "-+\xC3\xA9 (Composite)\n-  [Is (NIL)]\n-  a (j) = 1\n");

  std::ostringstream traits;
  // A null trait set writes nothing, so the text checked below comes from the second call alone.
  PrintTraits(nullptr, "", traits, true);
  PrintTraits(&unit->GetTraits(), ".", traits, true);
  EXPECT_EQ(traits.str(), ".[Is (NIL)]\n");
}

// A child without a value loses its whole line, name included, and its sibling still prints.
TEST(UnitPrinterTest, UnitWithoutValuePrintsNothing) {
  UnitPtr unit = Units::Composite({{"a", Units::NoValue()}, {"b", Units::Nil()}});
  EXPECT_EQ(Dump(*unit), " Root (Composite)\n   b (NIL)\n");
}

}  // namespace
}  // namespace Mek::Util
