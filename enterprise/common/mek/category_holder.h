// The marker base of the types that the serialization layer handles by category.
#pragma once

namespace Serialization {

// No data and no operations: it only marks a class.
class CategoryHolder {};

}  // namespace Serialization
