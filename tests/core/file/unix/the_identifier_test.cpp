// Tests of the shared-block directory-entry identifiers.
#include "core/file/unix/the_identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how identifiers share their names among clones and which ones get a block of their own.
// Names are often compared by address, since equal text alone would not prove sharing. The cast
// throws if the object is of another type.
const the_identifier& AsIdentifier(const std::unique_ptr<file_identifier>& id) {
  return dynamic_cast<const the_identifier&>(*id);
}

TEST(TheIdentifierTest, CloneOutlivesOriginalAndSharesNames) {
  std::unique_ptr<file_identifier> clone;
  const char* nativeAddress;
  {
    the_identifier original(u"caf\u00e9", "caf\xc3\xa9", 6);
    nativeAddress = original.GetNativeName();
    clone = original.Clone();
  }
  const the_identifier& id = AsIdentifier(clone);
  EXPECT_EQ(std::u16string(id.GetName()), u"caf\u00e9");
  EXPECT_EQ(id.GetNativeName(), nativeAddress);
  // The size includes the terminating zero: three letters, two bytes for the accented one and the
  // zero make 6.
  EXPECT_EQ(std::string(id.GetNativeName(), id.GetNativeSize()), std::string("caf\xc3\xa9", 6));
}

TEST(TheIdentifierTest, EmptyNamesShareOneBlockThatIsNeverFreed) {
  auto first = std::make_unique<the_identifier>(nullptr, nullptr, 0);
  the_identifier second(u"", nullptr, 0);
  std::unique_ptr<file_identifier> clone = first->Clone();
  // Two owners of the empty block go while another remains, and a later one must still get the
  // same address.
  first.reset();
  EXPECT_EQ(AsIdentifier(clone).GetName(), second.GetName());
  clone.reset();
  the_identifier third(u"", nullptr, 0);
  EXPECT_EQ(third.GetName(), second.GetName());
  EXPECT_EQ(std::u16string(third.GetName()), u"");
  EXPECT_EQ(third.GetNativeName(), nullptr);
}

TEST(TheIdentifierTest, NameWithoutNativeBytesHasNullNativeName) {
  the_identifier id(u"x", nullptr, 0);
  EXPECT_EQ(std::u16string(id.GetName()), u"x");
  EXPECT_EQ(id.GetNativeName(), nullptr);
  EXPECT_EQ(id.GetNativeSize(), 0u);
}

TEST(TheIdentifierTest, NativeBytesWithEmptyNameGetABlockOfTheirOwn) {
  // The name is empty but the native byte is not, so the common empty block would lose it.
  the_identifier id(u"", "\xff", 2);
  ASSERT_NE(id.GetNativeName(), nullptr);
  EXPECT_EQ(id.GetNativeName()[0], '\xff');
}

}  // namespace
