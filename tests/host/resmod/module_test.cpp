// Tests of the resource-module stand-in against the module the build stores in this program.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ext/include/resmod/resource_api.h"
#include "host/resmod/test_control.h"
#include "tests/core/file/unix/scratch.h"

namespace {

using namespace ResourceApi;

std::string ReadAll(File* file) {
  std::string text;
  char buffer[1000];
  std::uint32_t count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count) && count > 0) text.append(buffer, count);
  return text;
}

std::string ReadDisk(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = OpenModule(u"/proc/self/exe");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { CloseModule(module_); }
  Module* module_ = nullptr;
};

TEST_F(ResourceModuleTest, HoldsTheLaidDownFiles) {
  File* bundle = OpenFile(module_, "cert_bundle.pem", nullptr);
  ASSERT_NE(bundle, nullptr);
  const std::string expected = ReadDisk(WENDREL_TEST_CA_BUNDLE);
  std::uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(bundle, &size));
  EXPECT_EQ(size, expected.size());
  EXPECT_EQ(ReadAll(bundle), expected);
  ASSERT_TRUE(RewindFile(bundle));
  EXPECT_EQ(ReadAll(bundle).substr(0, 27), expected.substr(0, 27));
  CloseFile(bundle);

  File* locales = OpenFile(module_, "locales", nullptr);
  ASSERT_NE(locales, nullptr);
  const std::string codes = ReadAll(locales);
  CloseFile(locales);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), ',') + 1, 29);
  File* directory = OpenFile(module_, "pt_BR/", nullptr);
  EXPECT_NE(directory, nullptr);
  CloseFile(directory);
  EXPECT_EQ(OpenFile(module_, "en/", nullptr), nullptr);
  EXPECT_EQ(OpenFile(module_, "missing.txt", nullptr), nullptr);
  EXPECT_EQ(OpenFile(nullptr, "locales", nullptr), nullptr);
}

TEST_F(ResourceModuleTest, KeyedStrings) {
  XmlDocument* document = OpenXml(module_, "resource.xml");
  ASSERT_NE(document, nullptr);
  const char16_t* version = GetXmlString(document, "icu_version");
  ASSERT_NE(version, nullptr);
  std::string narrow(version, version + std::char_traits<char16_t>::length(version));
  EXPECT_EQ(narrow, WENDREL_TEST_ICU_VERSION);
  EXPECT_EQ(GetXmlString(document, "unknown"), nullptr);
  EXPECT_EQ(GetXmlString(nullptr, "icu_version"), nullptr);
  CloseXml(document);
}

TEST_F(ResourceModuleTest, InjectedFailureKeepsTheGivenError) {
  File* file = OpenFile(module_, "locales", nullptr);
  ASSERT_NE(file, nullptr);
  const unsigned char error[] = {1, 2, 3};
  HostTest::FailNextResourceFileOperation(error, sizeof error);
  char buffer[8];
  std::uint32_t count = 7;
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &count));
  EXPECT_EQ(count, 0u);
  std::uint32_t length = 0;
  std::unique_ptr<unsigned char[]> blob(GetFileError(file, &length));
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(blob[2], 3);
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count));  // only one call fails
  CloseFile(file);
}

// A small ELF image: the header, the section names, an empty ZIP archive and the section
// headers (none, ".shstrtab", ".zip"). The header's padding spells ".zip" as well, so that a
// names offset that wraps around to the start of the image finds a name there.
struct ElfImage {
  static constexpr char kNames[] = "\0.shstrtab\0.zip";
  static constexpr std::size_t kNamesAt = sizeof(Elf64_Ehdr);
  static constexpr std::size_t kZipAt = kNamesAt + sizeof kNames;
  static constexpr unsigned char kEmptyZip[22] = {'P', 'K', 5, 6};
  static constexpr std::size_t kSectionsAt = kZipAt + sizeof kEmptyZip;

  Elf64_Ehdr header{};
  Elf64_Shdr sections[3]{};

  ElfImage() {
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    std::memcpy(header.e_ident + EI_PAD, ".zip", 5);
    header.e_shoff = kSectionsAt;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    sections[1] = {1, SHT_STRTAB, 0, 0, kNamesAt, sizeof kNames, 0, 0, 1, 0};
    sections[2] = {11, SHT_PROGBITS, 0, 0, kZipAt, sizeof kEmptyZip, 0, 0, 1, 0};
  }

  std::string Bytes() const {
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(kNames, sizeof kNames);
    bytes.append(reinterpret_cast<const char*>(kEmptyZip), sizeof kEmptyZip);
    bytes.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return bytes;
  }
};

TEST(ResourceModuleOpenTest, SectionFieldsOutsideTheImageGiveNoModule) {
  constexpr std::uint64_t kWrapping = 0xFFFFFFFFFFFFFF00;
  struct Case {
    const char* what;
    void (*craft)(ElfImage&);
    bool opens;
  };
  const Case cases[] = {
      {"the image as laid down", [](ElfImage&) {}, true},
      {"names offset and size wrap around to the header's \".zip\"",
       [](ElfImage& image) {
         image.sections[1].sh_offset = kWrapping;
         image.sections[1].sh_size = 0x140;
         image.sections[2].sh_name = 0x100 + EI_PAD;
       },
       false},
      {"names size beyond the image", [](ElfImage& image) { image.sections[1].sh_size = 0x10000; },
       false},
      {"archive offset and size wrap around",
       [](ElfImage& image) {
         image.sections[2].sh_offset = kWrapping;
         image.sections[2].sh_size = 0x140;
       },
       false},
      {"section headers beyond the image", [](ElfImage& image) { image.header.e_shnum = 200; },
       false},
  };
  const FileTest::ScratchDir scratch;
  for (const Case& c : cases) {
    ElfImage image;
    c.craft(image);
    const std::string path = scratch.WriteFile("image", image.Bytes());
    Module* module = OpenModule(std::u16string(path.begin(), path.end()).c_str());
    EXPECT_EQ(module != nullptr, c.opens) << c.what;
    CloseModule(module);
  }
}

TEST(ResourceModuleOpenTest, NoModuleWithoutPathOrSection) {
  EXPECT_EQ(OpenModule(nullptr), nullptr);
  EXPECT_EQ(OpenModule(u"/nonexistent/file"), nullptr);
  EXPECT_EQ(OpenModule(u"/bin/sh"), nullptr);  // an ELF file without the section
}

}  // namespace
