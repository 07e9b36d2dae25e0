// Key file documents: parsing, the empty document of a key, and the three-way merge of the
// write-back.
//
// A write-back merges, value by value and key by key, the document as it was loaded, the
// document in memory and the document on disk at that moment: additions from both sides
// survive, a deletion on either side wins, and where both sides hold a value the in-memory
// data is written when this view set it (whatever the data), the on-disk data when this view
// left it alone, so that the last writer of a value wins. Names are compared ignoring case,
// and of several entries of one name the last counts, as for the lookups of the handles. The
// merged document holds only "value" and "key" elements with their names (and the types and
// first text segments of values), values before keys, each group in the order of the
// upper-cased names.
#pragma once

#include <unordered_set>

#include "core/common/string.h"
#include "core/include/file/file.h"
#include "core/xml/xml_node.h"

namespace Common::Registry::Detail {

// What one name stands for in the three documents while one element's children are merged.
struct MergeItem {
  const XmlNode* OriginalData = nullptr;
  const XmlNode* NewData = nullptr;
  const XmlNode* OnDiskData = nullptr;
  bool isKey = false;
};

// The document in `file`, read from its start, text or "BXML"; null when it does not parse.
XmlDocument ParseXmlFile(ri_file& file);

// A root "registry" named after the key, without children.
XmlDocument NewRegistryDocument(const String& keyName);

// Elements of a document, by address.
using ElementSet = std::unordered_set<const XmlNode*>;

// Fills the empty `target` from the loaded, the in-memory and the on-disk element, any of
// which may be null; `setInMemory` holds the in-memory elements whose data this view set.
void MergeElements(const XmlNode* original, const XmlNode* current, const XmlNode* onDisk,
                   const ElementSet& setInMemory, XmlNode& target);

}  // namespace Common::Registry::Detail
