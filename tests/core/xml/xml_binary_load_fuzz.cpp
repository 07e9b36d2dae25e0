// Fuzzes the "BXML" readers: any stream after the magic loads or fails without a fault, and
// what loads is written as version 1 that loads again to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/xml/binary.h"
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
  auto file = CreateMemoryFile();
  // Version 2 lists any number of attributes; an element with more than version 1 can count
  // does not fit, and the writer says so.
  if (!WriteBxml(loaded.root.get(), *file)) return 0;
  const unsigned char* saved = file->GetData();
  const XmlTest::Loaded again = XmlTest::Load(
      saved ? std::string(reinterpret_cast<const char*>(saved), file->GetDataSize()) : "");
  if (!again.ok || again.root == nullptr || !XmlTest::SameTree(*again.root, *loaded.root)) {
    std::abort();
  }
  return 0;
}
