// Loading and saving whole XML documents, as text or as "BXML", through the file interfaces.
//
// LoadXml tells the two forms apart by their first bytes and builds an XmlNode tree; SaveXml
// writes a tree as text (indented or not, with or without byte-order mark and declaration)
// or as "BXML". Neither makes an error of its own: a load answers false with the place where
// it stopped, and a save leaves its failures in the output's last error.
#pragma once

#include <cstdint>

#include "core/include/file/file.h"
#include "core/xml/xml_node.h"

class XmlTokenizer;

// Bits of the flags word of SaveXml.
namespace SaveXmlFlags {
inline constexpr std::uint32_t Indent = 1;         // one element per line, indented by tabs
inline constexpr std::uint32_t ByteOrderMark = 2;  // EF BB BF first
inline constexpr std::uint32_t NoDeclaration = 4;  // no XML declaration
inline constexpr std::uint32_t Binary = 8;         // "BXML"; the other bits are ignored
}  // namespace SaveXmlFlags

// Documents from outside are read by recursion, one level per element; deeper ones fail.
inline constexpr std::uint32_t kMaxXmlDepth = 256;

// Replaces `root` by the document read from the input's current position. True when a
// whole document was read and the input holds no error. `line` (from 1) and `column` (from
// 1) give the scan position, after a failure the place where reading stopped; `root` then
// holds whatever part of the tree was built.
bool LoadXml(XmlDocument& root, i_file& input, std::uint32_t& line, std::uint32_t& column);

// Writes the document, nothing for a null root, and ends with Flush.
void SaveXml(const XmlNode* root, o_file& output, std::uint32_t flags);

namespace Detail {

// Reads the rest of `element`, made from its start tag, with the token after the tag's
// name current; `depth` counts `element` itself.
bool ParseXmlElement(XmlTokenizer& tokenizer, XmlNode& element, bool preserve, std::uint32_t depth);

}  // namespace Detail
