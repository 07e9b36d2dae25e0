// Views that show an existing unit through a filter on its traits, without copying it.
#include "enterprise/common/mek/sieve_traits_unit.h"

namespace Mek::View {
namespace {

// Skips the traits the sieve hides; the downstream processor decides about the others,
// so a stop stops the wrapped set's walk.
class FilteringTraitProcessor final : public ItemProcessor<const Trait> {
 public:
  FilteringTraitProcessor(const Name& filter, bool exclude,
                          ItemProcessor<const Trait>& downstream) noexcept
      : filter_(filter), exclude_(exclude), downstream_(downstream) {}

  bool Process(const Trait& trait) override {
    if ((trait.GetName() == filter_) == exclude_) return false;
    return downstream_.Process(trait);
  }

 private:
  const Name& filter_;
  bool exclude_;
  ItemProcessor<const Trait>& downstream_;
};

}  // namespace

void SieveTraits::ForEach(ItemProcessor<const Trait>& processor) const {
  FilteringTraitProcessor filtering(filter_, exclude_, processor);
  traits_->ForEach(filtering);
}

void SieveTraits::ForEachNamed(const Name& name, ItemProcessor<const Trait>& processor) const {
  FilteringTraitProcessor filtering(filter_, exclude_, processor);
  traits_->ForEachNamed(name, filtering);
}

}  // namespace Mek::View
