// The type names that the "Is" traits of a pattern carry.
#pragma once

#include <set>

#include "core/common/string.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Zar::Operation::Impl {

// Ordered by UTF-16 code units, a proper prefix first.
using TypeNameSet = std::set<Common::String>;

// Adds the text of every "Is" trait to the caller's set, each text once. An "Is" whose value
// is not a string names no type and is skipped: an empty name would select nothing in the
// store, so a record restricted by it would match nothing.
class ExtractIsValues : private Mek::ItemProcessor<const Mek::View::Trait> {
 public:
  // The set is borrowed and must outlive the extractor.
  explicit ExtractIsValues(TypeNameSet& values) noexcept : values_(&values) {}

  void Collect(const Mek::View::Traits& traits);

 private:
  bool Process(const Mek::View::Trait& trait) override;

  TypeNameSet* values_;
};

}  // namespace Zar::Operation::Impl
