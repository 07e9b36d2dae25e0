// The options of a view (`ViewSpec`): limit, time-stamp order and counter request.
//
// The writers return a copy of the given view that shares its pattern and has
// options of its own, a deep copy of the caller's (a new composite when there are none)
// with one property taken or made: "LimitOptions" (dword), "SortingOptions" (array of sort
// items) or "Counter" (composite). The caller's options are never changed, also not when a
// writer fails. Options that are not a composite, or a property of another kind than the
// one written, raise the model's type mismatch 0xFA000A.
#pragma once

#include <cstdint>

#include "enterprise/common/mek/unit_fwd.h"
#include "ext/include/zar/view_spec.h"

namespace Zar {

// What a read limit is when the options set none.
inline constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;

// The copy with "LimitOptions" = limit.
ViewSpec WithLimitOption(const ViewSpec& spec, std::uint32_t limit,
                         const Mek::Construction::UnitFactory& factory);
// The copy whose "SortingOptions" end with the item "ZarTimeStamp" = sqword 0 marked
// "Ascending " (with its blank); items already there stay in front of it.
ViewSpec WithTimeStampSorting(const ViewSpec& spec, const Mek::Construction::UnitFactory& factory);
// The copy whose "Counter" holds "CounterObjectTemplate": a composite with a new random
// GUID "ID" marked "PrimaryKey", in whose form the store answers with the count.
ViewSpec MakeCountViewSpec(const ViewSpec& spec, const Mek::Construction::UnitFactory& factory);

// Sets "LimitOptions" of the options composite in place, making it when missing.
void SetLimitOption(Mek::Construction::Unit& options, std::uint32_t limit,
                    const Mek::Construction::UnitFactory& factory);

// The top-level "LimitOptions", kNoLimit when there is none; another kind than dword raises
// 0xFA000A.
std::uint32_t ReadLimitOption(const Mek::View::Unit& options);
// Whether the options have a top-level "ZarTimeStamp" whose value is marked "Ascending ";
// the items of "SortingOptions" do not count.
bool IsSortedByTimeStamp(const Mek::View::Unit& options);
// The "CounterValue" of a count reply; 0 when it is missing or no dword.
std::uint32_t ReadCounterValue(const Mek::View::Unit& object);

}  // namespace Zar
