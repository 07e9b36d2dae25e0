// The in-memory array value: an ordered list of owned units.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "enterprise/common/mek/construction.h"

namespace Mek {

// Indexes out of range raise 0xFA000F (Front and Back of an empty array too); owned units
// must not be null (0xFA000B). A failed operation leaves the array as it was. Units given
// by View reference are stored as deep copies.
class ArrayValueHolder final : public Construction::ArrayValue {
 public:
  ArrayValueHolder() noexcept = default;

  bool IsEmpty() const override { return items_.empty(); }
  std::uint64_t Size() const override { return items_.size(); }
  void Front(ItemProcessor<const View::Unit>& processor) const override;
  void Back(ItemProcessor<const View::Unit>& processor) const override;
  void At(std::uint64_t index, ItemProcessor<const View::Unit>& processor) const override;
  void ForEach(ItemProcessor<const View::Unit>& processor) const override;

  void Clear() override { items_.clear(); }
  void Insert(std::uint64_t index, const View::Unit& unit) override;
  void Remove(std::uint64_t index) override;
  void Front(ItemProcessor<Modification::Unit>& processor) override;
  void Back(ItemProcessor<Modification::Unit>& processor) override;
  void PushBack(const View::Unit& unit) override;
  void PushFront(const View::Unit& unit) override;
  void PopBack() override;
  void PopFront() override;
  void At(std::uint64_t index, ItemProcessor<Modification::Unit>& processor) override;
  void ForEach(ItemProcessor<Modification::Unit>& processor) override;

  void Insert(std::uint64_t index, std::unique_ptr<Construction::Unit> unit) override;
  void Front(ItemProcessor<Construction::Unit>& processor) override;
  void Back(ItemProcessor<Construction::Unit>& processor) override;
  void PushBack(std::unique_ptr<Construction::Unit> unit) override;
  void PushFront(std::unique_ptr<Construction::Unit> unit) override;
  void At(std::uint64_t index, ItemProcessor<Construction::Unit>& processor) override;
  void ForEach(ItemProcessor<Construction::Unit>& processor) override;

  using Items = std::vector<std::unique_ptr<Construction::Unit>>;

  // The items in order, for walks that go through two arrays side by side.
  const Items& GetItems() const noexcept { return items_; }

 private:
  // Shared by the three layers; Item is the layer's unit type.
  template <typename Item, typename Self>
  static void HandAt(Self& self, std::uint64_t index, ItemProcessor<Item>& processor);
  template <typename Item, typename Self>
  static void HandEach(Self& self, ItemProcessor<Item>& processor);

  Items items_;
};

}  // namespace Mek
