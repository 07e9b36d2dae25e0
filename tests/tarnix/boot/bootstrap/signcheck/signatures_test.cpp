// Tests of the signatures text: tokens, hexadecimal conversion and the parser.
#include "tarnix/boot/bootstrap/signcheck/signatures.h"

#include <gtest/gtest.h>

#include <string>

#include "core/include/file/file_error.h"

namespace Tarnix::Bootstrap {
namespace {

std::string FunctionOf(const Common::Error& error) {
  return error.GetHead() ? error.GetHead()->function : "";
}

TEST(NextToken, SplitsAtBlankLineFeedAndCarriageReturnOnly) {
  const std::string text(" \r\nab\tc\0d\n\nef", 13);
  const std::string_view view(text.data(), text.size());
  struct Step {
    std::string token;
    std::size_t position;
  };
  const Step steps[] = {{std::string("ab\tc\0d", 6), 9}, {"ef", kEndOfText}, {"", kEndOfText}};
  std::size_t position = 0;
  for (const auto& step : steps) {
    EXPECT_EQ(NextToken(view, position), step.token);
    EXPECT_EQ(position, step.position);
  }
  position = 3;
  EXPECT_EQ(NextToken(" \n ", position), "");
  EXPECT_EQ(position, 3u) << "only delimiters left: the position stays";
}

TEST(ConvertToBinary, TakesHexadecimalDigitsOnly) {
  struct Case {
    std::string hex;
    std::vector<unsigned char> bytes;
    bool throws;
  } const cases[] = {
      {"", {}, false},        {"00fFa5", {0x00, 0xFF, 0xA5}, false},
      {"abC", {0xAB}, false},  // the odd last digit is ignored
      {"+f", {}, true},       {" f", {}, true},
      {"0x", {}, true},       {std::string("a\0", 2), {}, true},
      {"1g", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    try {
      EXPECT_EQ(ConvertToBinary(c.hex), c.bytes);
      EXPECT_FALSE(c.throws);
    } catch (const Common::Error& error) {
      EXPECT_TRUE(c.throws);
      EXPECT_EQ(error.GetCode(), ToCode(FileErrorCode::NotSupported));
      EXPECT_EQ(FunctionOf(error), "ConvertToBinary");
    }
  }
}

TEST(ParseSignaturesFile, ListsChecksumsUpToTheMarkerAndSignsTheBytesBeforeIt) {
  const std::string text = "0a\r\nBB \nBeginSignature:\n 1f2e\nignored";
  const SignaturesText parsed = ParseSignaturesFile(text);
  EXPECT_EQ(parsed.signedRegion, "0a\r\nBB \n");
  EXPECT_EQ(parsed.signature, (std::vector<unsigned char>{0x1F, 0x2E}));
  EXPECT_EQ(parsed.checksums, (ChecksumList{{0x0A}, {0xBB}}));
}

TEST(ParseSignaturesFile, WithoutMarkerIsUnsupported) {
  try {
    ParseSignaturesFile("00\nBeginSignature\n");
    FAIL() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), ToCode(FileErrorCode::NotSupported));
    EXPECT_EQ(FunctionOf(error), "ParseSignaturesFile");
  }
}

TEST(VerifySignature, UnknownKeyTypeIsUnsupported) {
  const unsigned char signature[1] = {0};
  const Common::Error error = VerifySignature("x", 1, signature, 1, 2, {});
  EXPECT_EQ(error.GetCode(), ToCode(FileErrorCode::NotSupported));
  EXPECT_EQ(FunctionOf(error), "VerifyRawDigest");
}

}  // namespace
}  // namespace Tarnix::Bootstrap
