// One element of an XML document: name, attributes, child elements and the text around them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/common/string.h"

// An element owns its children. `Text` always holds one segment more than `Children`:
// segment 0 is the text before the first child, segment i+1 the text after child i. An
// element named "!--" with a text segment is written as a comment.
struct XmlNode {
  XmlNode() : Text(1) {}
  explicit XmlNode(std::string name) : Name(std::move(name)), Text(1) {}
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  // The value, or `fallback` when the attribute is absent.
  Common::String GetAttribute(const std::string& name, const Common::String& fallback) const;
  // Replaces the value or adds the attribute.
  void SetAttribute(const std::string& name, Common::String value);

  // Takes `child` and puts it after segment `position - 1`, followed by a new empty segment;
  // at position 0 the child goes first, after a new empty segment. A position past the end
  // appends. Answers the child.
  XmlNode* InsertChild(std::size_t position, std::unique_ptr<XmlNode> child);
  // A new child element of that name appended after the last segment.
  XmlNode* AppendChild(std::string name);
  // Hands `child` to the caller and joins the segments around it so that a blank between
  // the texts is neither lost nor doubled; null when this element does not hold it.
  std::unique_ptr<XmlNode> RemoveChild(const XmlNode* child);

  std::string Name;
  // Ordered by the bytes of the names; a name that is a prefix of another comes first.
  std::map<std::string, Common::String> Attributes;
  std::vector<std::unique_ptr<XmlNode>> Children;
  std::vector<Common::String> Text;
  XmlNode* Parent = nullptr;
};

// What a loaded document is handed out as: the root element, or null for no document.
using XmlDocument = std::unique_ptr<XmlNode>;
