// The throwing visits of the type-mismatch visitors.
#include "enterprise/common/mek/type_mismatch_throwing_visitor.h"

#include "enterprise/common/mek/types_mismatch.h"

namespace Mek {

// Visits that a derived class does not override end here, carrying the kind of the value received;
// the error leaves unwrapped, as a Common::Error.
void View::TypeMismatchThrowingVisitor::Throw(std::uint32_t actualKind) const {
  throw Util::Detail::MakeTypeMismatchError(*expected_, actualKind);
}

void Construction::TypeMismatchThrowingVisitor::Throw(std::uint32_t actualKind) const {
  throw Util::Detail::MakeTypeMismatchError(*expected_, actualKind);
}

}  // namespace Mek
