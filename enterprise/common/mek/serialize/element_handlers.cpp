// How an element name is resolved against the current element of the unit deserializer.
#define COMMON_SOURCE_NAME "enterprise/common/mek/serialize/mek_deserializer"
#define COMMON_SOURCE_TAG_BASE 0xFFEC5F99CF86D77AULL

#include "enterprise/common/mek/serialize/element_handlers.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/common/error_info.h"
#include "core/common/message_keys.h"
#include "core/common/string_utils.h"
#include "core/common/unix/lightweight_mutex.h"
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

// The reserved names keep the current path: only a property extends it.
void MakeFrameOver(const View::Unit& unit, const ElementTag& tag, const Frame& current, Frame& out,
                   std::uint64_t itemCount = 0) {
  out = MakeFrame(unit, tag, current.path, itemCount);
}

// "vector", "map", "multimap", "set", "list": the current array itself, with its items.
void ProcessContainer(const ElementTag& tag, Frame& current, Frame& out) {
  const auto* array = Helpers::InterfaceCaster<const View::ArrayValue>::Cast(*current.unit);
  if (!array) {
    ThrowElementError(Common::MessageKey::MekDeserializerNotContainer, {PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessContainer", 295));
  }
  MakeFrameOver(*current.unit, tag, current, out, array->Size());
}

// "item": the next unread item of the current array.
void ProcessContainerItem(const ElementTag& tag, Frame& current, Frame& out) {
  const auto* array = Helpers::InterfaceCaster<const View::ArrayValue>::Cast(*current.unit);
  if (!array) {
    ThrowElementError(Common::MessageKey::MekDeserializerItemsNotArray, {PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessContainerItem", 336));
  }
  // The index is consumed before the fetch, so a failing item is not read again.
  const std::uint64_t index = current.nextItem++;
  GetOneUnit item;
  array->At(index, item);
  if (!item.GetUnit()) {
    ThrowElementError(Common::MessageKey::MekDeserializerItemMissing,
                      {PathOf(current), Common::StringFromUtf8(std::to_string(index).c_str())},
                      current, ERROR_LOCATION_AT("ProcessContainerItem", 350));
  }
  MakeFrameOver(*item.GetUnit(), tag, current, out);
}

// Whether the current unit has a trait of that name holding the element's name as text;
// several traits of the name are tried in order.
bool HoldsElementName(const Frame& current, const Name& trait, const ElementTag& tag) {
  Common::String expected;
  Common::ConvertUtf8ToUtf16(expected, tag.name.c_str(), tag.name.size());
  GetOneTraitWithUnitValue match(std::move(expected));
  current.unit->GetTraits().ForEachNamed(trait, match);
  return match.GetUnit() != nullptr;
}

// "raw_ptr", "auto_ptr", "shared_ptr": the pointer's own unit, which names its kind.
void ProcessIfReference(const ElementTag& tag, Frame& current, Frame& out) {
  if (!HoldsElementName(current, Name("IsReference"), tag)) {
    ThrowElementError(Common::MessageKey::MekDeserializerNotReference, {PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessIfReference", 366));
  }
  MakeFrameOver(*current.unit, tag, current, out);
}

// "optional", "optional_type", "checked_type": the optional value's own unit.
void ProcessIfOptional(const ElementTag& tag, Frame& current, Frame& out) {
  if (!HoldsElementName(current, Name("IsOptional"), tag)) {
    ThrowElementError(Common::MessageKey::MekDeserializerNotOptional, {PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessIfOptional", 424));
  }
  MakeFrameOver(*current.unit, tag, current, out);
}

// "ptr_value": the pointee lives on the pointer's unit.
void ProcessPointerValue(const ElementTag& tag, Frame& current, Frame& out) {
  MakeFrameOver(*current.unit, tag, current, out);
}

// The value of the first trait of that name.
void ProcessTraitValue(const Name& trait, const ElementTag& tag, const Frame& current, Frame& out) {
  GetOneTrait value;
  current.unit->GetTraits().ForEachNamed(trait, value);
  if (!value.GetUnit()) {
    ThrowElementError(Common::MessageKey::MekDeserializerTraitMissing,
                      {Common::StringFromUtf8(trait.GetText()), PathOf(current)}, current,
                      ERROR_LOCATION_AT("ProcessTraitValue", 382));
  }
  MakeFrameOver(*value.GetUnit(), tag, current, out);
}

// "is_null", "is_init": the trait named like the element.
void ProcessNamedTrait(const ElementTag& tag, Frame& current, Frame& out) {
  ProcessTraitValue(Name(tag.name), tag, current, out);
}

void ProcessPointerMark(const ElementTag& tag, Frame& current, Frame& out) {
  ProcessTraitValue(Name(std::string("ptr_mark")), tag, current, out);
}

// "ClassID": the class identifier of a polymorphic object.
void ProcessClassId(const ElementTag& tag, Frame& current, Frame& out) {
  ProcessTraitValue(Name("IsPolymorph"), tag, current, out);
}

// "Object": a polymorphic object's members are on its own unit; elsewhere the name is an
// ordinary property.
void ProcessObject(const ElementTag& tag, Frame& current, Frame& out) {
  if (Util::HasTrait(*current.unit, Name("IsPolymorph"))) {
    MakeFrameOver(*current.unit, tag, current, out);
  } else {
    ProcessProperty(tag, current, out);
  }
}

// "value": the optional's own unit, or its property "value" when the value is recursive.
void ProcessValue(const ElementTag& tag, Frame& current, Frame& out) {
  if (Util::HasTrait(*current.unit, Name("IsRecursive"))) {
    MakeFrameOver(Util::GetExistingProperty(*current.unit, Name("value")).GetValue(), tag, current,
                  out);
  } else {
    MakeFrameOver(*current.unit, tag, current, out);
  }
}

using ElementHandler = void (*)(const ElementTag& tag, Frame& current, Frame& out);
// Exact, byte-wise names: a name differing in case is an ordinary property.
using ElementHandlerTable = std::map<std::string, ElementHandler, std::less<>>;

ElementHandlerTable MakeElementHandlerTable() {
  return {
      {"vector", &ProcessContainer},
      {"map", &ProcessContainer},
      {"multimap", &ProcessContainer},
      {"set", &ProcessContainer},
      {"list", &ProcessContainer},
      {"item", &ProcessContainerItem},
      {"raw_ptr", &ProcessIfReference},
      {"auto_ptr", &ProcessIfReference},
      {"shared_ptr", &ProcessIfReference},
      {"ptr_value", &ProcessPointerValue},
      {"ptr_mark", &ProcessPointerMark},
      {"optional", &ProcessIfOptional},
      {"optional_type", &ProcessIfOptional},
      {"checked_type", &ProcessIfOptional},
      {"is_null", &ProcessNamedTrait},
      {"is_init", &ProcessNamedTrait},
      {"value", &ProcessValue},
      {::Serialization::kClassIdElement, &ProcessClassId},
      {::Serialization::kObjectElement, &ProcessObject},
  };
}

constinit Common::LightweightMutex g_tableLock;
// Published once complete; from then on read without the lock until process exit.
constinit std::atomic<const ElementHandlerTable*> g_publishedTable{nullptr};

const ElementHandlerTable& GetElementHandlerTable() {
  if (const ElementHandlerTable* table = g_publishedTable.load(std::memory_order_acquire)) {
    return *table;
  }
  std::lock_guard<Common::LightweightMutex> lock(g_tableLock);
  static const ElementHandlerTable table = MakeElementHandlerTable();
  g_publishedTable.store(&table, std::memory_order_release);
  return table;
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
  const ElementHandlerTable& table = GetElementHandlerTable();
  const auto handler = table.find(tag.name);
  Frame resolved;
  (handler == table.end() ? &ProcessProperty : handler->second)(tag, current, resolved);
  return resolved;
}

}  // namespace Mek::Serialization::Detail
