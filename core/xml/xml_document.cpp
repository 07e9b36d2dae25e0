// Loading and saving whole XML documents: the element parser and the two document forms.
#include "core/xml/xml_document.h"

#include "core/xml/binary.h"
#include "core/xml/xml_tokenizer.h"
#include "core/xml/xml_writer.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";

}  // namespace

namespace Detail {

bool ParseXmlElement(XmlTokenizer& tokenizer, XmlNode& element, bool preserve,
                     std::uint32_t depth) {
  // `depth` counts this element and the root comes in with 1, so 256 nested elements load and the
  // 257th fails before the recursion goes deeper.
  if (depth > kMaxXmlDepth) return false;
  // xml:space holds for the element's content only: what follows its end is read as the
  // parent reads.
  const bool parentPreserve = preserve;
  for (;;) {
    switch (tokenizer.GetToken()) {
      case XmlToken::EmptyTagEnd:
        // Next scans the following token at once, and that token already belongs to the parent's
        // content, so the parent's setting must be back before the call.
        tokenizer.SetPreserve(parentPreserve);
        tokenizer.Next();
        return true;
      case XmlToken::AttributeName: {
        const std::string name = tokenizer.GetName();
        if (element.Attributes.count(name) != 0) return false;
        tokenizer.Next();
        if (tokenizer.GetToken() != XmlToken::AttributeValueStart) return false;
        // The entry is made before a piece is read, so a="" gives an empty value rather than no
        // attribute. No token marks the closing quote: the loop ends at whatever token follows the
        // value, and the outer loop then handles that one.
        Common::String& value = element.Attributes[name];
        for (tokenizer.Next(); tokenizer.GetToken() == XmlToken::TextPiece; tokenizer.Next()) {
          value += tokenizer.GetText();
        }
        if (name == "xml:space" && value == u"preserve") {
          preserve = true;
          tokenizer.SetPreserve(true);
        }
        continue;
      }
      case XmlToken::TagEnd:
        break;
      default:
        return false;
    }
    break;
  }
  for (tokenizer.Next();;) {
    switch (tokenizer.GetToken()) {
      case XmlToken::TextPiece:
        // AppendChild adds an empty segment after the new child, so the last segment is the text
        // behind the latest child and the pieces are joined there.
        element.Text.back() += tokenizer.GetText();
        tokenizer.Next();
        break;
      case XmlToken::StartTag: {
        XmlNode* child = element.AppendChild(tokenizer.GetName());
        tokenizer.Next();
        // On success the child has read past its own end, and the current token is the one that
        // follows it in this element's content.
        if (!ParseXmlElement(tokenizer, *child, preserve, depth + 1)) return false;
        break;
      }
      case XmlToken::EndTag:
        if (tokenizer.GetName() != element.Name) return false;
        tokenizer.Next();
        if (tokenizer.GetToken() != XmlToken::TagEnd) return false;
        tokenizer.SetPreserve(parentPreserve);
        tokenizer.Next();
        return true;
      default:
        return false;
    }
  }
}

}  // namespace Detail

bool LoadXml(XmlDocument& root, i_file& input, std::uint32_t& line, std::uint32_t& column) {
  root.reset();
  XmlTokenizer tokenizer(input);
  bool loaded = false;
  if (tokenizer.GetToken() == XmlToken::StartTag) {
    root = std::make_unique<XmlNode>(tokenizer.GetName());
    tokenizer.Next();
    // After the root only whitespace and skipped markup may come before End. The input's error is
    // checked as well, because the tokenizer reports a failed read as a plain end of input.
    loaded = Detail::ParseXmlElement(tokenizer, *root, false, 1) &&
             tokenizer.GetToken() == XmlToken::End && input.GetLastError().IsSuccess();
  } else if (tokenizer.GetToken() == XmlToken::BinaryMagic) {
    binary_reader reader(root);
    loaded = ReadBxml(input, reader);
  }
  line = tokenizer.GetLine();
  column = tokenizer.GetColumn() + 1;
  return loaded;
}

void SaveXml(const XmlNode* root, o_file& output, std::uint32_t flags) {
  if (root == nullptr) return;
  if ((flags & SaveXmlFlags::Binary) != 0) {
    WriteBxml(root, output);
  } else {
    if ((flags & SaveXmlFlags::ByteOrderMark) != 0) {
      output.Write(kByteOrderMark, sizeof kByteOrderMark - 1);
    }
    if ((flags & SaveXmlFlags::NoDeclaration) == 0) {
      output.Write(kDeclaration, sizeof kDeclaration - 1);
    }
    // Level 0 starts the indentation at the root; -1 turns it off for the whole tree.
    WriteXmlElement(*root, output, (flags & SaveXmlFlags::Indent) != 0 ? 0 : -1);
    output.Write("\r\n", 2);
  }
  output.Flush();
}
