// The deserializer over a tree of plain-object units: the element stack and the loaders.
#define COMMON_SOURCE_NAME "enterprise/common/mek/serialize/mek_deserializer"
#define COMMON_SOURCE_TAG_BASE 0xFFEC5F99CF86D77AULL

#include "enterprise/common/mek/serialize/mek_deserializer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/common/message_keys.h"
#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/nesting_limit.h"
#include "enterprise/common/mek/serialize/element_handlers.h"
#include "enterprise/common/mek/serialize/unit_processors.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/value_getter.h"

namespace Mek::Serialization {
namespace {

// The recorded lines of the sites below are fixed; those without one take lines after the
// last recorded line, so that no two sites of the source share a line tag.
constexpr std::uint32_t kAcquireUnitLine = 527;
constexpr std::uint32_t kSubjectVersionLine = 711;
constexpr std::uint32_t kEnterElementLine = 740;
constexpr std::uint32_t kLeaveElementLine = 750;
constexpr std::uint32_t kReadElementTagLine = 760;
constexpr std::uint32_t kLoadLine = 770;

// Each call site supplies the last four arguments through one ERROR_LOCATION_AT, so the error
// records the caller's position and not this helper's. Because the function never returns, callers
// may use the checked pointer or frame right after the check without an else branch.
[[noreturn]] void ThrowDeserializerError(Common::MessageKey key,
                                         const std::vector<Common::String>& args,
                                         Common::LineTag tag, const char* file,
                                         const char* function, std::uint32_t line) {
  const Common::String message = Mek::Detail::FormatMessage(key, args);
  throw Common::Error(kDeserializerErrorCode, message.c_str(), tag, file, function, line);
}

}  // namespace

// Nothing is read or checked here, and both pointers are borrowed. A null root is accepted and
// fails only at the first load or EnterElement; the factory is first looked at when a whole unit
// is copied, so plain value loads work without one.
MEKDeserializer::MEKDeserializer(const View::Unit* root, std::uint64_t defaultVersion,
                                 const Construction::UnitFactory* factory)
    : root_(root), defaultVersion_(defaultVersion), factory_(factory) {
  // The cast picks the MekAwareDeserializer part of the object, so the pointer registered has the
  // type that the name promises.
  RegisterInterface(kMekAwareDeserializerCastName, static_cast<const MekAwareDeserializer*>(this));
}

// Returns the frame by value and pushes nothing, so a load leaves the stack depth alone. It can
// still change the current frame: with nextItem 0 of itemCount 2, loading "item" leaves nextItem
// at 1, and the following load gets the second item.
MEKDeserializer::Frame MEKDeserializer::Acquire(const ElementTag& tag) {
  Frame element;
  if (stack_.empty()) {
    // Only the unit and the path are filled in, since the loaders use nothing else of the frame.
    // Nothing is consumed at this level, so repeated loads read the same root again.
    element.unit = root_;
    element.path = tag.name;
  } else {
    element = Detail::ResolveElement(tag, stack_.back());
  }
  // Catches a null root in particular; after this check every loader may dereference the unit.
  if (!element.unit) {
    ThrowDeserializerError(Common::MessageKey::MekDeserializerNoUnit, {},
                           ERROR_LOCATION_AT("AcquireUnit", kAcquireUnitLine));
  }
  return element;
}

// Value selects the kind asked of the unit, Target is what the caller holds. The getter finishes
// before the assignment, so if it throws, the target keeps its old content, though an "item" is
// already used up.
template <typename Value, typename Target>
::Serialization::Deserializer& MEKDeserializer::LoadValue(const ElementTag& tag, Target& target) {
  const Frame element = Acquire(tag);
  // For complex values the getter gives a pointer to the value inside the unit, which is copied
  // out here; other values come back directly.
  if constexpr (Util::Detail::kIsComplexValue<Value>) {
    target = *Util::GetUnitValue<Value>(*element.unit);
  } else {
    target = Util::GetUnitValue<Value>(*element.unit);
  }
  return *this;
}

// Each target type reads exactly one kind: that of the value type beside it.
#define MEK_DEFINE_VALUE_LOAD(Target, Value)                                                    \
  ::Serialization::Deserializer& MEKDeserializer::Load(const ElementTag& tag, Target& target) { \
    return LoadValue<Value>(tag, target);                                                       \
  }
// The two types are listed separately because they can differ even at equal width: where
// std::uint64_t is unsigned long, it is not the unsigned long long of the override's signature.
MEK_DEFINE_VALUE_LOAD(bool, bool)
MEK_DEFINE_VALUE_LOAD(unsigned char, std::uint8_t)
MEK_DEFINE_VALUE_LOAD(unsigned int, std::uint32_t)
MEK_DEFINE_VALUE_LOAD(double, double)
MEK_DEFINE_VALUE_LOAD(unsigned long long, std::uint64_t)
MEK_DEFINE_VALUE_LOAD(int, std::int32_t)
MEK_DEFINE_VALUE_LOAD(long long, std::int64_t)
MEK_DEFINE_VALUE_LOAD(short, std::int16_t)
MEK_DEFINE_VALUE_LOAD(unsigned short, std::uint16_t)
MEK_DEFINE_VALUE_LOAD(Common::Guid, Common::Guid)
MEK_DEFINE_VALUE_LOAD(Common::Error, Common::Error)
MEK_DEFINE_VALUE_LOAD(Common::String, Common::String)
MEK_DEFINE_VALUE_LOAD(std::vector<unsigned char>, Blob)
#undef MEK_DEFINE_VALUE_LOAD

::Serialization::Deserializer& MEKDeserializer::Load(const ElementTag& tag, std::string& target) {
  const Frame element = Acquire(tag);
  const Common::String& text = *Util::GetUnitValue<Common::String>(*element.unit);
  // Cut at the NUL, a version or a URL would be read short without notice.
  if (text.find(u'\0') != Common::String::npos) {
    // The message names the place by its path, for example "Root.Version" when "Version" is loaded
    // inside the entered element "Root".
    ThrowDeserializerError(Common::MessageKey::MekDeserializerEmbeddedNul,
                           {Common::StringFromUtf8(element.path.c_str())},
                           ERROR_LOCATION_AT("Load", kLoadLine));
  }
  // Converting into a local first keeps the target unchanged if the conversion throws.
  std::string converted;
  Common::ConvertUtf16ToUtf8(converted, text.data(), text.size());
  target = std::move(converted);
  return *this;
}

::Serialization::Deserializer& MEKDeserializer::Load(const ElementTag& tag,
                                                     ::Serialization::SharedByteArray& target) {
  const Frame element = Acquire(tag);
  const Blob& bytes = *Util::GetUnitValue<Blob>(*element.unit);
  boost::shared_array<unsigned char> data;
  // An empty blob gives a null array with size 0, so users of the target must go by the size
  // before touching the data.
  if (!bytes.empty()) {
    // The array type owns what array new made; it has no maker of its own.
    data.reset(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
  }
  // Both members are replaced only after the allocation and the copy have succeeded, so pointer
  // and size always match. The bytes are the target's own and do not depend on the tree.
  target.data = std::move(data);
  target.size = bytes.size();
  return *this;
}

// Peeks at the items without advancing: two calls in a row both give "item" until a load or
// EnterElement resolves one.
ElementTag MEKDeserializer::ReadElementTag() {
  if (stack_.empty()) {
    ThrowDeserializerError(Common::MessageKey::MekDeserializerNoElement, {},
                           ERROR_LOCATION_AT("ReadElementTag", kReadElementTagLine));
  }
  Frame& current = stack_.back();
  if (current.nextItem < current.itemCount) return ElementTag("item");
  if (current.polymorph && !current.classIdGiven) {
    // Set when the name is handed out, not when "ClassID" is loaded. A polymorphic frame without
    // items thus answers "ClassID" once and its own tag from then on.
    current.classIdGiven = true;
    return ElementTag(::Serialization::kClassIdElement);
  }
  return current.tag;
}

::Serialization::Deserializer& MEKDeserializer::EnterElement(const ElementTag& tag) {
  if (!stack_.empty()) {
    // The frame is resolved before the push. If resolving throws, the stack is as deep as before
    // and no LeaveElement is due.
    Frame next = Detail::ResolveElement(tag, stack_.back());
    stack_.push_back(std::move(next));
    return *this;
  }
  // Must come before MakeFrame, which takes the unit by reference.
  if (!root_) {
    ThrowDeserializerError(Common::MessageKey::MekDeserializerNullRoot, {},
                           ERROR_LOCATION_AT("EnterElement", kEnterElementLine));
  }
  // The first element maps onto the root whatever its name.
  stack_.push_back(Detail::MakeFrame(*root_, tag, tag.name, 0));
  return *this;
}

::Serialization::Deserializer& MEKDeserializer::LeaveElement() {
  if (stack_.empty()) {
    ThrowDeserializerError(Common::MessageKey::MekDeserializerNoElement, {},
                           ERROR_LOCATION_AT("LeaveElement", kLeaveElementLine));
  }
  // The parent's item index lives in its own frame, so reading resumes there where it stopped. A
  // pointer from GetCurrentFrame to the popped frame becomes invalid.
  stack_.pop_back();
  return *this;
}

std::uint64_t MEKDeserializer::GetSubjectVersion() {
  // Before any element is entered the default applies, even if the root itself carries a "Version"
  // trait.
  if (stack_.empty()) return defaultVersion_;
  const View::Unit* unit = stack_.back().unit;
  if (!unit) {
    ThrowDeserializerError(Common::MessageKey::MekDeserializerNoVersionUnit, {},
                           ERROR_LOCATION_AT("GetSubjectVersion", kSubjectVersionLine));
  }
  // Only the current unit is searched; a version on an enclosing element is not inherited.
  Detail::GetOneTrait version;
  unit->GetTraits().ForEachNamed(Name("Version"), version);
  if (!version.GetUnit()) return defaultVersion_;
  // Only a qword counts; a version of any other kind reads as the default.
  return Util::GetUnitValueOr<std::uint64_t>(*version.GetUnit(), defaultVersion_);
}

template <typename Unit>
MekAwareDeserializer& MEKDeserializer::LoadUnitInto(const ElementTag& tag,
                                                    std::unique_ptr<Unit>& target) {
  // The copy is built in a local and handed over last, so a failure on the way leaves the caller's
  // old unit in place.
  const Frame element = Acquire(tag);
  std::unique_ptr<Construction::Unit> copy;
  // A unit so marked skips both the nesting check and the factory, and so loads as null even when
  // no factory was given.
  if (!Util::HasTrait(*element.unit, Name("IsEmpty"))) {
    // Has to run before CopyUnit, so that a tree nested beyond the limit is refused before any
    // copying starts.
    Mek::Detail::EnsureNestingWithinLimit(*element.unit, ERROR_LOCATION_AT("LoadUnit", __LINE__));
    copy = Util::CopyUnit(*element.unit, Util::CheckUnitFactory(factory_));
  }
  // The copy is always made as a Construction::Unit; this move converts the pointer to the layer
  // the caller asked for.
  target = std::move(copy);
  return *this;
}

MekAwareDeserializer& MEKDeserializer::LoadUnit(const ElementTag& tag,
                                                std::unique_ptr<View::Unit>& target) {
  return LoadUnitInto(tag, target);
}

MekAwareDeserializer& MEKDeserializer::LoadUnit(const ElementTag& tag,
                                                std::unique_ptr<Modification::Unit>& target) {
  return LoadUnitInto(tag, target);
}

MekAwareDeserializer& MEKDeserializer::LoadUnit(const ElementTag& tag,
                                                std::unique_ptr<Construction::Unit>& target) {
  return LoadUnitInto(tag, target);
}

std::unique_ptr<MekAwareDeserializer> CreateDeserializer(const View::Unit* root,
                                                         std::uint64_t defaultVersion,
                                                         const Construction::UnitFactory* factory) {
  return std::make_unique<MEKDeserializer>(root, defaultVersion, factory);
}

}  // namespace Mek::Serialization
