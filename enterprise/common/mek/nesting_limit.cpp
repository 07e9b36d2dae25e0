// The error of pairs of units nested beyond the bound.
#include "enterprise/common/mek/nesting_limit.h"

#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/item_processor.h"
#include "enterprise/common/mek/model_error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/unit_visitor_adaptor.h"

namespace Mek::Detail {
namespace {

struct ErrorSite {
  Common::LineTag tag;
  const char* file;
  const char* function;
  std::uint32_t line;
};

void CheckLevel(const View::Unit& unit, std::uint32_t depth, const ErrorSite& site);

// Descends into the items of an array and the property values of a composite.
class ContainerDescent {
 public:
  ContainerDescent(std::uint32_t depth, const ErrorSite& site) noexcept
      : depth_(depth), site_(site) {}

  template <typename Value>
  void operator()(const Value&) {}
  void operator()(const View::ArrayValue& value) {
    auto item = [this](const View::Unit& unit) {
      CheckLevel(unit, depth_ + 1, site_);
      return false;
    };
    auto processor = MakeItemProcessor<const View::Unit>(item);
    value.ForEach(processor);
  }
  void operator()(const View::CompositeValue& value) {
    auto property = [this](const View::Property& held) {
      CheckLevel(held.GetValue(), depth_ + 1, site_);
      return false;
    };
    auto processor = MakeItemProcessor<const View::Property>(property);
    value.ForEach(processor);
  }

 private:
  const std::uint32_t depth_;
  const ErrorSite& site_;
};

void CheckLevel(const View::Unit& unit, std::uint32_t depth, const ErrorSite& site) {
  if (depth > kMaxNestingDepth) ThrowNestingTooDeep(site.tag, site.file, site.function, site.line);
  auto trait = [&](const View::Trait& held) {
    CheckLevel(held.GetValue(), depth + 1, site);
    return false;
  };
  auto traits = MakeItemProcessor<const View::Trait>(trait);
  unit.GetTraits().ForEach(traits);
  ContainerDescent descent(depth, site);
  View::Detail::UnitVisitorAdaptor<ContainerDescent> reader(descent);
  unit.Accept(reader);
}

}  // namespace

void ThrowNestingTooDeep(Common::LineTag tag, const char* file, const char* function,
                         std::uint32_t line) {
  const Common::String limit = Common::StringFromUtf8(std::to_string(kMaxNestingDepth).c_str());
  throw ModuleError(MakeTracedError(kNestingTooDeepErrorCode,
                                    FormatMessage(Common::MessageKey::MekNestingTooDeep, {limit}),
                                    tag, file, function, line));
}

void EnsureNestingWithinLimit(const View::Unit& unit, Common::LineTag tag, const char* file,
                              const char* function, std::uint32_t line) {
  CheckLevel(unit, 0, ErrorSite{tag, file, function, line});
}

}  // namespace Mek::Detail
