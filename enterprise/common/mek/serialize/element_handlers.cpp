// How an element name is resolved against the current element of the unit deserializer.
#define COMMON_SOURCE_NAME "enterprise/common/mek/serialize/mek_deserializer"
#define COMMON_SOURCE_TAG_BASE 0xFFEC5F99CF86D77AULL

#include "enterprise/common/mek/serialize/element_handlers.h"

#include <utility>
#include <vector>

#include "core/common/error_info.h"
#include "core/common/message_keys.h"
#include "core/common/string_utils.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/serialize/interface_caster.h"
#include "enterprise/common/mek/serialize/unit_processors.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_kind.h"
#include "enterprise/common/mek/value_type_index.h"

namespace Mek::Serialization::Detail {
namespace {

using UnitFieldErrorInfo = Common::ErrorInfo<Common::WideTextField<"Unit">>;

// Values such as URLs with credentials must not reach the traces, so the field describes the
// unit's layout only, within a bound a trace line can carry.
constexpr std::size_t kUnitSummaryLimit = 256;

Common::String KindName(const View::Unit& unit) {
  return Util::GetValueKindName(Util::GetValueTypeIndex(unit));
}

// "<path>: <kind>", and one level down "{name: kind, ...}" or "[<n> items]".
Common::String SummarizeUnit(const Frame& current) {
  Common::String text = Common::StringFromUtf8(current.path.c_str()) + u": ";
  if (!current.unit) return text + u"no unit";
  const View::Unit& unit = *current.unit;
  text += KindName(unit);
  if (const auto* composite = Helpers::InterfaceCaster<const View::CompositeValue>::Cast(unit)) {
    text += u" {";
    bool first = true;
    auto describe = [&](const View::Property& property) {
      if (!first) text += u", ";
      first = false;
      text += Common::StringFromUtf8(property.GetName().GetText()) + u": " +
              KindName(property.GetValue());
      // What lies beyond the bound would be cut anyway.
      return text.size() > kUnitSummaryLimit;
    };
    auto processor = MakeItemProcessor<const View::Property>(describe);
    composite->ForEach(processor);
    text += u"}";
  } else if (const auto* array = Helpers::InterfaceCaster<const View::ArrayValue>::Cast(unit)) {
    const std::uint64_t size = array->Size();
    text += u" [" + Common::StringFromUtf8(std::to_string(size).c_str()) +
            (size == 1 ? u" item]" : u" items]");
  }
  if (text.size() > kUnitSummaryLimit) {
    constexpr Common::StringView kEllipsis = u"...";
    text.resize(kUnitSummaryLimit - kEllipsis.size());
    // A pair of surrogates is kept whole or not at all.
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    text += kEllipsis;
  }
  return text;
}

// Every failure of a handler, with the current unit described in the field "Unit".
[[noreturn]] void ThrowElementError(Common::MessageKey key, const std::vector<Common::String>& args,
                                    const Frame& current, Common::LineTag tag, const char* file,
                                    const char* function, std::uint32_t line) {
  const Common::String message = Mek::Detail::FormatMessage(key, args);
  const Common::String summary = SummarizeUnit(current);
  throw UnitFieldErrorInfo::Make(kDeserializerErrorCode, message.c_str(), summary.c_str(), tag,
                                 file, function, line);
}

Common::String PathOf(const Frame& frame) { return Common::StringFromUtf8(frame.path.c_str()); }

// Every name that no handler claims: a property of the current composite.
void ProcessProperty(const ElementTag& tag, Frame& current, Frame& out) {
  if (tag.name.empty()) {
    out = current;
    return;
  }
  const auto* composite = Helpers::InterfaceCaster<const View::CompositeValue>::Cast(*current.unit);
  if (!composite) {
    ThrowElementError(Common::MessageKey::MekDeserializerNotComposite, {PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessProperty", 313));
  }
  GetPropertyValue value;
  composite->Find(Name(tag.name), value);
  if (!value.GetUnit()) {
    ThrowElementError(Common::MessageKey::MekDeserializerPropertyMissing,
                      {Common::StringFromUtf8(tag.name.c_str()), PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessProperty", 326));
  }
  out = MakeFrame(*value.GetUnit(), tag,
                  current.path.empty() ? tag.name : current.path + "." + tag.name, 0);
}

}  // namespace

Frame MakeFrame(const View::Unit& unit, const ElementTag& tag, std::string path,
                std::uint64_t itemCount) {
  Frame frame;
  frame.unit = &unit;
  frame.itemCount = itemCount;
  frame.tag = tag;
  frame.path = std::move(path);
  frame.polymorph = Util::HasTrait(unit, Name("IsPolymorph"));
  return frame;
}

Frame ResolveElement(const ElementTag& tag, Frame& current) {
  Frame resolved;
  ProcessProperty(tag, current, resolved);
  return resolved;
}

}  // namespace Mek::Serialization::Detail
