// Tests of the call-stack dump and the format of its lines.
#include "core/common/call_stack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Common {
namespace {

std::string Format(const char* format, const char* a, const char* b, const char* c, const char* d) {
  char out[512];
  std::snprintf(out, sizeof out, format, a, b, c, d);
  return out;
}

TEST(CallStackLine, SplitsModuleSymbolOffsetAndRest) {
  constexpr char kWithOffset[] = "%-30s ( %-40s  + %-6s) %s";
  constexpr char kWithoutOffset[] = "%-30s ( %-40s    %-6s) %s";
  struct Case {
    const char* line;
    std::string expected;
  };
  const Case cases[] = {
      {"./prog(_ZN6Common5Error18DummyVirtualMethodEv+0x1a) [0x401234]",
       Format(kWithOffset, "./prog", "Common::Error::DummyVirtualMethod()", "0x1a", " [0x401234]")},
      {"/lib/x86_64-linux-gnu/libc.so.6(+0x29d90) [0x7f00]",
       Format(kWithOffset, "/lib/x86_64-linux-gnu/libc.so.6", "", "0x29d90", " [0x7f00]")},
      {"libstdc++.so.6(_Znwm+0x1c) [0x2]",
       Format(kWithOffset, "libstdc++.so.6", "operator new(unsigned long)", "0x1c", " [0x2]")},
      {"./prog(main) [0x1]", Format(kWithoutOffset, "./prog", "main", "", " [0x1]")},
      {"./prog(not_mangled+0x5)", Format(kWithOffset, "./prog", "not_mangled", "0x5", "")},
  };
  for (const Case& c : cases) EXPECT_EQ(Detail::FormatCallStackLine(c.line), c.expected) << c.line;

  char plain[64];
  std::snprintf(plain, sizeof plain, "%-40s", "[0x401234]");
  EXPECT_EQ(Detail::FormatCallStackLine("[0x401234]"), plain);
  EXPECT_EQ(Detail::FormatCallStackLine(") before (x"), Format("%-40s", ") before (x", "", "", ""));
  EXPECT_EQ(Detail::FormatCallStackLine(std::string(5000, 'a').c_str()).size(), 4095U);
}

struct Collected {
  std::vector<std::string> lines;
  std::size_t stopAfter;
};

bool Collect(unsigned index, const char* line, void* data) {
  auto* collected = static_cast<Collected*>(data);
  EXPECT_EQ(index, collected->lines.size());
  collected->lines.emplace_back(line);
  return collected->lines.size() < collected->stopAfter;
}

TEST(CallStack, WalksFramesUntilTheFunctionStops) {
  Collected all{{}, 1000};
  EXPECT_TRUE(DumpCallStack(64, &Collect, &all));
  EXPECT_GE(all.lines.size(), 3U);

  Collected bounded{{}, 1000};
  EXPECT_TRUE(DumpCallStack(2, &Collect, &bounded));
  EXPECT_EQ(bounded.lines.size(), 2U);

  Collected stopped{{}, 1};
  EXPECT_FALSE(DumpCallStack(64, &Collect, &stopped));
  EXPECT_EQ(stopped.lines.size(), 1U);

  EXPECT_FALSE(DumpCallStack(0, &Collect, &stopped));
}

}  // namespace
}  // namespace Common
