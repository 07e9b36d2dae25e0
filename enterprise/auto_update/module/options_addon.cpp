// The options addon of the auto-update module and its option provider.
#define COMMON_SOURCE_NAME "enterprise/auto_update/module/options_addon"

#include "enterprise/auto_update/module/options_addon.h"

#include "enterprise/auto_update/dto/update_records.h"
#include "enterprise/common/vex/command/foreign_exception.h"

namespace AutoUpdate {

Common::String OptionProvider::GetTypeName() {
  try {
    return Dto::Options::TypeName();
  } catch (const Common::Error&) {
    throw;
  } catch (...) {
    throw Vex::DescribeForeignException("GetTypeName");
  }
}

Configuration::Option OptionProvider::CreateDefault() {
  try {
    Dto::Options options(factory_);
    options.SetUpdate(1);
    // A copy of the option part shares the record's root; the record itself goes.
    return Configuration::Option(options);
  } catch (const Common::Error&) {
    throw;
  } catch (...) {
    throw Vex::DescribeForeignException("CreateDefault");
  }
}

OptionsAddon::OptionsAddon() : AddOnImplBase("UnnamedAddon", 1) {}

std::unique_ptr<Configuration::OptionProvider> OptionsAddon::CreateProvider(
    const Mek::Construction::UnitFactory* factory) {
  try {
    return std::make_unique<OptionProvider>(factory);
  } catch (const Common::Error&) {
    throw;
  } catch (...) {
    throw Vex::DescribeForeignException("CreateProvider");
  }
}

}  // namespace AutoUpdate
