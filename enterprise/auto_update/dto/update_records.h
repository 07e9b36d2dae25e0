// The records the auto-update addon exchanges with the host: the update and its identity,
// the empty argument of the run command, and the option value.
//
// Each record lives in a unit whose trait "Is" names its type; every property starts with
// its default marked "Nil". The construction functions are registered under the type names
// at start-up, so that the host can build default units by name.
#pragma once

#include <cstdint>
#include <string>

#include "core/common/string.h"
#include "enterprise/common/configuration/option.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/name.h"
#include "enterprise/common/mek/plain_object.h"

namespace AutoUpdate::Dto {

// Each adds its type's traits and properties inside a composite the caller opened and closes.
Mek::Util::FluentUnitBuilder DeclareUpdateIdentity(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareUpdate(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareOptions(Mek::Util::FluentUnitBuilder builder);
Mek::Util::FluentUnitBuilder DeclareEmpty(Mek::Util::FluentUnitBuilder builder);

// "SequencedID" and "ID": the key of a stored update.
class UpdateIdentity : public Mek::BaseObject {
 public:
  // No unit until a record is assigned.
  UpdateIdentity() = default;
  explicit UpdateIdentity(const Mek::ObjectState& state);
  explicit UpdateIdentity(const Mek::Construction::UnitFactory* factory,
                          Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;
};

// An update for one platform; "ID" is its key in the host's object store.
class Update : public Mek::BaseObject {
 public:
  Update() = default;
  explicit Update(const Mek::ObjectState& state);
  explicit Update(const Mek::Construction::UnitFactory* factory,
                  Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;

  // Reading clears the property's "Nil" mark. A missing or unreadable property is reported
  // to the handler, and the text is then empty.
  std::string GetVersion() const;
  std::string GetBuildUrl() const;

  static const Common::String& TypeName();
  static const Mek::Name& VersionName();
  static const Mek::Name& OSName();
  static const Mek::Name& ArchName();
};

// The option value the options addon offers; nothing in the plug-in reads "Update".
class Options : public Configuration::Option {
 public:
  explicit Options(const Mek::Construction::UnitFactory* factory,
                   Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;

  // Clears the "Nil" mark, then sets or adds the property.
  void SetUpdate(const std::uint32_t& value);

  static const Common::String& TypeName();
};

// The argument of a command that takes none.
class Empty : public Mek::BaseObject {
 public:
  Empty() = default;
  explicit Empty(const Mek::ObjectState& state);
  explicit Empty(const Mek::Construction::UnitFactory* factory,
                 Mek::ErrorHandler* handler = nullptr);

  const Mek::View::Unit& DefaultValue() const override;
};

}  // namespace AutoUpdate::Dto
