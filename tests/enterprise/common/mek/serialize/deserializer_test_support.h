// Helpers of the deserializer's tests: tags and the checks of its errors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/common/error.h"
#include "enterprise/common/mek/module_error.h"
#include "enterprise/common/mek/serialize/mek_deserializer.h"

namespace Mek::Serialization::Testing {

inline ElementTag Tag(const std::string& name) { return ElementTag(name); }

// The plain Common::Error that `action` throws; a model error or none fails the test.
template <typename Action>
Common::Error DeserializerErrorOf(Action&& action) {
  try {
    action();
    ADD_FAILURE() << "no error raised";
  } catch (const ModuleError& error) {
    ADD_FAILURE() << "a model error " << std::hex << error.GetCode();
  } catch (const Common::Error& error) {
    return error;
  }
  return Common::Error();
}

// The error was made by the deserializer at `function` and `line`.
inline void ExpectSite(const Common::Error& error, const char* function, std::uint32_t line) {
  const Common::ErrorNode* head = error.GetHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->code, kDeserializerErrorCode);
  EXPECT_STREQ(head->file, "enterprise/common/mek/serialize/mek_deserializer");
  EXPECT_STREQ(head->function, function);
  EXPECT_EQ(head->line, line);
  EXPECT_EQ(head->lineTag, 0xFFEC5F99CF86D77AULL + line);
}

// The field "Unit" of an element error, which carries no other field.
inline Common::String Unit(const Common::Error& error) {
  EXPECT_STREQ(error.GetFieldNames(), "Unit,$module");
  EXPECT_EQ(error.GetNumberField("TraceLevel"), 0);
  const char16_t* unit = error.GetWideTextField("Unit");
  return unit ? Common::String(unit) : Common::String();
}

}  // namespace Mek::Serialization::Testing
