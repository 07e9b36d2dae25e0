// The seventeen value kinds of units, their codes and their texts.
#pragma once

#include <cstdint>

#include "core/common/string.h"

namespace Mek {

// The kind of a unit's value. The codes are fixed: each kind's visit and creation slot is
// its code + 2, so this order is the order of every visitor and of the unit factory.
enum ValueKind : std::uint32_t {
  kNil = 0,
  kBoolean = 1,
  kByte = 2,
  kSByte = 3,
  kWord = 4,
  kSWord = 5,
  kDword = 6,
  kSDword = 7,
  kQword = 8,
  kSQword = 9,
  kDouble = 10,
  kBlob = 11,
  kGuid = 12,
  kString = 13,
  kError = 14,
  kArray = 15,
  kComposite = 16,
  // What a unit that visits nothing reports; no unit holds it.
  kNoValue = 17,
};

inline constexpr std::uint32_t kValueKindCount = 17;

namespace Util {

// "nil" ... "composite" for codes 0 to 16; the decimal digits of any larger code.
Common::String GetValueKindName(std::uint32_t kind);

}  // namespace Util
}  // namespace Mek
