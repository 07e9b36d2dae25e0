// The reading interface of the serialization framework: typed values loaded by element name.
#pragma once

#include <boost/shared_array.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/dynamic_caster.h"
#include "core/common/error.h"
#include "core/common/guid.h"
#include "core/common/string.h"
#include "enterprise/common/mek/serialize/element_tag.h"

// A caller enters and leaves elements, asks for the tag of the next one and for the
// version of the current one, and loads values by element name. Every operation throws
// Common::Error on failure and leaves a target it fails to fill as it was; the operations
// that return the reader chain.
namespace Serialization {

// A byte buffer, shared with whoever else holds it, and its length.
struct SharedByteArray {
  boost::shared_array<unsigned char> data;
  std::uint64_t size = 0;
};

// Operations in their slot order.
class Deserializer : public Common::DynamicCasterImpl {
 public:
  ~Deserializer() override = default;

  virtual Deserializer& Load(const ElementTag& tag, bool& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, unsigned char& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, Common::Guid& target) = 0;
  // The target shares the stored error's chain.
  virtual Deserializer& Load(const ElementTag& tag, Common::Error& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, Common::String& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, unsigned int& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, double& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, unsigned long long& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, int& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, long long& target) = 0;
  // UTF-8.
  virtual Deserializer& Load(const ElementTag& tag, std::string& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, short& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, unsigned short& target) = 0;
  virtual Deserializer& Load(const ElementTag& tag, std::vector<unsigned char>& target) = 0;
  // An empty buffer gives a null array.
  virtual Deserializer& Load(const ElementTag& tag, SharedByteArray& target) = 0;

  // The tag of the next element to read below the current one.
  virtual ElementTag ReadElementTag() = 0;
  virtual Deserializer& EnterElement(const ElementTag& tag) = 0;
  // Matches an earlier EnterElement.
  virtual Deserializer& LeaveElement() = 0;
  virtual std::uint64_t GetSubjectVersion() = 0;
};

}  // namespace Serialization
