// The three-way merge of key file documents: the choice rule and what the merged file holds.
#include "core/common/registry/linux/key_file_merge.h"

#include <gtest/gtest.h>

#include "tests/core/xml/xml_test_support.h"

namespace {

using Common::Registry::Detail::ElementSet;
using Common::Registry::Detail::MergeElements;
using Common::Registry::Detail::NewRegistryDocument;

// Hands MergeElements small documents for the loaded, the in-memory and the on-disk state and
// compares the target it fills with a tree built by hand. The same helper builds inputs and
// expectations, and a target starts as an empty registry document. Values set in memory are listed
// by node address, so the set is good only while the memory document lives.
XmlNode* AddEntry(XmlNode& parent, const char* element, const char16_t* name,
                  const char16_t* text = nullptr) {
  XmlNode* child = parent.AppendChild(element);
  child->SetAttribute("name", name);
  if (text != nullptr) {
    child->SetAttribute("type", u"TString");
    child->Text[0] = text;
  }
  return child;
}

// One document's view of a value X and a key K holding a value Y, both carrying `text`;
// with `set`, the values are listed in it as set in memory.
std::unique_ptr<XmlNode> Document(bool present, const char16_t* text, ElementSet* set = nullptr) {
  // Null stands for a side without the entries; the caller puts an empty root in its place.
  if (!present) return nullptr;
  auto root = NewRegistryDocument(u"Global");
  XmlNode* x = AddEntry(*root, "value", u"X", text);
  // Y lies one level down, so each row checks the rule at the top and inside a key, with the same
  // outcome for both.
  XmlNode* y = AddEntry(*AddEntry(*root, "key", u"K"), "value", u"Y", text);
  // The nodes stay where they are when the pointer to the root is returned, so their addresses
  // remain good. The key itself is not listed.
  if (set != nullptr) set->insert({x, y});
  return root;
}

TEST(RegistryMerge, AdditionsSurviveDeletionsWinAndAValueSetInMemoryBeatsDisk) {
  // Rows with inMemory false still name a text, but it goes nowhere, as no memory document is
  // built for them.
  struct Row {
    bool loaded;
    bool inMemory;
    bool onDisk;
    const char16_t* inMemoryText;
    bool setInMemory;
    const char16_t* written;  // null: neither X nor K is written
  } const rows[] = {
      {false, true, false, u"\"memory\"", true, u"\"memory\""},
      {false, false, true, u"\"memory\"", true, u"\"disk\""},
      {false, true, true, u"\"memory\"", true, u"\"memory\""},
      {true, false, true, u"\"memory\"", true, nullptr},
      {true, false, false, u"\"memory\"", true, nullptr},
      {true, true, false, u"\"memory\"", true, nullptr},
      {true, true, false, u"\"loaded\"", false, nullptr},
      {true, true, false, u"\"loaded\"", true, nullptr},
      {true, true, true, u"\"memory\"", true, u"\"memory\""},
      // Left alone in memory: what another writer stored stays.
      {true, true, true, u"\"loaded\"", false, u"\"disk\""},
      // Set in memory to the data it was loaded with: this writer's data, written last.
      {true, true, true, u"\"loaded\"", true, u"\"loaded\""},
  };
  for (const Row& row : rows) {
    // Index 1 skips the opening quote, so 'l' marks the loaded data and 'm' the new data.
    SCOPED_TRACE(testing::Message() << row.loaded << row.inMemory << row.onDisk << ' '
                                    << (row.inMemoryText[1] == u'l' ? "loaded data" : "new data")
                                    << (row.setInMemory ? ", set" : ", left alone"));
    // The entries live in the documents of each side; the roots themselves are all there.
    ElementSet set;
    const auto loaded = Document(row.loaded, u"\"loaded\"");
    const auto memory = Document(row.inMemory, row.inMemoryText, row.setInMemory ? &set : nullptr);
    const auto disk = Document(row.onDisk, u"\"disk\"");
    const auto emptyRoot = NewRegistryDocument(u"Global");
    const auto target = NewRegistryDocument(u"Global");
    // Where all three sides have X and memory holds "loaded", the set decides: unlisted, the
    // disk's "disk" is written; listed, "loaded" is. If X was loaded but is missing from memory or
    // disk, it is dropped even when it is listed.
    MergeElements(loaded ? loaded.get() : emptyRoot.get(), memory ? memory.get() : emptyRoot.get(),
                  disk ? disk.get() : emptyRoot.get(), set, *target);
    const auto expected = NewRegistryDocument(u"Global");
    // With null the expected tree stays a bare root, so K must vanish too and not remain as an
    // empty key.
    if (row.written != nullptr) {
      AddEntry(*expected, "value", u"X", row.written);
      AddEntry(*AddEntry(*expected, "key", u"K"), "value", u"Y", row.written);
    }
    EXPECT_TRUE(XmlTest::SameTree(*target, *expected));
  }
}

TEST(RegistryMerge, MergedElementsHoldOnlyNamedEntriesValuesFirstInNameOrder) {
  auto memory = NewRegistryDocument(u"Global");
  // This text, the element `other`, the attribute `extra`, the child `inner` and the value without
  // a name are all expected to be missing from the target.
  memory->Text[0] = u"stray text";
  AddEntry(*memory, "key", u"b");
  AddEntry(*memory, "other", u"x");
  XmlNode* valueB = AddEntry(*memory, "value", u"b", u"\"first\"");
  valueB->SetAttribute("extra", u"dropped");
  valueB->AppendChild("inner");
  // Of two values with one name the later counts, so b ends up as "second".
  AddEntry(*memory, "value", u"b", u"\"second\"");
  AddEntry(*memory, "value", u"ab", u"\"ab\"");
  AddEntry(*memory, "value", u"a", u"\"a\"");
  memory->AppendChild("value")->Text[0] = u"no name";
  AddEntry(*memory, "key", u"a");
  const auto target = NewRegistryDocument(u"Global");
  // Null is accepted for a missing side. Nothing was loaded, so every named entry in memory is an
  // addition and is written although the set is empty.
  MergeElements(nullptr, memory.get(), nullptr, {}, *target);

  const auto expected = NewRegistryDocument(u"Global");
  // Values come before keys, although key b was added first, and "a" sorts before the longer "ab".
  AddEntry(*expected, "value", u"a", u"\"a\"");
  AddEntry(*expected, "value", u"ab", u"\"ab\"");
  AddEntry(*expected, "value", u"b", u"\"second\"");
  AddEntry(*expected, "key", u"a");
  AddEntry(*expected, "key", u"b");
  EXPECT_TRUE(XmlTest::SameTree(*target, *expected))
      << XmlTest::Saved(*target, SaveXmlFlags::Indent);
}

TEST(RegistryMerge, NamesAreOneEntryButForCaseAndTheLastOfEachSideCounts) {
  auto loaded = NewRegistryDocument(u"Global");
  AddEntry(*loaded, "value", u"X", u"\"1\"");
  auto memory = NewRegistryDocument(u"Global");
  AddEntry(*memory, "value", u"X", u"\"1\"");
  // X and x are one entry, and this later one counts for memory. It is listed as set, so its "2"
  // beats the "1" on disk.
  const XmlNode* set = AddEntry(*memory, "value", u"x", u"\"2\"");
  AddEntry(*memory, "key", u"k");
  auto disk = NewRegistryDocument(u"Global");
  AddEntry(*disk, "value", u"X", u"\"1\"");
  AddEntry(*disk, "key", u"K");
  AddEntry(*disk, "value", u"b", u"\"b\"");
  AddEntry(*disk, "value", u"A", u"\"a\"");
  const auto target = NewRegistryDocument(u"Global");
  MergeElements(loaded.get(), memory.get(), disk.get(), {set}, *target);

  const auto expected = NewRegistryDocument(u"Global");
  AddEntry(*expected, "value", u"A", u"\"a\"");
  AddEntry(*expected, "value", u"b", u"\"b\"");
  // The spelling in memory wins along with the data: x and not X, and below it k and not the
  // disk's K.
  AddEntry(*expected, "value", u"x", u"\"2\"");
  AddEntry(*expected, "key", u"k");
  EXPECT_TRUE(XmlTest::SameTree(*target, *expected))
      << XmlTest::Saved(*target, SaveXmlFlags::Indent);
}

TEST(RegistryMerge, AValueWithoutTypeIsWrittenWithAnEmptyOne) {
  auto memory = NewRegistryDocument(u"Global");
  // Without a text argument the helper sets no type, so the text is put in afterwards.
  AddEntry(*memory, "value", u"v")->Text[0] = u"\"t\"";
  const auto target = NewRegistryDocument(u"Global");
  MergeElements(nullptr, memory.get(), nullptr, {}, *target);
  ASSERT_EQ(target->Children.size(), 1u);
  // The fallback "absent" would show a missing attribute, so an empty result proves that the type
  // was written.
  EXPECT_EQ(target->Children[0]->GetAttribute("type", u"absent"), u"");
  EXPECT_EQ(target->Children[0]->Text[0], u"\"t\"");
}

}  // namespace
