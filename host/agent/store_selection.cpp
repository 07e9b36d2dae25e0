// Host side: options, patterns and keys of the object store's selections.
#include "host/agent/store_selection.h"

#include <deque>

#include "enterprise/common/mek/unit_match.h"
#include "host/agent/object_store_control.h"
#include "host/agent/unit_values.h"
#include "host/mek/host_units.h"

namespace HostAgent {
namespace View = Mek::View;

namespace {

constexpr Mek::Name kLimitOptions = "LimitOptions";
constexpr Mek::Name kSortingOptions = "SortingOptions";
constexpr Mek::Name kCounter = "Counter";
constexpr Mek::Name kCounterObjectTemplate = "CounterObjectTemplate";
constexpr Mek::Name kCounterValue = "CounterValue";
constexpr Mek::Name kZarTimeStamp = "ZarTimeStamp";
constexpr Mek::Name kAscending = "Ascending ";
constexpr Mek::Name kPrimaryKey = "PrimaryKey";
constexpr Mek::Name kObjectId = "ObjectID";
constexpr Mek::Name kType = "Type";
constexpr Mek::Name kIs = "Is";
constexpr Mek::Name kPattern = "Pattern";
constexpr Mek::Name kOptions = "Options";
constexpr char16_t kDeleteByPattern[] = u"Zar::Operation::DeleteByPattern";

[[noreturn]] void Fail(std::uint32_t code, const char* why) {
  throw Common::Error(code, why, ERROR_LOCATION);
}

// The one sort item the store evaluates: a composite holding only "ZarTimeStamp", marked
// "Ascending ".
bool IsAscendingTimeStamp(const View::Unit& item) {
  const auto properties = Units::PropertiesOf(item);
  return properties.size() == 1 && properties[0]->GetName() == kZarTimeStamp &&
         Units::FindTrait(properties[0]->GetValue(), kAscending) != nullptr;
}

void ReadSorting(const View::Unit& sorting) {
  if (Units::ArrayOf(sorting) == nullptr) Fail(kStoreBadRequest, "\"SortingOptions\" is no array");
  const auto items = Units::ItemsOf(sorting);
  if (items.size() != 1 || !IsAscendingTimeStamp(*items[0])) {
    Fail(kStoreUnsupportedOption, "only the ascending \"ZarTimeStamp\" order is evaluated");
  }
}

}  // namespace

SelectionOptions ReadSelectionOptions(const View::Unit* options) {
  SelectionOptions selection;
  if (options == nullptr) return selection;
  if (Units::CompositeOf(*options) == nullptr)
    Fail(kStoreBadRequest, "the options are no composite");
  for (const View::Property* property : Units::PropertiesOf(*options)) {
    const Mek::Name& name = property->GetName();
    const View::Unit& value = property->GetValue();
    if (name == kLimitOptions) {
      selection.limit = Units::DwordOf(value);
      if (!selection.limit) Fail(kStoreBadRequest, "\"LimitOptions\" is no dword");
    } else if (name == kSortingOptions) {
      ReadSorting(value);
    } else if (name == kCounter) {
      selection.counterTemplate = Units::FindProperty(value, kCounterObjectTemplate);
      if (selection.counterTemplate == nullptr ||
          Units::CompositeOf(*selection.counterTemplate) == nullptr) {
        Fail(kStoreBadRequest, "\"Counter\" holds no composite \"CounterObjectTemplate\"");
      }
    } else if (name == kZarTimeStamp) {
      if (Units::FindTrait(value, kAscending) == nullptr) {
        Fail(kStoreUnsupportedOption, "only the ascending \"ZarTimeStamp\" order is evaluated");
      }
    } else {
      Fail(kStoreUnsupportedOption, "the options name an option the store does not know");
    }
  }
  return selection;
}

const View::Unit* FindObjectKey(const View::Unit& object) {
  // A queue visits the layers in order, each in its containers' order.
  std::deque<const View::Unit*> pending{&object};
  while (!pending.empty()) {
    const View::Unit* unit = pending.front();
    pending.pop_front();
    if (const View::Trait* mark = Units::FindTrait(*unit, kPrimaryKey)) {
      return Units::KindOf(mark->GetValue()) == Mek::kNil ? unit : &mark->GetValue();
    }
    for (const View::Property* property : Units::PropertiesOf(*unit)) {
      pending.push_back(&property->GetValue());
    }
    for (const View::Unit* item : Units::ItemsOf(*unit)) pending.push_back(item);
  }
  return nullptr;
}

bool IsSelected(const View::Unit& object, const View::Unit* pattern) {
  if (pattern == nullptr) return true;
  if (Units::FindTrait(*pattern, kObjectId) != nullptr) {
    const View::Unit* key = FindObjectKey(object);
    return key != nullptr && Units::AreEqual(*key, *pattern, false) && HasTypes(object, *pattern);
  }
  try {
    return Mek::Match(object, *pattern);
  } catch (const Common::Error& error) {
    Common::Error refused(kStoreBadRequest, "the pattern is refused by the matcher",
                          ERROR_LOCATION);
    refused.AddSubError(error);
    throw refused;
  }
}

bool HasTypes(const View::Unit& object, const View::Unit& restriction) {
  for (const View::Trait* type : Units::TraitsOf(restriction, kType)) {
    const auto name = Units::StringOf(type->GetValue());
    if (!name) return false;
    bool found = false;
    for (const View::Trait* is : Units::TraitsOf(object, kIs)) {
      found = found || Units::StringOf(is->GetValue()) == name;
    }
    if (!found) return false;
  }
  return true;
}

bool IsDeletionRecord(const View::Unit& object) {
  for (const View::Trait* is : Units::TraitsOf(object, kIs)) {
    if (Units::StringOf(is->GetValue()) == Common::String(kDeleteByPattern)) return true;
  }
  return false;
}

DeletionRequest ReadDeletionRequest(const View::Unit& record) {
  DeletionRequest request{Units::FindProperty(record, kPattern),
                          Units::FindProperty(record, kOptions)};
  // Deleting everything takes an explicit pattern, never a missing or nil one.
  if (request.pattern == nullptr || Units::KindOf(*request.pattern) == Mek::kNil) {
    Fail(kStoreBadRequest, "the deletion record has no pattern");
  }
  if (request.options != nullptr && Units::KindOf(*request.options) == Mek::kNil) {
    request.options = nullptr;
  }
  return request;
}

std::unique_ptr<Mek::Construction::Unit> MakeCounterReply(const View::Unit& counterTemplate,
                                                          std::uint32_t count) {
  const Mek::Construction::UnitFactory& factory = HostMek::GetUnitFactory();
  std::unique_ptr<Mek::Construction::Unit> reply = HostMek::CopyUnit(counterTemplate);
  Units::CompositeOf(*reply)->Set(
      factory.CreateProperty(kCounterValue, factory.CreateDword(count)));
  return reply;
}

}  // namespace HostAgent
