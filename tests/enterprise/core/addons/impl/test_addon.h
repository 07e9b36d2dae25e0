// Addons for the tests of addon loading: each notes when it is made and destroyed.
#pragma once

#include <string>
#include <vector>

#include "enterprise/core/addons/impl/addon_impl.h"

namespace AddonTest {

// An addon interface as the plug-in's own are: one operation and no virtual destructor.
class ProbeAddon {
 public:
  virtual int Probe() const = 0;

 protected:
  ~ProbeAddon() = default;
};

// "made <name>" and "destroyed <name>", in the order they happen.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class TestAddon final : public Core::AddOnImplBase<ProbeAddon> {
 public:
  explicit TestAddon(const std::string& name, std::int32_t version = 1)
      : AddOnImplBase(name, version) {
    Events().push_back("made " + name);
  }
  ~TestAddon() override { Events().push_back("destroyed " + GetName()); }

  int Probe() const override { return 7; }
};

}  // namespace AddonTest
