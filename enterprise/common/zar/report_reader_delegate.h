// A report reader that forwards every object to a reader it does not own.
#pragma once

#include "ext/include/zar/report_reader.h"

namespace Zar {

// Lets an action hand the host a shared pointer while the caller keeps its reader; the
// target must outlive every call the host makes, all of which come before completion.
class ReportReaderDelegate : public ReportReader {
 public:
  explicit ReportReaderDelegate(ReportReader& target) noexcept : target_(&target) {}

  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override { target_->ReadObject(object); }

 private:
  ReportReader* target_;
};

}  // namespace Zar
