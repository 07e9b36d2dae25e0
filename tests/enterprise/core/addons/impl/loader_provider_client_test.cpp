// Tests of the holder of the host's loader provider and of the null provider.
#include "enterprise/core/addons/impl/loader_provider_client.h"

#include <gtest/gtest.h>

#include <string>

#include "ext/include/core/addons/addon_registrar.h"
#include "tests/core/common/assertion_recorder.h"

namespace {

using Core::AddonLoaderProviderClient;

// Checks the loader that the null provider hands out, and the rules by which
// AddonLoaderProviderClient accepts, replaces and clears a provider. The null loader is called
// directly and has to fail with an error of its own. The client's provider is shared by the whole
// process, so its test clears it before the first step and again at the end, each time with an
// AssertionRecorder alive for the report that clearing can cause.
class NoRegistrar final : public Core::AddonRegistrar {
 public:
  bool AddAddon(std::unique_ptr<Core::Addon>&) override { return false; }
};

TEST(NullAddonLoaderTest, LoadModuleFailsWithItsOwnError) {
  const std::shared_ptr<Core::AddonsLoader> loader =
      Core::Detail::GetNullAddonLoaderProvider().GetLoader();
  ASSERT_NE(loader, nullptr);
  NoRegistrar registrar;
  const Common::Error error = loader->LoadModule(u"/opt/module.so", registrar);
  EXPECT_EQ(error.GetCode(), 0xC10001U);
  EXPECT_EQ(error.GetMessage(), u"Null AddonLoader is being used.");
  EXPECT_STREQ(error.GetHead()->function, "LoadModule");
  EXPECT_STREQ(error.GetHead()->file, "enterprise/core/addons/impl/loader_provider_client");
  // Code 0 here means that no other error is attached as the cause.
  EXPECT_EQ(error.GetSubError().GetCode(), 0U);
  loader->UnloadModule(u"/opt/module.so");
}

TEST(NullAddonLoaderTest, EveryLoaderIsANewOne) {
  Core::AddonLoaderProvider& provider = Core::Detail::GetNullAddonLoaderProvider();
  // Both temporary pointers live until the comparison is done, so the second loader cannot reuse
  // the first one's address and look equal.
  EXPECT_NE(provider.GetLoader(), provider.GetLoader());
}

class ProviderStub final : public Core::AddonLoaderProvider {
 public:
  std::shared_ptr<Core::AddonsLoader> GetLoader() override { return nullptr; }
};

// Whether a call reports tells what was stored before it: after a report, the same
// provider again is silent only if the new one was stored.
TEST(AddonLoaderProviderClientTest, ReplacingAStoredProviderReportsAndStoresTheNewOne) {
  ProviderStub first;
  ProviderStub second;
  {
    // A provider left by an earlier test would make the clearing call report. The block ends this
    // recorder before the steps create their own.
    const Common::Testing::AssertionRecorder forgetEarlierTests;
    AddonLoaderProviderClient::SetInstance(nullptr);
  }
  struct Step {
    Core::AddonLoaderProvider* provider;
    bool reports;
  };
  // In order: the first provider fills the empty holder silently, and again silently as it is the
  // same one. The second replaces it and reports, and its silent repeat shows that it was stored.
  // Null also reports when it replaces a provider, and the last step is silent because null left
  // the holder empty.
  const Step steps[] = {{&first, false},  {&first, false}, {&second, true},
                        {&second, false}, {nullptr, true}, {&first, false}};
  const std::string expected =
      "Assertion failed: !\"AddonLoaderProviderClient: global instance is being set more than "
      "once.\", file enterprise/core/addons/impl/loader_provider_client, line ";
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    Common::Testing::AssertionRecorder recorder;
    AddonLoaderProviderClient::SetInstance(step.provider);
    const std::vector<std::string> reports = recorder.Take();
    if (step.reports) {
      ASSERT_EQ(reports.size(), 1U);
      // Only the beginning is compared, because the line number that follows moves with edits of
      // the reported source.
      EXPECT_EQ(reports[0].substr(0, expected.size()), expected);
    } else {
      EXPECT_TRUE(reports.empty());
    }
  }
  // The last step left a pointer to the local `first` in the holder. It has to be cleared before
  // `first` goes out of scope, and clearing a stored provider reports, hence the recorder.
  const Common::Testing::AssertionRecorder forgetThisTest;
  AddonLoaderProviderClient::SetInstance(nullptr);
}

}  // namespace
