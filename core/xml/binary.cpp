// "BXML" version 1: the writer with its name table, and the document builder of the readers.
#define COMMON_SOURCE_NAME "core/xml/binary"

#include "core/xml/binary.h"

#include <cstdint>
#include <map>
#include <string>

#include "core/common/assert.h"
#include "core/common/string_utils.h"

namespace {

constexpr char kHeader[] = {'B', 'X', 'M', 'L', 1, 1};
constexpr std::size_t kMaxAttributes = 255;

class BxmlWriter {
 public:
  explicit BxmlWriter(o_file& output) : output_(output) {}

  // False when an element had to lose attributes.
  bool WriteElement(const XmlNode* tag) {
    bool whole = true;
    WriteName(tag->Name);
    std::size_t attributes = tag->Attributes.size();
    if (!COMMON_ASSERT(tag->Attributes.size() <= 255)) {
      attributes = kMaxAttributes;
      whole = false;
    }
    WriteByte(static_cast<std::uint8_t>(attributes));
    for (auto at = tag->Attributes.begin(); attributes-- != 0; ++at) {
      WriteName(at->first);
      WriteString(at->second);
    }
    // The count follows the children, so that the stream stays readable whatever the
    // segments are.
    COMMON_ASSERT(tag->Text.size() == (tag->Children.size() + 1));
    WriteVarint(static_cast<std::uint32_t>(tag->Children.size() + 1));
    WriteString(SegmentAt(tag, 0));
    for (std::size_t i = 0; i < tag->Children.size(); ++i) {
      whole = WriteElement(tag->Children[i].get()) && whole;
      WriteString(SegmentAt(tag, i + 1));
    }
    return whole;
  }

  void WriteBytes(const void* data, std::size_t size) { output_.Write(data, size); }

 private:
  static const Common::String& SegmentAt(const XmlNode* tag, std::size_t i) {
    static const Common::String kEmpty;
    return i < tag->Text.size() ? tag->Text[i] : kEmpty;
  }

  void WriteByte(std::uint8_t value) { WriteBytes(&value, 1); }

  // One byte at a time; once the output failed, the rest of the number is not offered.
  void WriteVarint(std::uint32_t value) {
    do {
      if (!output_.GetLastError().IsSuccess()) return;
      const auto low = static_cast<std::uint8_t>(value & 0x7F);
      value >>= 7;
      WriteByte(value != 0 ? low | 0x80 : low);
    } while (value != 0);
  }

  void WriteCounted(const std::string& bytes) {
    WriteVarint(static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty()) WriteBytes(bytes.data(), bytes.size());
  }

  void WriteName(const std::string& name) {
    const auto [entry, added] = names_.emplace(name, nextIndex_);
    WriteVarint(entry->second);
    if (!added) return;
    ++nextIndex_;
    WriteCounted(name);
  }

  // Up to the first U+0000.
  void WriteString(const Common::String& text) {
    std::string bytes;
    Common::ConvertUtf16ToUtf8(bytes, text.c_str());
    WriteCounted(bytes);
  }

  o_file& output_;
  std::map<std::string, std::uint32_t> names_;
  std::uint32_t nextIndex_ = 0;
};

}  // namespace

bool WriteBxml(const XmlNode* root, o_file& output) {
  if (root == nullptr) return false;
  BxmlWriter writer(output);
  writer.WriteBytes(kHeader, sizeof kHeader);
  const bool whole = writer.WriteElement(root);
  return whole && output.GetLastError().IsSuccess();
}

void binary_reader::StartDocument() { tagStack.clear(); }

void binary_reader::EndDocument() { COMMON_ASSERT(!tagStack.size()); }

void binary_reader::StartElement(const std::string& name) {
  auto element = std::make_unique<XmlNode>(name);
  XmlNode* opened = element.get();
  if (tagStack.empty()) {
    root_ = std::move(element);
  } else {
    XmlNode& parent = *tagStack.back();
    parent.InsertChild(parent.Text.size(), std::move(element));
  }
  tagStack.push_back(opened);
}

void binary_reader::EndElement() {
  if (COMMON_ASSERT(tagStack.size())) tagStack.pop_back();
}

void binary_reader::Attribute(const std::string& name, const Common::String& value) {
  if (!COMMON_ASSERT(tagStack.size())) return;
  tagStack.back()->Attributes.emplace(name, value);
}

void binary_reader::ElementText(const Common::String& text) {
  if (!COMMON_ASSERT(tagStack.size())) return;
  if (!COMMON_ASSERT(tagStack.back()->Text.size())) return;
  tagStack.back()->Text.back() = text;
}
