// The text XML writer: elements with or without indentation, and escapes that read back.
#pragma once

#include <string>

#include "core/common/string.h"
#include "core/include/file/file.h"
#include "core/xml/xml_node.h"

// Writes `element` and everything below it. At level -1 nothing is indented; from level 0
// on every child stands on a line of its own, one tab deeper than its parent, except inside
// an element with xml:space="preserve", whose content is written as it stands.
void WriteXmlElement(const XmlNode& element, o_file& output, int level);

// Appends `text` as UTF-8 with the escapes that make the reader give it back unchanged:
// in element mode a text with line feeds becomes a CDATA section where it can, blanks that
// the reader would fold become "&#32;", and characters the reader would drop or refuse
// become references. Attribute mode also escapes the double quote and never uses CDATA.
void WriteXmlText(std::string& out, const Common::String& text, bool attributeMode);
