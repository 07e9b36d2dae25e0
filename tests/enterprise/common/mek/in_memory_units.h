// Helpers of the model's tests that build and read units through any factory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/null_visitor.h"
#include "enterprise/common/mek/single_kind_visitors.h"
#include "enterprise/common/mek/unit_factory.h"

namespace Mek::Build {

using UnitPtr = std::unique_ptr<Construction::Unit>;

// Takes the address of the visited value of kind Value; Base decides what other kinds do.
template <typename Base, typename Value>
struct ValueReacher final : Base {
  using Base::Visit;
  Value* value = nullptr;
  void Visit(Value& visited) override { value = &visited; }
};

template <typename Base, typename Value, typename Unit>
Value& Reach(Unit& unit) {
  ValueReacher<Base, Value> reacher;
  unit.Accept(static_cast<Base&>(reacher));
  if (reacher.value == nullptr) throw std::logic_error("the unit is of another kind");
  return *reacher.value;
}

inline Construction::CompositeValue& CompositeOf(Construction::Unit& unit) {
  return Reach<Construction::CompositeVisitor, Construction::CompositeValue>(unit);
}
inline Construction::ArrayValue& ArrayOf(Construction::Unit& unit) {
  return Reach<Construction::ArrayVisitor, Construction::ArrayValue>(unit);
}
inline const View::CompositeValue& CompositeOf(const View::Unit& unit) {
  return Reach<View::NullVisitor, const View::CompositeValue>(unit);
}
inline const View::ArrayValue& ArrayOf(const View::Unit& unit) {
  return Reach<View::NullVisitor, const View::ArrayValue>(unit);
}

inline void SetProperty(const Construction::UnitFactory& factory, Construction::Unit& composite,
                        const Name& name, UnitPtr value) {
  CompositeOf(composite).Set(factory.CreateProperty(name, std::move(value)));
}

inline void AddTrait(const Construction::UnitFactory& factory, Construction::Unit& unit,
                     const Name& name, UnitPtr value) {
  unit.GetTraits().Add(factory.CreateTrait(name, std::move(value)));
}

inline UnitPtr String(const Construction::UnitFactory& factory, const char16_t* text) {
  return factory.CreateString(text);
}

// A short text of a unit's value: a string's ASCII text, a dword's digits, else its kind.
std::string Text(const View::Unit& unit);
// The traits in the set's order as "name" (nil value) or "name=<Text of the value>".
std::vector<std::string> TraitTexts(const View::Unit& unit);
// The property names of a composite, in its order.
std::vector<std::string> PropertyNames(const View::Unit& composite);
// Text of each item of an array, in order.
std::vector<std::string> ItemTexts(const View::Unit& array);

// Where and how a model error must have been made.
struct ErrorSite {
  std::uint32_t code;
  const char* file;
  const char* function;
  std::uint32_t line;
  Common::LineTag tag;  // Common::Detail::FileLineTagBase(file) + line
};

// Runs `action`, which must throw Mek::ModuleError made at `site` with "TraceLevel" = 1.
template <typename Action>
void ExpectModuleError(Action&& action, const ErrorSite& site) {
  try {
    action();
    ADD_FAILURE() << "no error raised";
  } catch (const ModuleError& error) {
    const Common::ErrorNode* head = error.GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->code, site.code);
    EXPECT_STREQ(head->file, site.file);
    EXPECT_STREQ(head->function, site.function);
    EXPECT_EQ(head->line, site.line);
    EXPECT_EQ(head->lineTag, site.tag);
    EXPECT_STREQ(error.GetFieldNames(), "TraceLevel,$module");
    EXPECT_EQ(error.GetNumberField("TraceLevel"), 1);
  }
}

}  // namespace Mek::Build
