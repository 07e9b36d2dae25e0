// A report reader that collects private copies of the reported objects in a container.
#pragma once

#include <memory>

#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/zar/reported_object_copy.h"
#include "ext/include/zar/report_reader.h"

namespace Zar {

// Appends a deep copy of every object (CopyReportedObject), made by the given factory, at the end
// of the caller's container, in the order the host reports them. What the copy throws passes on.
template <typename Container>
class ObjectsReader : public ReportReader, private Mek::Util::BasicOperations {
 public:
  ObjectsReader(const Mek::Construction::UnitFactory& factory, Container& target) noexcept
      : BasicOperations(&factory), target_(target) {}

  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override {
    std::shared_ptr<const Mek::View::Unit> copy = CopyReportedObject(object, GetUnitFactory());
    target_.push_back(std::move(copy));
  }

 private:
  Container& target_;
};

}  // namespace Zar
