// The key of a stored object, found layer by layer.
#define COMMON_SOURCE_NAME "enterprise/common/zar/get_object_key"

#include "enterprise/common/zar/get_object_key.h"

#include "core/common/localized_text.h"
#include "core/common/trace_level_error.h"
#include "enterprise/common/mek/layered_walk.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/value_type_index.h"
#include "enterprise/common/mek/view.h"

namespace Zar {
namespace {

Common::Error MakeKeyNotFound(Common::LineTag tag, const char* file, const char* function,
                              std::uint32_t line) {
  const char16_t* text = Common::GetLocalizedText(Common::MessageKey::ZarObjectKeyNotFound);
  return Common::MakeTraceLevelError(kObjectKeyNotFound, text ? text : u"", tag, file, function,
                                     line);
}

}  // namespace

// Receives the units of the walk on its public side and the "PrimaryKey" traits of one unit
// on its private side.
class ExtractKeyObject final : public Mek::ItemProcessor<const Mek::View::Unit>,
                               private Mek::ItemProcessor<const Mek::View::Trait> {
 public:
  const Mek::View::Unit* Result() const noexcept { return result_; }

  bool Process(const Mek::View::Unit& unit) override {
    // The walk goes on after a marked array item (the stop ends only that array), so a key
    // once found must not be replaced by a later or deeper one.
    if (result_ != nullptr) return true;
    static const Mek::Name kPrimaryKey("PrimaryKey");
    unit.GetTraits().ForEachNamed(kPrimaryKey, *this);
    if (result_ == nullptr) return false;
    if (Mek::Util::GetValueTypeIndex(*result_) == Mek::kNil) result_ = &unit;
    return true;
  }

 private:
  bool Process(const Mek::View::Trait& trait) override {
    result_ = &trait.GetValue();
    return true;
  }

  const Mek::View::Unit* result_ = nullptr;
};

ObjectKeyNotFound::ObjectKeyNotFound(Common::LineTag tag, const char* file, const char* function,
                                     std::uint32_t line)
    : Common::Error(MakeKeyNotFound(tag, file, function, line)) {}

const Mek::View::Unit& GetObjectKey(const Mek::View::Unit& object) {
  ExtractKeyObject extractor;
  Mek::WalkUnitByLayers(object, extractor);
  if (extractor.Result() == nullptr) {
    throw ObjectKeyNotFound(ERROR_LOCATION_AT("GetObjectKey", __LINE__));
  }
  return *extractor.Result();
}

}  // namespace Zar
