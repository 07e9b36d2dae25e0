// Temporary names, the default temporary path and the creation of temporary locations.
#define COMMON_SOURCE_NAME "enterprise/installer/resource_temp_dir/paths"

#include "enterprise/installer/resource_temp_dir/paths.h"

#include "core/common/guid.h"
#include "core/common/localized_text.h"
#include "core/common/string_utils.h"
#include "core/file/file_utils.h"
#include "core/file/unix/posix_dir.h"
#include "core/include/file/file_error.h"

namespace EnterpriseInstaller {
namespace {

// Only the owner may enter: the downloads placed here are run as root later.
constexpr AccessRights kOwnerOnly = {0, 0700};

constexpr char16_t kTempFolder[] = u"Temp";

[[noreturn]] void ThrowLastError(file_object& object, const char* function) {
  throw TakeFailure(object, ERROR_LOCATION_AT(function, __LINE__));
}

std::unique_ptr<posix_dir> OpenCurrentDirOrThrow(const char* function) {
  std::unique_ptr<posix_dir> current = OpenCurrentDir();
  if (current == nullptr) throw MakeTempLocationError(ERROR_LOCATION_AT(function, __LINE__));
  return current;
}

// `opened` as a directory that can also be written; the error of `parent` or of `opened`
// is thrown when there is none.
std::unique_ptr<rio_dir> TakeWritableDir(std::unique_ptr<i_dir> opened, file_object& parent,
                                         const char* function) {
  if (opened == nullptr || !parent.GetLastError().IsSuccess()) ThrowLastError(parent, function);
  if (!opened->GetLastError().IsSuccess()) ThrowLastError(*opened, function);
  auto* writable = dynamic_cast<rio_dir*>(opened.get());
  if (writable == nullptr) {
    throw MakeFileError(FileErrorCode::NotSupported, ERROR_LOCATION_AT(function, __LINE__));
  }
  opened.release();
  return std::unique_ptr<rio_dir>(writable);
}

}  // namespace

Common::Error MakeTempLocationError(Common::LineTag tag, const char* file, const char* function,
                                    std::uint32_t line) noexcept {
  return Common::Error(kTempLocationError,
                       Common::GetLocalizedText(Common::MessageKey::TempLocationNotPrepared), tag,
                       file, function, line);
}

Common::String GenerateTempName() {
  Common::Guid guid;
  Common::GenerateGuid(guid);
  return Common::StringFromUtf8(Common::GuidToString(guid).c_str());
}

Common::String GetDefaultTempDirPath() {
  std::unique_ptr<posix_dir> current = OpenCurrentDirOrThrow("GetDefaultTempDirPath");
  std::unique_ptr<i_dir> special = current->OpenSpecialDir(kSpecialDirVarLib);
  if (special == nullptr || !current->GetLastError().IsSuccess()) {
    ThrowLastError(*current, "GetDefaultTempDirPath");
  }
  if (!special->GetLastError().IsSuccess()) ThrowLastError(*special, "GetDefaultTempDirPath");

  // The company text becomes a directory name under /var/lib: anything that could climb
  // out of it or reach deeper is refused.
  const char16_t* company = Common::GetLocalizedText(Common::MessageKey::CompanyKeyName);
  if (!Detail::IsPlainPathComponent(company)) {
    throw MakeTempLocationError(ERROR_LOCATION_AT("GetDefaultTempDirPath", __LINE__));
  }
  const char16_t separator = special->GetPathSeparator();
  const char16_t* base = special->GetDirPath();
  Common::String path = base != nullptr ? base : u"";
  if (path.empty() || path.back() != separator) path += separator;
  path += company;
  path += separator;
  path += kTempFolder;
  path += separator;
  return path;
}

std::unique_ptr<rio_dir> PrepareLocation(const Common::String& basePath,
                                         const Common::String& name) {
  std::unique_ptr<posix_dir> current = OpenCurrentDirOrThrow("PrepareLocation");
  const Common::String basePathText = basePath.empty() ? GetDefaultTempDirPath() : basePath;
  std::unique_ptr<rio_dir> base =
      TakeWritableDir(current->OpenDir(basePathText.c_str()), *current, "PrepareLocation");

  Common::Error made = CreateDirTree(*base, nullptr);
  if (!made.IsSuccess()) throw made;
  if (!base->CreateDir(name.c_str(), &kOwnerOnly)) ThrowLastError(*base, "PrepareLocation");
  try {
    return TakeWritableDir(base->OpenDir(name.c_str()), *base, "PrepareLocation");
  } catch (...) {
    base->RemoveDir(name.c_str());
    throw;
  }
}

namespace Detail {

std::unique_ptr<rio_dir> PrepareUniqueLocation(
    const std::function<Common::String()>& generateName) {
  for (int attempt = 1;; ++attempt) {
    try {
      return PrepareLocation(Common::String(), generateName());
    } catch (const Common::Error& error) {
      if (attempt == kTempNameAttempts || !error.Contains(ToCode(FileErrorCode::AlreadyExists))) {
        throw;
      }
    }
  }
}

bool IsPlainPathComponent(const char16_t* text) {
  if (text == nullptr) return false;
  const Common::StringView name(text);
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(u"/\\") == Common::StringView::npos;
}

}  // namespace Detail
}  // namespace EnterpriseInstaller
