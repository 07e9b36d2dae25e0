// Interface of the host's resource library: resource modules and language-change events.
#pragma once

#include <cstdint>

#include "ext/include/host/api.h"

namespace ResourceApi {

struct Module;
struct File;
struct XmlDocument;

// Opens the resource module stored in the shared object at `path` (UTF-16, bytes that do
// not convert as U+F880..U+F8FF); null for a null path or a file without a module.
HOST_API Module* OpenModule(const char16_t* path);
HOST_API void CloseModule(Module* module);

// A file of the module, or null when the module (or the module handle) has no such file.
HOST_API File* OpenFile(Module* module, const char* name, const void* reserved);
// True and the number of bytes read (0 at the end); false on failure.
HOST_API bool ReadFile(File* file, void* buffer, std::uint32_t size, std::uint32_t* count);
HOST_API bool RewindFile(File* file);
HOST_API bool GetFileSize(File* file, std::uint64_t* size);
// Null, or a new array (released by the caller with delete[]) holding the file's last error
// in the binary form of errors, and its length.
HOST_API unsigned char* GetFileError(File* file, std::uint32_t* length);
HOST_API void CloseFile(File* file);

// A keyed-string document of the module; values stay valid while it is open.
HOST_API XmlDocument* OpenXml(Module* module, const char* name);
HOST_API const char16_t* GetXmlString(XmlDocument* document, const char* key);
HOST_API void CloseXml(XmlDocument* document);

using LanguageEventCallback = void (*)();

// Calls `callback` once during the subscription, with the current language already set,
// and again after every change of the user-interface language.
HOST_API void SubscribeLanguageEvents(LanguageEventCallback callback);

// No further calls of `callback` once this returns.
HOST_API void UnsubscribeLanguageEvents(LanguageEventCallback callback);

}  // namespace ResourceApi
