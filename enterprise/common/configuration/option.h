// The plain types of the configuration vocabulary: the base of option values, option sets
// and filters, with the construction functions the host builds them by.
//
// Each type's default unit is a composite with the trait "Is" naming the type and, for
// option sets and filters, empty arrays marked "Nil". The construction functions are
// registered under the type names at start-up; DefaultValue of every object of a type is
// the one default instance of that type.
#pragma once

#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/plain_object.h"

namespace Configuration {

// Each adds its type's trait and properties at the builder's position, inside a composite
// the caller opened and closes.
Mek::Util::FluentUnitBuilder ConstructOption(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder ConstructOptionSet(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder ConstructFilter(Mek::Util::FluentUnitBuilder builder);

// The base of every option value.
class Option : public Mek::BaseObject {
 public:
  // Over the given state: the constructor of a derived option's record.
  explicit Option(const Mek::ObjectState& state);
  // A default option built with `factory` (0xFA0001 for null); a null handler is the
  // default one.
  explicit Option(const Mek::Construction::UnitFactory* factory,
                  Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;
  static const Mek::View::Unit& Default();
};

class OptionSet : public Mek::BaseObject {
 public:
  explicit OptionSet(const Mek::Construction::UnitFactory* factory,
                     Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;
  static const Mek::View::Unit& Default();
};

class Filter : public Mek::BaseObject {
 public:
  explicit Filter(const Mek::Construction::UnitFactory* factory,
                  Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;
  static const Mek::View::Unit& Default();
};

}  // namespace Configuration
