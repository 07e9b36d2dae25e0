// The in-memory array value.
#define COMMON_SOURCE_NAME "enterprise/common/mek/array_value_holder"

#include "enterprise/common/mek/array_value_holder.h"

#include <utility>

#include "enterprise/common/mek/deep_copy.h"
#include "enterprise/common/mek/holder_errors.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"

namespace Mek {
namespace {

using UnitPtr = std::unique_ptr<Construction::Unit>;

void CheckOutOfRange(std::uint64_t index, std::uint64_t limit) {
  if (index >= limit) {
    Detail::ThrowTracedError(kOutOfRangeErrorCode, Common::MessageKey::MekIndexOutOfRange, {},
                             ERROR_LOCATION_AT("CheckOutOfRange", 53));
  }
}

// Arrays mostly hold several items: the first one makes room for a few, which saves the
// smallest steps of the vector's growth.
void MakeRoom(std::vector<std::unique_ptr<Construction::Unit>>& items) {
  if (items.capacity() == 0) items.reserve(8);
}

// Items are copied through a factory of the copy's own; the copy does not depend on it.
std::unique_ptr<Construction::Unit> CopyItem(const View::Unit& unit) {
  const Construction::InMemoryUnitFactory factory;
  return Util::CopyUnit(unit, factory);
}

}  // namespace

template <typename Item, typename Self>
void ArrayValueHolder::HandAt(Self& self, std::uint64_t index, ItemProcessor<Item>& processor) {
  CheckOutOfRange(index, self.items_.size());
  processor.Process(*self.items_[index]);
}

template <typename Item, typename Self>
void ArrayValueHolder::HandEach(Self& self, ItemProcessor<Item>& processor) {
  for (auto& item : self.items_) {
    if (processor.Process(*item)) return;
  }
}

void ArrayValueHolder::Front(ItemProcessor<const View::Unit>& processor) const {
  HandAt(*this, 0, processor);
}
// On an empty array size - 1 wraps to the largest index, which the range check rejects.
void ArrayValueHolder::Back(ItemProcessor<const View::Unit>& processor) const {
  HandAt(*this, items_.size() - 1, processor);
}
void ArrayValueHolder::At(std::uint64_t index, ItemProcessor<const View::Unit>& processor) const {
  HandAt(*this, index, processor);
}
void ArrayValueHolder::ForEach(ItemProcessor<const View::Unit>& processor) const {
  HandEach(*this, processor);
}

void ArrayValueHolder::Insert(std::uint64_t index, const View::Unit& unit) {
  CheckOutOfRange(index, items_.size() + 1);
  UnitPtr copy = CopyItem(unit);
  MakeRoom(items_);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(copy));
}
void ArrayValueHolder::Remove(std::uint64_t index) {
  CheckOutOfRange(index, items_.size());
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}
void ArrayValueHolder::Front(ItemProcessor<Modification::Unit>& processor) {
  HandAt(*this, 0, processor);
}
void ArrayValueHolder::Back(ItemProcessor<Modification::Unit>& processor) {
  HandAt(*this, items_.size() - 1, processor);
}
void ArrayValueHolder::PushBack(const View::Unit& unit) { PushBack(CopyItem(unit)); }
void ArrayValueHolder::PushFront(const View::Unit& unit) { PushFront(CopyItem(unit)); }
void ArrayValueHolder::PopBack() {
  if (!items_.empty()) items_.pop_back();
}
void ArrayValueHolder::PopFront() {
  if (!items_.empty()) items_.erase(items_.begin());
}
void ArrayValueHolder::At(std::uint64_t index, ItemProcessor<Modification::Unit>& processor) {
  HandAt(*this, index, processor);
}
void ArrayValueHolder::ForEach(ItemProcessor<Modification::Unit>& processor) {
  HandEach(*this, processor);
}

void ArrayValueHolder::Insert(std::uint64_t index, std::unique_ptr<Construction::Unit> unit) {
  CheckOutOfRange(index, items_.size() + 1);
  if (!unit) Detail::ThrowNullValueError(ERROR_LOCATION);
  MakeRoom(items_);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(unit));
}
void ArrayValueHolder::Front(ItemProcessor<Construction::Unit>& processor) {
  HandAt(*this, 0, processor);
}
void ArrayValueHolder::Back(ItemProcessor<Construction::Unit>& processor) {
  HandAt(*this, items_.size() - 1, processor);
}
void ArrayValueHolder::PushBack(std::unique_ptr<Construction::Unit> unit) {
  if (!unit) Detail::ThrowNullValueError(ERROR_LOCATION);
  MakeRoom(items_);
  items_.push_back(std::move(unit));
}
void ArrayValueHolder::PushFront(std::unique_ptr<Construction::Unit> unit) {
  if (!unit) Detail::ThrowNullValueError(ERROR_LOCATION);
  MakeRoom(items_);
  items_.insert(items_.begin(), std::move(unit));
}
void ArrayValueHolder::At(std::uint64_t index, ItemProcessor<Construction::Unit>& processor) {
  HandAt(*this, index, processor);
}
void ArrayValueHolder::ForEach(ItemProcessor<Construction::Unit>& processor) {
  HandEach(*this, processor);
}

}  // namespace Mek
