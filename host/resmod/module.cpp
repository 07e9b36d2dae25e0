// Host side: resource modules, ZIP archives kept in the ".zip" section of an ELF file.
#include <elf.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ext/include/resmod/resource_api.h"
#include "host/resmod/test_control.h"

namespace {

// libzip allows one thread per archive, and its time conversions reach the C library's
// time-zone state: every use of the library goes through this lock.
std::recursive_mutex g_zipMutex;

using ZipLock = std::lock_guard<std::recursive_mutex>;

}  // namespace

namespace ResourceApi {

// An open archive together with the bytes it reads from. The archive refers to archiveBytes
// without a copy, so the bytes must stay unchanged while it is open; the destructor body closes it
// before the members go.
struct Module {
  std::vector<unsigned char> archiveBytes;
  zip_t* archive = nullptr;
  ~Module() {
    ZipLock lock(g_zipMutex);
    if (archive) zip_discard(archive);
  }
};

// One open archive entry. It does not own its module, which must stay open while the file is read,
// rewound or measured.
struct File {
  Module* module;
  std::string name;
  zip_file_t* stream = nullptr;
  std::optional<std::vector<unsigned char>> lastError;  // binary form, when set
  ~File() {
    ZipLock lock(g_zipMutex);
    if (stream) zip_fclose(stream);
  }
};

// Strings already converted to UTF-16, so that lookups need neither libxml nor the archive.
struct XmlDocument {
  std::map<std::string, std::u16string> strings;
};

}  // namespace ResourceApi

