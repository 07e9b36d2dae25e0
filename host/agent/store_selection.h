// Host side: what a report or a deletion of the object store selects.
//
// Options are a composite of "LimitOptions" (a dword cap), "SortingOptions" (only the one
// ascending "ZarTimeStamp" item, which is the store's own order), "Counter" (answer with a
// copy of its "CounterObjectTemplate" plus "CounterValue") and a top-level "ZarTimeStamp"
// marked "Ascending "; anything else is refused, so that a misspelt option shows. A pattern
// whose root is marked "ObjectID" is a key: it selects the objects whose key has the same
// values, traits aside, and whose "Is" traits name each of the pattern's "Type" traits.
// Any other pattern is matched with Mek::Match.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "enterprise/common/mek/unit_factory.h"

namespace HostAgent {

struct SelectionOptions {
  std::optional<std::uint32_t> limit;
  // Borrowed from the options unit.
  const Mek::View::Unit* counterTemplate = nullptr;
};

// Raises kStoreBadRequest for options of the wrong shape, kStoreUnsupportedOption for
// options the store does not evaluate. Null options select without limit.
SelectionOptions ReadSelectionOptions(const Mek::View::Unit* options);

// The unit that the first "PrimaryKey" trait marks, searched layer by layer (properties of
// composites and items of arrays, in their order; traits are not searched). A mark with a
// value names its value as the key. Null when the object has no mark.
const Mek::View::Unit* FindObjectKey(const Mek::View::Unit& object);

// Whether `pattern` selects `object`; a null pattern selects everything. A pattern the
// matcher refuses raises kStoreBadRequest with the matcher's error as sub-error.
bool IsSelected(const Mek::View::Unit& object, const Mek::View::Unit* pattern);

// Whether every "Type" trait of `restriction` holds a text that an "Is" trait of `object`
// holds. A "Type" that is not a text names no type.
bool HasTypes(const Mek::View::Unit& object, const Mek::View::Unit& restriction);

// A "Zar::Operation::DeleteByPattern" record: the store deletes what it selects.
bool IsDeletionRecord(const Mek::View::Unit& object);
struct DeletionRequest {
  const Mek::View::Unit* pattern;
  // Null when the record's "Options" is nil.
  const Mek::View::Unit* options;
};
// Raises kStoreBadRequest for a record without a pattern.
DeletionRequest ReadDeletionRequest(const Mek::View::Unit& record);

// A copy of the counter template with the property "CounterValue" = `count`.
std::unique_ptr<Mek::Construction::Unit> MakeCounterReply(const Mek::View::Unit& counterTemplate,
                                                          std::uint32_t count);

}  // namespace HostAgent
