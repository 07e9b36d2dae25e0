// The text XML writer: element layout, comments, CDATA sections and character escapes.
#include "core/xml/xml_writer.h"

#include <cstdio>

#include "core/common/string_utils.h"

namespace {

constexpr char16_t kZeroWidthSpace = 0x200B;
constexpr char16_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The units of one character as UTF-8.
void AppendUtf8(std::string& out, const char16_t* units, std::size_t count) {
  std::string bytes;
  Common::ConvertUtf16ToUtf8(bytes, units, count);
  out += bytes;
}

// The character at `i`: a well-formed surrogate pair joined, anything else one unit.
// `length` receives the number of units taken.
char32_t CharacterAt(const Common::String& text, std::size_t i, std::size_t& length) {
  const char16_t unit = text[i];
  if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    length = 2;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  length = 1;
  return unit;
}

// CharacterAt has already joined well-formed pairs, so a value still in this range has no partner.
bool IsLoneSurrogate(char32_t character) { return character >= 0xD800 && character <= 0xDFFF; }
bool IsNonCharacter(char32_t character) { return character == 0xFFFE || character == 0xFFFF; }

// A text with a line feed, no "]]>" and only characters that the CDATA reader gives back.
bool FitsCdata(const Common::String& text) {
  if (text.find(u'\n') == Common::String::npos || text.find(u"]]>") != Common::String::npos) {
    return false;
  }
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    const char32_t character = CharacterAt(text, i, length);
    // A carriage return is refused as well, because the reader drops it inside a section; such a
    // text is written with references instead.
    if (character < 0x20 && character != u'\t' && character != u'\n') return false;
    if (IsLoneSurrogate(character) || IsNonCharacter(character)) return false;
  }
  return true;
}

void AppendCdata(std::string& out, const Common::String& text) {
  out += "<![CDATA[";
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    const char32_t character = CharacterAt(text, i, length);
    if (character == u'\n') {
      // The reader drops the carriage return again, so the text comes back with its single line
      // feed. The caller must have checked the text with FitsCdata, as nothing is escaped here.
      out += "\r\n";
    } else {
      AppendUtf8(out, text.data() + i, length);
    }
  }
  out += "]]>";
}

void AppendComment(std::string& out, const Common::String& text) {
  out += "<!-- ";
  char32_t previous = 0;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    const char32_t character = CharacterAt(text, i, length);
    if (character == u'\n') {
      out += "\r\n";
    } else if (IsLoneSurrogate(character) || IsNonCharacter(character)) {
      // A comment has no character references, so what cannot be written as UTF-8 text is
      // replaced, not escaped.
      AppendUtf8(out, &kReplacementCharacter, 1);
    } else {
      // "--" would end the comment.
      if (character == u'-' && previous == u'-') AppendUtf8(out, &kZeroWidthSpace, 1);
      AppendUtf8(out, text.data() + i, length);
    }
    previous = character;
  }
  out += " -->";
}

void AppendTabs(std::string& out, int count) {
  if (count > 0) out.append(static_cast<std::size_t>(count), '\t');
}

void AppendLineBreak(std::string& out, int tabs) {
  out += "\r\n";
  AppendTabs(out, tabs);
}

class ElementWriter {
 public:
  explicit ElementWriter(o_file& output) : output_(output) {}

  // `preserve`: an ancestor holds xml:space="preserve", so the reader keeps every blank and
  // line break of the content.
  void Write(const XmlNode& element, int level, bool preserve) {
    // Only the first text segment of a comment is written; its attributes and children are not.
    if (element.Name == "!--" && !element.Text.empty()) {
      AppendComment(pending_, element.Text.front());
      return;
    }
    const auto space = element.Attributes.find("xml:space");
    // Once set, preserve stays on for the whole subtree; another xml:space value further down does
    // not end it. ParseXmlElement treats it the same way.
    if (space != element.Attributes.end() && space->second == u"preserve") preserve = true;
    // Indentation inside would come back as text.
    if (preserve) level = -1;
    pending_ += '<';
    pending_ += element.Name;
    for (const auto& [name, value] : element.Attributes) {
      pending_ += ' ';
      pending_ += name;
      pending_ += "=\"";
      WriteXmlText(pending_, value, true);
      pending_ += '"';
    }
    // One text segment means no children. An indented root is kept out of the compact form, so an
    // empty one is written as a start tag, a line break and an end tag.
    if (level != 0 && element.Text.size() == 1) {
      WriteCompact(element, level);
    } else {
      pending_ += '>';
      if (preserve) {
        WritePreservedContent(element);
      } else {
        WriteContent(element, level);
      }
    }
  }

  // Hands the text gathered so far to the output.
  void Flush() {
    if (!pending_.empty()) output_.Write(pending_.data(), pending_.size());
    pending_.clear();
  }

 private:
  void WriteCompact(const XmlNode& element, int level) {
    const Common::String& text = element.Text.front();
    if (text.empty()) {
      pending_ += level >= 0 ? " />" : "/>";
      return;
    }
    pending_ += '>';
    WriteXmlText(pending_, text, false);
    WriteEndTag(element);
  }

