// Key file documents: parsing, new documents and the three-way merge with its choice rule.
#define COMMON_SOURCE_NAME "core/common/registry/linux/reg_linux"
#define COMMON_SOURCE_TAG_BASE 0xBE3E26E0A1BC0000ULL

#include "core/common/registry/linux/key_file_merge.h"

#include <cstdint>
#include <map>

#include "core/common/assert.h"
#include "core/common/registry/linux/key_file_layout.h"
#include "core/common/string_utils.h"
#include "core/xml/xml_document.h"

namespace Common::Registry::Detail {
namespace {

// By the upper-cased name: the entries of one name but for case are one entry, as for the
// lookups of the handles.
using MergeItems = std::map<String, MergeItem>;

// The items of the "key" or the "value" children of the three elements; a later child of
// one name replaces an earlier one of the same element, as the lookups take the last one.
MergeItems CollectItems(const XmlNode* original, const XmlNode* current, const XmlNode* onDisk,
                        bool keys) {
  const char* elementName = keys ? kKeyElement : kValueElement;
  MergeItems items;
  const XmlNode* const sources[] = {original, current, onDisk};
  for (int source = 0; source < 3; ++source) {
    if (sources[source] == nullptr) continue;
    for (const auto& child : sources[source]->Children) {
      if (child->Name != elementName) continue;
      const auto name = child->Attributes.find(kNameAttribute);
      if (name == child->Attributes.end()) continue;
      MergeItem& item = items[UpperCased(name->second)];
      item.isKey = keys;
      const XmlNode** slot = source == 0   ? &item.OriginalData
                             : source == 1 ? &item.NewData
                                           : &item.OnDiskData;
      *slot = child.get();
    }
  }
  return items;
}

// The element that the item is written from, or null when it is not written.
const XmlNode* Choose(const MergeItem& item, const ElementSet& setInMemory) {
  if (item.OriginalData == nullptr) {
    if (item.NewData == nullptr && item.OnDiskData == nullptr) {
      AssertFailed("item.OriginalData != 0 || item.NewData != 0 || item.OnDiskData != 0",
                   COMMON_SOURCE_NAME, __LINE__);
      return nullptr;
    }
    return item.NewData != nullptr ? item.NewData : item.OnDiskData;
  }
  // Deleted in memory, or deleted on disk by someone else.
  if (item.NewData == nullptr || item.OnDiskData == nullptr) return nullptr;
  // A value left alone in memory does not undo what another writer stored meanwhile; one
  // set here, even to the data it was loaded with, is this writer's, written last.
  if (!item.isKey && !setInMemory.contains(item.NewData)) return item.OnDiskData;
  return item.NewData;
}

}  // namespace

XmlDocument ParseXmlFile(ri_file& file) {
  file.Rewind();
  XmlDocument document;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  if (!LoadXml(document, file, line, column)) return nullptr;
  return document;
}

XmlDocument NewRegistryDocument(const String& keyName) {
  auto document = std::make_unique<XmlNode>(kRootElement);
  document->SetAttribute(kNameAttribute, keyName);
  return document;
}

void MergeElements(const XmlNode* original, const XmlNode* current, const XmlNode* onDisk,
                   const ElementSet& setInMemory, XmlNode& target) {
  // An entry is written under the spelling of the element it is written from.
  for (const auto& [upperName, item] : CollectItems(original, current, onDisk, false)) {
    const XmlNode* chosen = Choose(item, setInMemory);
    if (chosen == nullptr) continue;
    XmlNode* value = target.AppendChild(kValueElement);
    value->SetAttribute(kNameAttribute, chosen->GetAttribute(kNameAttribute, String()));
    value->SetAttribute(kTypeAttribute, chosen->GetAttribute(kTypeAttribute, String()));
    value->Text.front() = chosen->Text.empty() ? String() : chosen->Text.front();
  }
  for (const auto& [upperName, item] : CollectItems(original, current, onDisk, true)) {
    const XmlNode* chosen = Choose(item, setInMemory);
    if (chosen == nullptr) continue;
    XmlNode* key = target.AppendChild(kKeyElement);
    key->SetAttribute(kNameAttribute, chosen->GetAttribute(kNameAttribute, String()));
    MergeElements(item.OriginalData, item.NewData, item.OnDiskData, setInMemory, *key);
  }
}

}  // namespace Common::Registry::Detail
