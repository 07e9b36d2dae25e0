// The pull readers of "BXML" versions 1 and 2 and the header that chooses between them.
#define COMMON_SOURCE_NAME "core/xml/simple_reader"

#include "core/xml/simple_reader.h"

#include <algorithm>
#include <memory>

#include "core/common/assert.h"
#include "core/common/string_utils.h"
#include "core/xml/xml_document.h"

namespace {

// Long texts are gathered in pieces, so that a length beyond the input allocates no more
// than one piece more than the input holds.
constexpr std::uint32_t kReadPiece = 65536;
constexpr int kMaxVarintBytes = 5;

}  // namespace

xml_reader_interface::~xml_reader_interface() = default;
void xml_reader_interface::StartDocument() {}
void xml_reader_interface::EndDocument() {}
void xml_reader_interface::StartElement(const std::string&) {}
void xml_reader_interface::EndElement() {}
void xml_reader_interface::Attribute(const std::string&, const Common::String&) {}
void xml_reader_interface::ElementText(const Common::String&) {}
void xml_reader_interface::RawText(const std::string&) {}

xml_reader_core::~xml_reader_core() = default;

bool xml_reader_core::ReadByte(std::uint8_t& value) {
  if (failed_) return false;
  return input_.Read(&value, 1) || Fail();
}

bool xml_reader_core::ReadVarint(std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < kMaxVarintBytes; ++i) {
    std::uint8_t byte = 0;
    if (!ReadByte(byte)) return false;
    // The fifth byte holds the top four bits and ends the number.
    if (i == kMaxVarintBytes - 1 && (byte & 0xF0) != 0) return Fail();
    value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return true;
  }
  return Fail();
}

bool xml_reader_core::ReadBytes(std::uint32_t count, std::string& bytes) {
  bytes.clear();
  if (failed_) return false;
  while (bytes.size() < count) {
    const std::size_t piece = std::min<std::size_t>(count - bytes.size(), kReadPiece);
    const std::size_t old = bytes.size();
    bytes.resize(old + piece);
    if (!input_.Read(bytes.data() + old, piece)) return Fail();
  }
  return true;
}

bool xml_reader_core::ReadUtf8(std::uint32_t count, Common::String& text) {
  std::string bytes;
  if (!ReadBytes(count, bytes)) return false;
  // No XML text holds U+0000, and neither form could write it back whole: not as a zero
  // byte (where the decoding would end), nor in an overlong form such as C0 80, which
  // decodes to U+0000.
  if (bytes.find('\0') != std::string::npos) return Fail();
  Common::ConvertUtf8ToUtf16(text, bytes.data(), bytes.size());
  return text.find(u'\0') == Common::String::npos || Fail();
}

bool xml_reader_core::ReadString(Common::String& text) {
  std::uint32_t count = 0;
  return ReadVarint(count) && ReadUtf8(count, text);
}

bool xml_reader_core::ReadName(bool version2, std::string& name, bool& present) {
  present = false;
  std::uint32_t index = 0;
  if (!ReadVarint(index)) return false;
  if (version2 && index == 0) return true;
  present = true;
  if (const auto known = names_.find(index); known != names_.end()) {
    name = known->second;
    return true;
  }
  std::uint32_t count = 0;
  if (!ReadVarint(count) || !ReadBytes(count, name)) return false;
  if (name.find('\0') != std::string::npos) return Fail();  // as for texts
  names_.emplace(index, name);
  return true;
}

bool xml_reader_core::ReadContent() {
  std::uint32_t length = 0;
  if (!ReadVarint(length)) return false;
  if ((length & 1) == 0) {
    Common::String text;
    if (!ReadUtf8(length / 2, text)) return false;
    consumer_.ElementText(text);
  } else {
    std::string bytes;
    if (!ReadBytes(length / 2, bytes)) return false;
    consumer_.RawText(bytes);
  }
  return true;
}

bool xml_reader_core::Enter() {
  if (depth_ >= kMaxXmlDepth) return Fail();
  ++depth_;
  return true;
}

bool xml_reader_binary_old::Parse() {
  std::string name;
  bool present = false;
  if (!Enter() || !ReadName(false, name, present)) return false;
  consumer_.StartElement(name);
  std::uint8_t attributes = 0;
  if (!ReadByte(attributes)) return false;
  Common::String value;
  for (unsigned i = 0; i < attributes; ++i) {
    if (!ReadName(false, name, present) || !ReadString(value)) return false;
    consumer_.Attribute(name, value);
  }
  std::uint32_t textCount = 0;
  if (!ReadVarint(textCount)) return false;
  if (textCount == 0) {
    COMMON_ASSERT(textCount);
    return Fail();
  }
  if (!ReadString(value)) return false;
  consumer_.ElementText(value);
  for (std::uint32_t i = 1; i < textCount; ++i) {
    if (!Parse() || !ReadString(value)) return false;
    consumer_.ElementText(value);
  }
  consumer_.EndElement();
  Leave();
  return true;
}

bool xml_reader_binary_new::Parse() {
  std::string name;
  bool present = false;
  if (!ReadName(true, name, present) || !present) return false;
  if (!Enter()) return false;
  consumer_.StartElement(name);
  for (;;) {
    if (!ReadName(true, name, present)) return false;
    if (!present) break;
    std::uint32_t textLength = 0;
    Common::String value;
    if (!ReadVarint(textLength)) return false;
    COMMON_ASSERT((textLength & 1) == 0);
    if (!ReadUtf8(textLength / 2, value)) return false;
    consumer_.Attribute(name, value);
  }
  if (!ReadContent()) return false;
  while (Parse()) {
    if (!ReadContent()) return false;
  }
  if (Failed()) return false;
  consumer_.EndElement();
  Leave();
  return input_.GetLastError().IsSuccess();
}

bool ReadBxml(i_file& input, xml_reader_interface& consumer) {
  std::uint8_t header[2] = {};
  if (!input.Read(header, sizeof header)) return false;
  std::unique_ptr<xml_reader_core> reader;
  if (header[0] == 1) {
    reader = std::make_unique<xml_reader_binary_old>(input, consumer);
  } else if (header[0] == 2) {
    reader = std::make_unique<xml_reader_binary_new>(input, consumer);
  } else {
    return false;
  }
  consumer.StartDocument();
  reader->Parse();
  // A stream that broke off leaves its elements open; there is nothing to close them for.
  if (reader->Failed()) return false;
  consumer.EndDocument();
  return input.GetLastError().IsSuccess();
}