namespace {

// A single pending failure. hasError tells an error of zero bytes from no error at all, which the
// vector alone could not.
struct InjectedFailure {
  bool armed = false;
  std::vector<unsigned char> error;
  bool hasError = false;
};

std::mutex g_failureMutex;
InjectedFailure g_failure;
std::atomic<unsigned> g_fileCalls{0};

// True when a failure was armed for this call; the file then keeps the injected error.
bool TakeInjectedFailure(ResourceApi::File* file) {
  // Counts each read, rewind and size request, including those that are made to fail. Opening a
  // file and reading XML do not pass through here.
  ++g_fileCalls;
  std::lock_guard lock(g_failureMutex);
  if (!g_failure.armed) return false;
  // Disarmed at once, so one request fails and the next one runs normally.
  g_failure.armed = false;
  if (g_failure.hasError) {
    file->lastError = g_failure.error;
  } else {
    file->lastError.reset();
  }
  return true;
}

// UTF-16 path to file-system bytes; U+F880..U+F8FF stand for bytes that did not convert.
std::string PathBytes(const char16_t* path) {
  std::string bytes;
  for (; *path; ++path) {
    std::uint32_t unit = *path;
    // For example, U+F8E9 becomes the single byte 0xE9, which restores a name that is not valid
    // UTF-8.
    if (unit >= 0xF880 && unit <= 0xF8FF) {
      bytes.push_back(static_cast<char>(unit - 0xF800));
      continue;
    }
    // Looking at path[1] stays within the string, since the terminator is there at the latest. The
    // pair D83D DE00 gives 0xF600 + 0x10000 = 0x1F600.
    if ((unit & 0xFC00) == 0xD800 && (path[1] & 0xFC00) == 0xDC00) {
      unit = (((unit & 0x3FF) << 10) | (path[1] & 0x3FFu)) + 0x10000;
      ++path;
    }
    // From here on plain UTF-8 encoding: U+00E9 becomes C3 A9, and U+20AC becomes E2 82 AC.
    if (unit < 0x80) {
      bytes.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else if (unit < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (unit >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((unit >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return bytes;
}

std::u16string Utf16FromUtf8(const unsigned char* text) {
  std::u16string out;
  while (*text) {
    std::uint32_t value = *text;
    int extra = value >= 0xF0 ? 3 : value >= 0xE0 ? 2 : value >= 0xC0 ? 1 : 0;
    // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes.
    value &= extra ? (0x3F >> extra) : 0x7F;
    ++text;
    // Stops at the first byte that is not a continuation; the terminating zero is none, so a
    // sequence cut short does not run past the end.
    for (; extra > 0 && (*text & 0xC0) == 0x80; --extra, ++text) {
      value = (value << 6) | (*text & 0x3F);
    }
    if (value >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, which gives D83D and DE00.
      value -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (value >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (value & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(value));
    }
  }
  return out;
}

// True when [offset, offset + length) lies inside an image of `size` bytes; written so that
// no sum of header fields can wrap around.
bool InImage(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  // With size 100 and offset 90, a length of 10 fits and 20 does not. The first test must come
  // first, as it keeps the subtraction from wrapping.
  return offset <= size && length <= size - offset;
}

// The bytes of the ELF section ".zip" of the file at `path`, if there is one.
std::optional<std::vector<unsigned char>> ReadZipSection(const std::string& path) {
  // Opening at the end makes tellg below return the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // In one read: programs with debug information are large, and byte by byte is slow.
  const std::streamoff size = in.tellg();
  if (size < 0 || !in.seekg(0)) return std::nullopt;
  std::vector<unsigned char> file(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(file.data()), size)) return std::nullopt;
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, file.data(), sizeof header);
  // These tests make section() below valid for any index under e_shnum, the name table's index
  // included. A file without sections fails too, as no index is below zero.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
      !InImage(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), file.size())) {
    return std::nullopt;
  }
  // Does no checking and copies the header out, since its place in the buffer need not be aligned.
  auto section = [&](unsigned index) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + index * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  if (!InImage(names.sh_offset, names.sh_size, file.size())) return std::nullopt;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    if (s.sh_name >= names.sh_size) continue;
    const char* name = reinterpret_cast<const char*>(file.data() + names.sh_offset + s.sh_name);
    const std::size_t room = names.sh_size - s.sh_name;
    // A name that fills the rest of the table has no terminator, so it is skipped before strcmp
    // could read past the end.
    if (strnlen(name, room) == room || std::strcmp(name, ".zip") != 0) continue;
    // A NOBITS section occupies no space in the file. The first section named ".zip" decides: if
    // it is unusable, the search ends.
    if (s.sh_type == SHT_NOBITS || !InImage(s.sh_offset, s.sh_size, file.size())) {
      return std::nullopt;
    }
    return std::vector<unsigned char>(file.begin() + static_cast<long>(s.sh_offset),
                                      file.begin() + static_cast<long>(s.sh_offset + s.sh_size));
  }
  return std::nullopt;
}

// Serves both the first opening and a rewind, which starts over with a fresh stream. The caller
// must hold the zip lock.
bool OpenStream(ResourceApi::File* file) {
  if (file->stream) zip_fclose(file->stream);
  file->stream = zip_fopen(file->module->archive, file->name.c_str(), 0);
  return file->stream != nullptr;
}

}  // namespace

namespace ResourceApi {

Module* OpenModule(const char16_t* path) {
  if (path == nullptr) return nullptr;
  auto bytes = ReadZipSection(PathBytes(path));
  if (!bytes) return nullptr;
  auto module = std::make_unique<Module>();
  // The bytes must reach their final owner before the source is made, because libzip keeps a
  // pointer into them; the 0 passed below leaves freeing them to the module.
  module->archiveBytes = std::move(*bytes);
  ZipLock lock(g_zipMutex);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(module->archiveBytes.data(), module->archiveBytes.size(), 0, &error);
  if (source == nullptr) return nullptr;
  module->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (module->archive == nullptr) {
    // The archive takes over the source only when opening succeeds; after a failure it is still
    // ours to free.
    zip_source_free(source);
    return nullptr;
  }
  return module.release();
}

// The temporary owner runs the destructor at the end of the statement; null is accepted and does
// nothing. CloseFile and CloseXml work the same way.
void CloseModule(Module* module) { std::unique_ptr<Module> owned(module); }

File* OpenFile(Module* module, const char* name, const void*) {
  if (module == nullptr || name == nullptr) return nullptr;
  // Held until return, so a File dropped on failure locks again in its destructor; this is why the
  // mutex is recursive.
  ZipLock lock(g_zipMutex);
  if (zip_name_locate(module->archive, name, 0) < 0) return nullptr;
  auto file = std::make_unique<File>();
  file->module = module;
  file->name = name;
  if (!OpenStream(file.get())) return nullptr;
  return file.release();
}

// End of file is success with a count of 0, and a count below the requested size is no error.
bool ReadFile(File* file, void* buffer, std::uint32_t size, std::uint32_t* count) {
  *count = 0;
  if (TakeInjectedFailure(file)) return false;
  ZipLock lock(g_zipMutex);
  const zip_int64_t n = zip_fread(file->stream, buffer, size);
  if (n < 0) return false;
  *count = static_cast<std::uint32_t>(n);
  return true;
}

bool RewindFile(File* file) {
  if (TakeInjectedFailure(file)) return false;
  ZipLock lock(g_zipMutex);
  return OpenStream(file);
}

bool GetFileSize(File* file, std::uint64_t* size) {
  if (TakeInjectedFailure(file)) return false;
  ZipLock lock(g_zipMutex);
  zip_stat_t stat;
  // The size comes from the archive's entry data and is that of the unpacked content; the read
  // position is not touched.
  if (zip_stat(file->module->archive, file->name.c_str(), 0, &stat) != 0) return false;
  *size = stat.size;
  return true;
}

// Returns a new array that the caller owns, or null when no error is set. An error of zero bytes
// gives a non-null pointer with length 0.
unsigned char* GetFileError(File* file, std::uint32_t* length) {
  *length = 0;
  if (!file->lastError) return nullptr;
  const std::vector<unsigned char>& error = *file->lastError;
  auto copy = std::make_unique<unsigned char[]>(error.size());
  std::copy(error.begin(), error.end(), copy.get());  // an empty blob has no data pointer
  *length = static_cast<std::uint32_t>(error.size());
  return copy.release();
}

void CloseFile(File* file) { std::unique_ptr<File> owned(file); }

// Reads the whole entry into memory, parses it and keeps the strings; the libxml tree is freed
// before returning.
XmlDocument* OpenXml(Module* module, const char* name) {
  File* file = OpenFile(module, name, nullptr);
  if (file == nullptr) return nullptr;
  std::unique_ptr<File> owned(file);
  std::string text;
  ZipLock lock(g_zipMutex);
  char chunk[4096];
  for (;;) {
    const zip_int64_t n = zip_fread(file->stream, chunk, sizeof chunk);
    if (n < 0) return nullptr;
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), name, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (doc == nullptr) return nullptr;
  auto document = std::make_unique<XmlDocument>();
  const xmlNodePtr root = xmlDocGetRootElement(doc);
  // Only direct children of the root named "string" count, and those without a "name" attribute
  // are skipped. If a name occurs twice, the later text wins.
  for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST "string") != 0) continue;
    xmlChar* key = xmlGetProp(node, BAD_CAST "name");
    xmlChar* value = xmlNodeGetContent(node);
    if (key && value) {
      document->strings[reinterpret_cast<const char*>(key)] = Utf16FromUtf8(value);
    }
    xmlFree(key);
    xmlFree(value);
  }
  xmlFreeDoc(doc);
  return document.release();
}

// The pointer refers to the document's own text and stays valid until CloseXml; an unknown key
// gives null.
const char16_t* GetXmlString(XmlDocument* document, const char* key) {
  if (document == nullptr || key == nullptr) return nullptr;
  const auto found = document->strings.find(key);
  return found == document->strings.end() ? nullptr : found->second.c_str();
}

void CloseXml(XmlDocument* document) { std::unique_ptr<XmlDocument> owned(document); }

}  // namespace ResourceApi

namespace HostTest {

// Arms a failure for the next counted request on any file. Calling it again before then replaces
// the pending one.
void FailNextResourceFileOperation(const unsigned char* error, std::uint32_t length) {
  std::lock_guard lock(g_failureMutex);
  g_failure.armed = true;
  g_failure.hasError = error != nullptr;
  // A null error gives an empty range, whatever the length says.
  g_failure.error.assign(error, error ? error + length : error);
}

unsigned GetResourceFileCallCount() { return g_fileCalls.load(); }

}  // namespace HostTest
