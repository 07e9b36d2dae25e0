// Tests of the resource module's files against the module the build stores in this program.
#include "core/common/zipopen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/common/error_serialization.h"
#include "host/resmod/test_control.h"

namespace Common {
namespace {

// Reads files out of the resource module and compares them with the bundle on disk, then makes
// single host operations fail. HostTest arms one failure, the next call on the file turns it into
// a stored error, and that error blocks further calls until TakeLastError removes it. The stored
// code is the host's own if it supplied a serialized error, and otherwise one of the fallback
// codes here.
constexpr std::uint32_t kReadFailed = 0x40001;
constexpr std::uint32_t kSeekFailed = 0x40005;
constexpr std::uint32_t kHostCode = 0x0176002A;

// A file that cannot be opened gives an empty string, which is why the bundle test first asserts
// that the expected text is not empty.
std::string ReadDisk(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads pieces of up to 4096 bytes until a read fails or brings nothing. Both endings look alike
// to the caller, who has to ask the file for its last error to tell them apart.
std::string ReadAll(si_file& file) {
  std::string text;
  char buffer[4096];
  std::uint64_t count = 0;
  while (file.Read(buffer, sizeof buffer, count) && count > 0) text.append(buffer, count);
  return text;
}

TEST(ResourceFileTest, CertBundleHoldsTheBundleTheBuildTook) {
  const std::string expected = ReadDisk(WENDREL_TEST_CA_BUNDLE);
  ASSERT_FALSE(expected.empty());
  const auto file = OpenResourceFile(u"cert_bundle.pem");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), expected.size());
  EXPECT_EQ(ReadAll(*file), expected);
  // The first pass left the position at the end, so the second full read depends on Rewind going
  // back to the start.
  file->Rewind();
  EXPECT_EQ(ReadAll(*file), expected);
  EXPECT_TRUE(TakeLastError(*file).IsSuccess());
}

TEST(ResourceFileTest, NamesTheModuleDoesNotHoldGiveNull) {
  // Names must match exactly: the bundle's name in capitals is not found, and neither is the empty
  // name.
  for (const char16_t* name : {u"missing.pem", u"", u"CERT_BUNDLE.PEM", u"en/"}) {
    EXPECT_EQ(OpenResourceFile(name), nullptr);
  }
  EXPECT_NE(OpenResourceFile(u"pt_BR/"), nullptr);
}

TEST(ResourceFileTest, ModuleHandleIsShared) {
  ResourceApi::Module* module = OpenResourceModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(OpenResourceModule(), module);
}

// Asks for 2^32 bytes, a size whose low 32 bits are all zero. A size cut to 32 bits would ask for
// nothing and bring a count of 0 instead of the whole file.
TEST(ResourceFileTest, ReadBeyondA32BitCountIsShortNotWrapped) {
  const std::string expected = ReadDisk(WENDREL_TEST_CA_BUNDLE);
  const auto file = OpenResourceFile(u"cert_bundle.pem");
  ASSERT_NE(file, nullptr);
  std::string buffer(expected.size() + 1, '\0');
  std::uint64_t count = 0;
  // The buffer holds the whole file; the size asked only has to pass 4 GiB.
  ASSERT_TRUE(file->Read(buffer.data(), std::uint64_t{1} << 32, count));
  EXPECT_EQ(count, expected.size());
  EXPECT_EQ(buffer.substr(0, count), expected);
}

enum class Operation { Read, Rewind, Size };

struct FailureCase {
  const char* name;
  Operation operation;
  // How the host explains its failure: a null pointer, a valid pointer with length 0, or a
  // serialized Error.
  enum { kNoBlob, kEmptyBlob, kHostError } blob;
  std::uint32_t code;  // what TakeLastError gives

  // Lets GoogleTest print the case by name instead of dumping its bytes.
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class ResourceFileFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ResourceFileFailureTest, StoresTheHostsErrorAndBlocksUntilTaken) {
  const FailureCase& c = GetParam();
  const auto file = OpenResourceFile(u"locales");
  ASSERT_NE(file, nullptr);

  std::uint32_t length = 0;
  const Error hostError(kHostCode, "the archive is damaged", ERROR_LOCATION);
  // Declared ahead of the switch, so the bytes outlive the armed operation further down.
  const auto blob = SerializeError(hostError, length);
  const unsigned char none = 0;
  switch (c.blob) {
    case FailureCase::kNoBlob:
      HostTest::FailNextResourceFileOperation(nullptr, 0);
      break;
    case FailureCase::kEmptyBlob:
      HostTest::FailNextResourceFileOperation(&none, 0);
      break;
    case FailureCase::kHostError:
      HostTest::FailNextResourceFileOperation(blob.get(), length);
      break;
  }

  char buffer[16];
  // The 9 is a marker: a failing Read has to overwrite it with 0.
  std::uint64_t count = 9;
  switch (c.operation) {
    case Operation::Read:
      EXPECT_FALSE(file->Read(buffer, sizeof buffer, count));
      EXPECT_EQ(count, 0u);
      break;
    case Operation::Rewind:
      file->Rewind();
      break;
    case Operation::Size:
      EXPECT_EQ(file->Size(), 0u);
      break;
  }
  ASSERT_EQ(file->GetLastError().GetCode(), c.code);

  // Blocked without asking the host library.
  const unsigned calls = HostTest::GetResourceFileCallCount();
  count = 9;
  EXPECT_FALSE(file->Read(buffer, sizeof buffer, count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(file->Size(), 0u);
  file->Rewind();
  EXPECT_EQ(HostTest::GetResourceFileCallCount(), calls);

  // Hands the error over and clears it in the file. The armed failure was used up by one
  // operation, so Rewind and a full read work again.
  const Error taken = TakeLastError(*file);
  EXPECT_EQ(taken.GetCode(), c.code);
  if (c.blob == FailureCase::kHostError) {
    EXPECT_EQ(taken.GetMessage(), u"the archive is damaged");
  }
  file->Rewind();
  EXPECT_EQ(ReadAll(*file).substr(0, 3), "en,");
}

// Without a usable blob the fallback depends on the operation: kSeekFailed for Rewind, kReadFailed
// for Read and Size. An empty blob counts as none. The lambda at the end names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceFileFailureTest,
    testing::Values(
        FailureCase{"ReadWithHostError", Operation::Read, FailureCase::kHostError, kHostCode},
        FailureCase{"ReadWithoutBlob", Operation::Read, FailureCase::kNoBlob, kReadFailed},
        FailureCase{"ReadWithEmptyBlob", Operation::Read, FailureCase::kEmptyBlob, kReadFailed},
        FailureCase{"RewindWithHostError", Operation::Rewind, FailureCase::kHostError, kHostCode},
        FailureCase{"RewindWithoutBlob", Operation::Rewind, FailureCase::kNoBlob, kSeekFailed},
        FailureCase{"SizeWithHostError", Operation::Size, FailureCase::kHostError, kHostCode},
        FailureCase{"SizeWithoutBlob", Operation::Size, FailureCase::kNoBlob, kReadFailed}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace Common
