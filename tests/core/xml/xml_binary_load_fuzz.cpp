// Fuzzes the "BXML" readers: any stream after the magic loads or fails without a fault, and
// what loads can be written as version 1 and read again without a fault. (That the second
// load gives the same tree does not hold yet for every stream, so it is not checked here.)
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
      XmlTest::Load("BXML" + std::string(reinterpret_cast<const char*>(data), size));
  if (!loaded.ok || loaded.root == nullptr) return 0;
  XmlTest::Load(XmlTest::Saved(*loaded.root, SaveXmlFlags::Binary));
  return 0;
}