  // No line break may stand for a blank here: every segment is written as it stands.
  void WritePreservedContent(const XmlNode& element) {
    for (std::size_t i = 0; i < element.Text.size(); ++i) {
      WriteXmlText(pending_, element.Text[i], false);
      if (i < element.Children.size()) WriteChild(*element.Children[i], -1, true);
    }
    WriteEndTag(element);
  }

  // At level 0 an element r with text "a ", an empty child b and an empty last segment becomes
  // <r>, a line with a tab and "a", a line with a tab and <b />, then </r>. At level -1
  // `innerTabs` is 0, so line breaks that stand for blanks carry no tabs.
  void WriteContent(const XmlNode& element, int level) {
    const int inner = level >= 0 ? level + 1 : -1;
    const int innerTabs = level + 1;
    for (std::size_t i = 0; i < element.Text.size(); ++i) {
      const XmlNode* child = i < element.Children.size() ? element.Children[i].get() : nullptr;
      Common::String segment = element.Text[i];
      bool lineBreakAfter = level >= 0;
      if (segment.empty()) {
        if (child == nullptr) {
          // No tabs here, because the AppendTabs after the loop indents the end tag. The reader
          // drops whitespace in front of an end tag.
          if (level >= 0) AppendLineBreak(pending_, 0);
          break;
        }
        if (level >= 0) AppendLineBreak(pending_, innerTabs);
        WriteChild(*child, inner, false);
        continue;
      }
      if (child != nullptr && segment.back() == u' ') {
        // The line break reads back as the blank.
        segment.pop_back();
        // This holds without indentation too: "a " before a child is written as "a" and a line
        // break, which reads back as the blank.
        lineBreakAfter = true;
        if (segment.empty()) {
          AppendLineBreak(pending_, innerTabs);
          WriteChild(*child, inner, false);
          continue;
        }
      }
      // A leading blank after a child can also become a line break. In segment 0 the reader would
      // drop that break as the start of the content, and a lone blank in the last segment would
      // vanish before the end tag, so WriteXmlText writes both as references.
      if (i != 0 && segment.size() > 1 && segment.front() == u' ') {
        segment.erase(0, 1);
        AppendLineBreak(pending_, innerTabs);
      } else if (level >= 0) {
        AppendLineBreak(pending_, innerTabs);
      }
      WriteXmlText(pending_, segment, false);
      // Before a child the break carries the child's indentation; after the last text it carries
      // none, since the end tag gets its tabs below.
      if (lineBreakAfter) AppendLineBreak(pending_, child != nullptr ? innerTabs : 0);
      if (child != nullptr) WriteChild(*child, inner, false);
    }
    AppendTabs(pending_, level);
    WriteEndTag(element);
  }

  void WriteChild(const XmlNode& child, int level, bool preserve) {
    // Handing over the text before each child keeps `pending_` from growing to the size of the
    // whole document.
    Flush();
    Write(child, level, preserve);
  }

  void WriteEndTag(const XmlNode& element) {
    pending_ += "</";
    pending_ += element.Name;
    pending_ += '>';
  }

  o_file& output_;
  std::string pending_;
};

}  // namespace

void WriteXmlElement(const XmlNode& element, o_file& output, int level) {
  ElementWriter writer(output);
  writer.Write(element, level, false);
  // Write leaves the text after the last child, or a childless element as a whole, in `pending_`,
  // so this Flush is needed to complete the output.
  writer.Flush();
}

void WriteXmlText(std::string& out, const Common::String& text, bool attributeMode) {
  if (text.empty()) return;
  // Attribute values cannot hold a CDATA section, so their line feeds go out as "&#10;".
  if (!attributeMode && FitsCdata(text)) {
    AppendCdata(out, text);
    return;
  }
  // A blank survives the reader only after a character written as itself.
  bool previousPlain = false;
  bool previousBlank = false;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    const char32_t character = CharacterAt(text, i, length);
    const bool last = i + length == text.size();
    bool plain = false;
    if (character == u'<') {
      out += "&lt;";
    } else if (character == u'&') {
      out += "&amp;";
    } else if (attributeMode && character == u'"') {
      out += "&quot;";
    } else if (character == u' ') {
      // A blank is written as itself only between characters that keep it alive. "a  b" becomes "a
      // &#32;b", because the reader would fold two plain blanks into one; a first or last blank
      // becomes a reference, as it would be dropped.
      plain = previousPlain && !previousBlank && !last;
      // The reader takes a reference as text and not as whitespace, so this blank is neither
      // folded nor dropped.
      out += plain ? " " : "&#32;";
    } else if (character < 0x21 || IsLoneSurrogate(character) || IsNonCharacter(character)) {
      char reference[16];
      // The values here are at most 65535, so the longest result is "&#65535;", eight characters
      // and the NUL.
      std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(character));
      out += reference;
    } else {
      AppendUtf8(out, text.data() + i, length);
      plain = true;
    }
    previousPlain = plain;
    previousBlank = character == u' ';
  }
}
