// The streaming tokenizer of text XML over UTF-8 input, with its own whitespace rules.
//
// The tokenizer reads its input in pieces and hands out one token at a time: tags, attribute
// names and values, and text pieces already decoded to UTF-16. Outside xml:space="preserve"
// whitespace at the start of an element's content and before an end tag disappears, and any
// other run of whitespace reads as one blank. Comments, processing instructions and a
// document type declaration without internal subset are skipped. Four bytes "BXML" at the
// very start are reported as a token of their own, so that the caller can hand the rest of
// the input to the binary reader.
#pragma once

#include <cstdint>
#include <string>

#include "core/common/string.h"
#include "core/include/file/file.h"

enum class XmlToken : std::uint32_t {
  End = 0,                  // the input ended where a token could start
  Error = 1,                // malformed input
  StartTag = 2,             // "<" and a name; the token name is the element name
  TagEnd = 3,               // ">" closing a start tag or an end tag
  EmptyTagEnd = 4,          // "/>"
  EndTag = 5,               // "</" and a name; the token name is the element name
  AttributeName = 6,        // a name inside a tag
  AttributeValueStart = 7,  // "=", optional whitespace and an opening quote
  TextPiece = 8,            // a run, one reference, a CDATA piece or a single blank
  BinaryMagic = 9,          // "BXML" at the very start of the input
};

class XmlTokenizer {
 public:
  // Reads the first token at once.
  explicit XmlTokenizer(i_file& input);
  XmlTokenizer(const XmlTokenizer&) = delete;
  XmlTokenizer& operator=(const XmlTokenizer&) = delete;

  // Reads the following token; nothing once the current token is End.
  void Next();

  XmlToken GetToken() const noexcept { return token_; }
  const std::string& GetName() const noexcept { return name_; }
  const Common::String& GetText() const noexcept { return text_; }
  void SetPreserve(bool preserve) noexcept { preserve_ = preserve; }

  // The scan position: line from 1, column from 0.
  std::uint32_t GetLine() const noexcept { return line_; }
  std::uint32_t GetColumn() const noexcept { return column_; }

 private:
  enum Mode : std::uint32_t {
    kStart = 0,
    kContent = 1,
    kCdata = 2,
    kTag = 3,
    kDoubleQuoted = 4,
    kSingleQuoted = 5,
    kComment = 6,
    kProcessingInstruction = 7,
    kDoctype = 8,
  };
  enum Whitespace : std::uint32_t { kAfterText = 0, kPending = 1, kAtStart = 2 };

  // The byte `offset` places after the scan position, reading more input as needed; 0 past
  // the end of the input.
  unsigned char Peek(std::size_t offset = 0);
  bool LooksAt(const char* text);
  // Consumes one byte, moving line and column.
  void Advance();
  void Advance(std::size_t count);
  // End at the end of the input, Error anywhere else.
  XmlToken Stop();
  // Empties the token text, putting the pending blank in first.
  void BeginText();
  // Skips a run of whitespace, which then stands for one blank unless it came at a start.
  void SkipWhitespace();
  // An entity or character reference as a text piece.
  XmlToken ReferencePiece();

  XmlToken Scan();
  XmlToken ScanStart();
  XmlToken ScanContent();
  XmlToken ScanTag();
  XmlToken ScanAttributeValue(unsigned char quote);
  XmlToken ScanCdata();
  // Skips a comment, processing instruction or document type declaration up to and
  // including its end; false at a byte the mode refuses.
  bool SkipMarkup();
  void ReadName();
  // Appends one character of a run to the text; false, standing on it, at a byte that does
  // not fit.
  bool DecodeCharacter();
  // "&...;" as one character appended to the text; false when malformed.
  bool ReadReference();

  i_file& input_;
  Mode mode_ = kStart;
  Whitespace whitespace_ = kAtStart;
  bool endOfInput_ = false;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 0;
  bool preserve_ = false;
  // Bytes read and not yet consumed start at `scan_`.
  std::string buffer_;
  std::size_t scan_ = 0;
  XmlToken token_ = XmlToken::End;
  std::string name_;
  Common::String text_;
};
