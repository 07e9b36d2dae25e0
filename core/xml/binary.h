// "BXML" version 1: the writer, and the builder of a document from the readers' events.
#pragma once

#include <vector>

#include "core/include/file/file.h"
#include "core/xml/simple_reader.h"
#include "core/xml/xml_node.h"

// Writes "BXML", version 1, the second header byte 1 and the root element with names
// interned by first use. True when the output holds no error afterwards and the whole
// document fitted the format: an element with more than 255 attributes keeps only its first
// 255 and makes the result false.
bool WriteBxml(const XmlNode* root, o_file& output);

// Builds the document into the caller's root pointer: the first element replaces what the
// pointer held, every later one becomes the last child of the innermost open element. An
// attribute keeps its first value.
class binary_reader final : public xml_reader_interface {
 public:
  explicit binary_reader(XmlDocument& root) : root_(root) {}

  void StartDocument() override;
  void EndDocument() override;
  void StartElement(const std::string& name) override;
  void EndElement() override;
  void Attribute(const std::string& name, const Common::String& value) override;
  void ElementText(const Common::String& text) override;

 private:
  XmlDocument& root_;
  // The open elements, innermost last.
  std::vector<XmlNode*> tagStack;
};
