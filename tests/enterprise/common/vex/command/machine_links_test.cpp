// Tests of a run's machine links: their keys, the required provider and the access points.
#include "enterprise/common/vex/command/machine_links.h"

#include <gtest/gtest.h>

#include "enterprise/common/vex/command/command_errors.h"
#include "host/tracekit/test_control.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/enterprise/common/vex/command/test_command.h"

namespace Vex {
namespace {

using Calls = std::vector<std::string>;
using VexTest::ChainOf;
using VexTest::TestCommand;
using VexTest::TestHost;

// Keeps the order in which GetLinks iterates, which the expectations below rely on.
std::vector<Common::String> KeysOf(const CommandBase& command) {
  std::vector<Common::String> keys;
  for (const auto& [key, link] : command.GetLinks()) keys.push_back(key);
  return keys;
}

// Keys are the running count written as text, starting at 1 in each run. They are listed in text
// order, so "10" stands between "1" and "2". The links of a run replace those of the run before:
// after ten links, a run with two leaves just "1" and "2".
TEST(MachineLinksTest, LinksOfOneRunAreKeyedByTheirCountAndTheNextRunCountsAgain) {
  TestHost host;
  TestCommand command;
  // Captured by reference, so changing it between runs changes how many links the next run
  // defines.
  int links = 10;
  std::vector<Common::String> returned;
  command.defineLinks = [&](Runtime::LinkDefinition& definition) {
    for (int i = 0; i < links; ++i) {
      returned.push_back(definition.AddTrustedCertificateLink(1, u"host"));
    }
  };

  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_EQ(KeysOf(command), (std::vector<Common::String>{u"1", u"10", u"2", u"3", u"4", u"5", u"6",
                                                          u"7", u"8", u"9"}));
  // This list keeps the order of definition, unlike the keys above, so its last entry is "10".
  EXPECT_EQ(returned.front(), u"1");
  EXPECT_EQ(returned.back(), u"10");

  links = 2;
  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_EQ(KeysOf(command), (std::vector<Common::String>{u"1", u"2"}));
  links = 0;
  EXPECT_TRUE(command.Execute(host.context).IsSuccess());
  EXPECT_TRUE(command.GetLinks().empty());
  // Declaring links opens none.
  EXPECT_TRUE(host.registry.GetConnectivityProvider().GetCalls().empty());
}

// The provider is fetched before the links are defined, so without it neither defineLinks nor the
// work is called, even for a command that would define no link. A missing component and one of the
// wrong type give different causes.
TEST(MachineLinksTest, EveryRunNeedsTheConnectivityProvider) {
  struct Case {
    HostAgent::ComponentState state;
    std::uint32_t code;
    const char16_t* message;
  };
  const Case cases[] = {
      {HostAgent::ComponentState::kMissing, 0xAC0002, u"The component 185 is not available."},
      {HostAgent::ComponentState::kOtherType, 0x17E0019,
       u"The component 185 is not of the type 'N7Runtime20ConnectivityProviderE'."},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.registry.SetState(185, c.state);
    TestCommand command;
    bool defined = false;
    command.defineLinks = [&](Runtime::LinkDefinition&) { defined = true; };
    // The second run repeats the checks on the same command: a failed lookup must not leave
    // anything behind that lets the next run pass.
    for (int run = 0; run < 2; ++run) {
      const Common::Error result = command.Execute(host.context);
      EXPECT_EQ(ChainOf(result), (std::vector<std::uint32_t>{kCommandFailed, c.code}));
      EXPECT_EQ(result.GetSubError().GetMessage(), c.message);
    }
    EXPECT_FALSE(defined);
    EXPECT_EQ(command.runs, 0);
  }
}

// Each row adds one kind of link and differs only in the connect call it expects. The connection
// and the link are both closed by the time GetAccessPoint returns, connection first, and the
// caller still gets a usable pointer.
TEST(MachineLinksTest, AccessPointIsOpenedConnectedLoggedAndClosedByEachKindOfLink) {
  using Add = Common::String (*)(Runtime::LinkDefinition&);
  // Static so that the lambda below can name it without a capture; a capturing lambda would not
  // convert to the function pointer Add.
  static const std::shared_ptr<Runtime::Certificate> kNoCertificate;
  struct Case {
    Add add;
    std::string connect;
  };
  const Case cases[] = {
      {[](Runtime::LinkDefinition& d) {
         return d.AddLogonLink(7, u"host", {u"ann", u"pw"});
       },
       "ConnectWithLogon ann pw"},
      {[](Runtime::LinkDefinition& d) {
         return d.AddExplicitLogonLink(7, u"host", {u"bob", u"secret"});
       },
       "ConnectWithExplicitLogon bob secret"},
      {[](Runtime::LinkDefinition& d) { return d.AddCertificateLink(7, u"host", kNoCertificate); },
       "ConnectWithCertificate (nil)"},
      {[](Runtime::LinkDefinition& d) { return d.AddTrustedCertificateLink(7, u"host"); },
       "ConnectWithTrustedCertificate"},
  };
  Common::Guid session{};
  ASSERT_TRUE(Common::StringToGuid(session, "01234567-89AB-CDEF-0123-456789ABCDEF"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect);
    HostAgent::ConnectivityProvider provider;
    provider.SetSessionId(session);
    Detail::MachineLinkStorage storage(provider);
    const Common::String key = c.add(storage);
    // Drops earlier trace lines, so that the count below covers the access alone.
    HostTest::TraceKit::Clear();

    // The link is opened here, not when it was added, so "OpenLink 7 host" is the first call the
    // provider sees.
    const Binding::AccessPointPtr accessPoint = storage.GetLinks().at(key)->GetAccessPoint();
    ASSERT_TRUE(accessPoint);
    EXPECT_EQ(provider.GetCalls(), (Calls{"OpenLink 7 host", c.connect, "GetAccessPoint",
                                          "GetSessionId", "~Connection", "~MachineLink"}));
    const auto lines = HostTest::TraceKit::Take().lines;
    // Guards the indexing below, and shows that one access writes one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].tracer, nullptr);
    // Only demands that a tag is present, without fixing its value.
    EXPECT_NE(lines[0].lineTag, 0u);
    EXPECT_EQ(
        lines[0].text,
        "AccessPointProviderBase::GetAccessPoint, Session=01234567-89AB-CDEF-0123-456789ABCDEF");
  }
}

// A null format is reported through an assertion, and the call returns without a trace line. The
// recorder has to exist before the call to collect that report.
TEST(MachineLinksTest, TaggedLogWithoutFormatIsReportedAndWritesNothing) {
  Common::Testing::AssertionRecorder recorder;
  HostTest::TraceKit::Clear();
  Detail::LogWithTag(1, 5, nullptr);
  const std::vector<std::string> reports = recorder.Take();
  // Stops the test if there is no report, as the next check reads the first one.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("format"), std::string::npos) << reports[0];
  EXPECT_TRUE(HostTest::TraceKit::Take().lines.empty());
}

}  // namespace
}  // namespace Vex
