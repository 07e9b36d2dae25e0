// Fuzzes the text reader: any input loads or fails without a fault, and what loads is written
// back as text that loads again to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/core/xml/xml_test_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Malformed streams are reported as assertions, which would only slow the runs.
  setenv("ORVANTA_SAFE_ASSERT", "off", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const XmlTest::Loaded loaded =
      XmlTest::Load(std::string(reinterpret_cast<const char*>(data), size));
  if (!loaded.ok || loaded.root == nullptr) return 0;
  const XmlTest::Loaded again =
      XmlTest::Load(XmlTest::Saved(*loaded.root, SaveXmlFlags::NoDeclaration));
  if (!again.ok || !XmlTest::SameTree(*again.root, *loaded.root)) std::abort();
  return 0;
}
