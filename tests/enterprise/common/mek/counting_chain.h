// A foreign unit for cost tests: a chain of nil units, each with one trait "T" whose value is
// the next link, down to a dword leaf; every Accept is counted and a budget ends a runaway
// walk with an error instead of a hang.
#pragma once

#include <cstdint>
#include <memory>

#include "core/common/error.h"
#include "enterprise/common/mek/view.h"

namespace Mek::Test {

// Accept calls over every chain that shares it; past `budget` an Accept throws.
struct AcceptCounter {
  std::uint64_t calls = 0;
  std::uint64_t budget = 0;
};

class CountingChain final : public View::Unit {
 public:
  CountingChain(std::uint32_t levels, std::uint32_t leaf, AcceptCounter& counter)
      : counter_(counter), leaf_(leaf), traits_(*this), trait_(*this) {
    if (levels > 0) next_ = std::make_unique<CountingChain>(levels - 1, leaf, counter);
  }

  void Accept(View::UnitReader& reader) const override {
    if (++counter_.calls > counter_.budget) {
      throw Common::Error(0xC0DE99, "over the budget of visits", ERROR_LOCATION);
    }
    if (next_) {
      reader.Visit(nil_);
    } else {
      reader.Visit(leaf_);
    }
  }
  const View::Traits& GetTraits() const override { return traits_; }

 private:
  class Nil final : public View::NilValue {};
  class Leaf final : public View::ScalarValue<std::uint32_t> {
   public:
    explicit Leaf(std::uint32_t value) : value_(value) {}
    std::uint32_t Get() const override { return value_; }

   private:
    std::uint32_t value_;
  };
  class Link final : public View::Trait {
   public:
    explicit Link(const CountingChain& owner) : owner_(owner) {}
    const Name& GetName() const override { return TraitName(); }
    const View::Unit& GetValue() const override { return *owner_.next_; }

    static const Name& TraitName() {
      static const Name name("T");
      return name;
    }

   private:
    const CountingChain& owner_;
  };
  class Traits final : public View::Traits {
   public:
    explicit Traits(const CountingChain& owner) : owner_(owner) {}
    void ForEach(ItemProcessor<const View::Trait>& processor) const override {
      if (owner_.next_) processor.Process(owner_.trait_);
    }
    void ForEachNamed(const Name& name,
                      ItemProcessor<const View::Trait>& processor) const override {
      if (name == Link::TraitName()) ForEach(processor);
    }

   private:
    const CountingChain& owner_;
  };

  AcceptCounter& counter_;
  Nil nil_;
  Leaf leaf_;
  Traits traits_;
  Link trait_;
  std::unique_ptr<CountingChain> next_;
};

}  // namespace Mek::Test
