// The maker of the deletion records that the batch deletion registers.
#include "enterprise/common/zar/operation_factory.h"

#include "core/common/guid.h"
#include "enterprise/common/mek/holder_errors.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/view.h"
#include "enterprise/common/zar/extract_is_values.h"
#include "enterprise/common/zar/operation_records.h"

namespace Zar::Operation {

std::shared_ptr<const Mek::View::Unit> OperationFactory::Create(const ViewSpec& spec) const {
  if (!spec.pattern) Mek::Detail::ThrowNullValueError(ERROR_LOCATION);
  DeleteByPattern record(*factory_);
  record.SetPattern(spec.pattern);
  if (spec.options) record.SetOptions(spec.options);
  Common::Guid id;
  Common::GenerateGuid(id);
  record.SetID(id);
  std::unique_ptr<Mek::Construction::Unit> unit = record.ExportUnit();

  Impl::TypeNameSet types;
  Impl::ExtractIsValues(types).Collect(spec.pattern->GetTraits());
  for (const Common::String& type : types) {
    Mek::Util::AddTrait(*unit, "Type", factory_->CreateString(type), *factory_);
  }
  return std::shared_ptr<const Mek::View::Unit>(std::move(unit));
}

}  // namespace Zar::Operation
