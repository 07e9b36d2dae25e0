// The receiver of the objects of a report, called by the host's post office.
#pragma once

#include "core/common/non_copyable.h"
#include "enterprise/common/mek/unit_fwd.h"

namespace Mek {
class MutableUnit;
}  // namespace Mek

namespace Zar {

// The post office calls ReadObject once per object, one call at a time, all before it
// completes the report.
class ReportReader : Common::NonCopyable {
 public:
  virtual ~ReportReader() = default;
  virtual void ReadObject(const Mek::View::Unit& object) = 0;
  // Reads the unit the handle designates, keeping the handle's root alive for the call.
  virtual void ReadObject(const Mek::MutableUnit& object);
};

}  // namespace Zar
