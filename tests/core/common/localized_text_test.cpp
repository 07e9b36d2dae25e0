// Tests of the text lookup against the host's text-bundle and resource stand-ins.
#include "core/common/localized_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/common/error.h"
#include "core/common/error_record.h"
#include "ext/include/qvd_text_bundle/text_bundle.h"
#include "host/qvd_text_bundle/test_control.h"
#include "host/resmod/test_control.h"

namespace Common {
namespace {

constexpr char16_t kEnglish[] = u"The symbol is not a hexadecimal digit.";
constexpr char16_t kGerman[] = u"Das Zeichen ist keine Hexadezimalziffer.";

void ChangeLanguage(const char* language) {
  ASSERT_TRUE(HostTest::SetTextBundleLanguage(language));
  HostTest::AnnounceLanguageChange();
}

class LocalizedTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override {
    HostTest::SetTextBundleMode(HostTest::TextBundleMode::kNormal);
    ChangeLanguage("en");
  }
};

TEST_F(LocalizedTextTest, TextIsFoundThroughItsEntryDistance) {
  const char16_t* text = GetLocalizedText(MessageKey::UriBadHexDigit);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(String(text), kEnglish);
  // The entry at the key's offset holds the distance from the entry to the text.
  const auto* table = static_cast<const unsigned char*>(qvd_text_bundle_get_text());
  const std::uint32_t offset = static_cast<std::uint32_t>(MessageKey::UriBadHexDigit);
  std::uint32_t distance = 0;
  std::memcpy(&distance, table + offset, sizeof distance);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(text), table + offset + distance);
  std::uint32_t stamp = 0;
  std::memcpy(&stamp, table + 4, sizeof stamp);
  EXPECT_EQ(stamp, TextBundleStamp);
}

TEST_F(LocalizedTextTest, FirstLookupSubscribesAndKeepsErrno) {
  EXPECT_EXIT(
      {
        const bool subscribedBefore = HostTest::GetLanguageSubscriberCount() != 0;
        errno = EXDEV;
        const char16_t* text = GetLocalizedText(MessageKey::UriBadPercentEscape);
        const bool kept = errno == EXDEV;
        std::exit(!subscribedBefore && kept && text != nullptr &&
                          HostTest::GetLanguageSubscriberCount() == 1
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LocalizedTextTest, LanguageChangeKeepsEarlierTextsReadable) {
  const char16_t* english = GetLocalizedText(MessageKey::UriBadHexDigit);
  ChangeLanguage("de");
  const char16_t* german = GetLocalizedText(MessageKey::UriBadHexDigit);
  EXPECT_EQ(String(german), kGerman);
  EXPECT_EQ(String(english), kEnglish);
  EXPECT_FALSE(Detail::IsInLoadedBundle(english));
  EXPECT_TRUE(Detail::IsInLoadedBundle(german));
}

// The registry's key paths spell the company word as "Orvanta", so the word is the same
// in every language.
TEST_F(LocalizedTextTest, CompanyWordIsTheSameInEveryLanguage) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    ChangeLanguage(language);
    EXPECT_EQ(String(GetLocalizedText(MessageKey::CompanyKeyName)), u"Orvanta");
  }
}

TEST_F(LocalizedTextTest, ErrorReferencesBundleTextInsteadOfCopying) {
  const char16_t* text = GetLocalizedText(MessageKey::UriBadHexDigit);
  const Error error(0x260005, text, ERROR_LOCATION);
  EXPECT_EQ(Detail::GetRecordWord(error.GetHead(), 0), reinterpret_cast<std::uintptr_t>(text));
  EXPECT_EQ(error.GetMessage(), kEnglish);

  const String copy = text;  // the same text outside the bundle is copied inline
  const Error copied(0x260005, copy.c_str(), ERROR_LOCATION);
  EXPECT_LT(Detail::GetRecordWord(copied.GetHead(), 0), copied.GetHead()->size);
  EXPECT_EQ(copied.GetMessage(), kEnglish);
}

TEST_F(LocalizedTextTest, TableOfAnotherBuildStopsTheProcess) {
  GetLocalizedText(MessageKey::UriBadHexDigit);
  EXPECT_DEATH(
      {
        HostTest::SetTextBundleMode(HostTest::TextBundleMode::kWrongStamp);
        HostTest::AnnounceLanguageChange();
      },
      "");
  EXPECT_DEATH(
      {
        HostTest::SetTextBundleMode(HostTest::TextBundleMode::kNoTable);
        GetLocalizedText(MessageKey::UriBadHexDigit);
        HostTest::AnnounceLanguageChange();
      },
      "");
}

}  // namespace
}  // namespace Common
