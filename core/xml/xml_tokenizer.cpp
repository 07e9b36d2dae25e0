// The streaming tokenizer of text XML: modes, whitespace state, references and strict UTF-8.
#include "core/xml/xml_tokenizer.h"

#include <cstring>

namespace {

// After the first four bytes the input is read in pieces of this size.
constexpr std::size_t kPieceSize = 32768;
constexpr std::size_t kStartPieceSize = 4;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsWhitespace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names are ASCII only: a byte from 0x80 up neither starts nor continues one.
bool IsNameStart(unsigned char c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// The control characters that an attribute value refuses.
bool IsRefusedControl(unsigned char c) { return c < 0x20 && !IsWhitespace(c); }

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Values above U+FFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits
// 0x3D give D83D and whose low ten bits 0x200 give DE00.
void AppendCodePoint(Common::String& text, char32_t value) {
  if (value > 0xFFFF) {
    value -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 | (value >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 | (value & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(value));
  }
}

}  // namespace

XmlTokenizer::XmlTokenizer(i_file& input) : input_(input) { token_ = Scan(); }

void XmlTokenizer::Next() {
  if (token_ != XmlToken::End) token_ = Scan();
}

XmlToken XmlTokenizer::Scan() {
  // Name and text live only as long as their token, so a caller that needs one after Next has to
  // copy it.
  name_.clear();
  text_.clear();
  switch (mode_) {
    case kStart:
      return ScanStart();
    case kContent:
    case kComment:
    case kProcessingInstruction:
    case kDoctype:
      return ScanContent();
    case kTag:
      return ScanTag();
    case kDoubleQuoted:
      return ScanAttributeValue('"');
    case kSingleQuoted:
      return ScanAttributeValue('\'');
    case kCdata:
      return ScanCdata();
  }
  return XmlToken::Error;
}

unsigned char XmlTokenizer::Peek(std::size_t offset) {
  while (scan_ + offset >= buffer_.size()) {
    if (endOfInput_) return 0;
    // Only the unconsumed part is kept.
    if (scan_ >= kPieceSize) {
      buffer_.erase(0, scan_);
      scan_ = 0;
    }
    // At the start no byte past the first four is taken from the input, which the binary
    // reader goes on with.
    const std::size_t piece = mode_ == kStart ? kStartPieceSize - buffer_.size() : kPieceSize;
    const std::size_t old = buffer_.size();
    buffer_.resize(old + piece);
    std::uint64_t count = 0;
    input_.Read(buffer_.data() + old, piece, count);
    // The buffer is cut back to what was really read, so that unfilled bytes are not taken for
    // NULs of the input.
    buffer_.resize(old + static_cast<std::size_t>(count < piece ? count : piece));
    if (count == 0) {
      // A failed read ends the input too; its error stays in the input.
      endOfInput_ = true;
      buffer_.push_back('\0');
    }
  }
  return static_cast<unsigned char>(buffer_[scan_ + offset]);
}

bool XmlTokenizer::LooksAt(const char* text) {
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (Peek(i) != static_cast<unsigned char>(text[i])) return false;
  }
  return true;
}

void XmlTokenizer::Advance() {
  const unsigned char c = Peek();
  if (c == '\t') {
    // A tab moves to the next multiple of eight: column 3 gives (3 | 7) + 1 = 8, and column 8
    // gives 16. Other bytes count one each, so a character of three UTF-8 bytes moves the column
    // by three.
    column_ = (column_ | 7) + 1;
  } else if (c == '\n') {
    ++line_;
    column_ = 0;
  } else {
    ++column_;
  }
  ++scan_;
}

void XmlTokenizer::Advance(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Advance();
}

XmlToken XmlTokenizer::Stop() {
  // The NUL that marks the end of the input is the buffer's last byte; one inside the
  // input is followed by more.
  if (Peek() == 0) {
    // Looking one byte further forces a read when the NUL is the last byte held, so that
    // endOfInput_ and the buffer size are settled before the test.
    Peek(1);
    if (endOfInput_ && scan_ + 1 == buffer_.size()) return XmlToken::End;
  }
  return XmlToken::Error;
}

void XmlTokenizer::BeginText() {
  text_.clear();
  // A run of whitespace is held back as kPending and only becomes a blank once text follows. For
  // "a  b" the pieces are "a" and " b".
  if (whitespace_ == kPending) text_.push_back(u' ');
  whitespace_ = kAfterText;
}

void XmlTokenizer::SkipWhitespace() {
  while (IsWhitespace(Peek())) Advance();
  // kAtStart is left as it is, which drops whitespace at the start of content or of an attribute
  // value. A second run while a blank is already pending adds nothing.
  if (whitespace_ == kAfterText) whitespace_ = kPending;
}

XmlToken XmlTokenizer::ReferencePiece() {
  BeginText();
  return ReadReference() ? XmlToken::TextPiece : XmlToken::Error;
}

XmlToken XmlTokenizer::ScanStart() {
  Peek(kStartPieceSize - 1);
  // The mode changes only after the four bytes are in the buffer. Both comparisons below fit into
  // them, so they cause no further read.
  mode_ = kContent;
  if (LooksAt("BXML")) {
    // Exactly the four bytes read so far are consumed; the input goes on after them.
    Advance(4);
    return XmlToken::BinaryMagic;
  }
  if (LooksAt("\xEF\xBB\xBF")) Advance(3);
  return ScanContent();
}

XmlToken XmlTokenizer::ScanContent() {
  for (;;) {
    if (mode_ != kContent) {
      // Skipping leaves the whitespace state alone, so in "a <!-- c --> b" the runs on both sides
      // of the comment merge into one blank.
      if (!SkipMarkup()) return Stop();
      mode_ = kContent;
    }
    const unsigned char c = Peek();
    if (IsWhitespace(c)) {
      if (preserve_) {
        // Under preserve the run is copied byte for byte, carriage returns included, and the state
        // becomes kAfterText, so no extra blank is added later.
        BeginText();
        while (IsWhitespace(Peek())) {
          text_.push_back(Peek());
          Advance();
        }
        return XmlToken::TextPiece;
      }
      SkipWhitespace();
      continue;
    }
    if (c == '&') return ReferencePiece();
    if (c == '<') {
      const unsigned char next = Peek(1);
      if (IsNameStart(next)) {
        // One call returns one token, so a pending blank needs a piece of its own: "a <b>" reads
        // as "a", " " and then the start tag. BeginText clears the pending state, which lets the
        // next call get past this test.
        if (whitespace_ == kPending) {
          // The blank comes first; the tag is read again by the next call.
          BeginText();
          return XmlToken::TextPiece;
        }
        Advance();
        ReadName();
        mode_ = kTag;
        whitespace_ = kAtStart;
        return XmlToken::StartTag;
      }
      if (next == '/' && IsNameStart(Peek(2))) {
        Advance(2);
        ReadName();
        mode_ = kTag;
        // This discards a pending blank, so "x </a>" ends with "x". It also makes whitespace after
        // the end tag count as a blank in the parent's content.
        whitespace_ = kAfterText;
        return XmlToken::EndTag;
      }
      if (LooksAt("<!--")) {
        Advance(4);
        mode_ = kComment;
        continue;
      }
      if (LooksAt("<!DOCTYPE") && IsWhitespace(Peek(9))) {
        Advance(9);
        mode_ = kDoctype;
        continue;
      }
      if (LooksAt("<![CDATA[")) {
        if (whitespace_ == kPending) {
          BeginText();
          return XmlToken::TextPiece;
        }
        Advance(9);
        mode_ = kCdata;
        whitespace_ = kAfterText;
        return ScanCdata();
      }
      // The XML declaration is skipped here like other processing instructions; its encoding is
      // not looked at, and the input is read as UTF-8 regardless.
      if (next == '?') {
        Advance(2);
        mode_ = kProcessingInstruction;
        continue;
      }
      return XmlToken::Error;
    }
    // The run stops at whitespace, a reference or "<", which the next call handles by its own
    // rule. A control character also stops it and then ends up in Stop.
    if (c > 0x20) {
      BeginText();
      while (Peek() > 0x20 && Peek() != '&' && Peek() != '<') {
        if (!DecodeCharacter()) return XmlToken::Error;
      }
      return XmlToken::TextPiece;
    }
    return Stop();
  }
}

bool XmlTokenizer::SkipMarkup() {
  // A document type declaration with an internal subset is refused.
  const bool refusesBracket = mode_ == kDoctype;
  const char* terminator = mode_ == kComment ? "-->" : mode_ == kDoctype ? ">" : "?>";
  const std::size_t length = std::strlen(terminator);
  for (;;) {
    if (LooksAt(terminator)) {
      Advance(length);
      return true;
    }
    const unsigned char c = Peek();
    // The NUL at the end of the input counts as a refused control character, which is what ends
    // this loop when the terminator never comes.
    if (IsRefusedControl(c) || (refusesBracket && c == '[')) return false;
    Advance();
  }
}

// The order of names, "=" and values is not checked here; ParseXmlElement does that. Whitespace is
// passed with plain Advance, so the state set by the start or end tag still holds when the content
// begins.
XmlToken XmlTokenizer::ScanTag() {
  while (IsWhitespace(Peek())) Advance();
  const unsigned char c = Peek();
  if (c == '/' && Peek(1) == '>') {
    Advance(2);
    mode_ = kContent;
    whitespace_ = kAfterText;
    return XmlToken::EmptyTagEnd;
  }
  if (IsNameStart(c)) {
    ReadName();
    return XmlToken::AttributeName;
  }
  if (c == '=') {
    Advance();
    while (IsWhitespace(Peek())) Advance();
    const unsigned char quote = Peek();
    if (quote != '"' && quote != '\'') return XmlToken::Error;
    Advance();
    mode_ = quote == '"' ? kDoubleQuoted : kSingleQuoted;
    // Leading whitespace of the value is dropped, and a blank still pending at the closing quote
    // is lost too: "  x  y " reads as "x y". The preserve setting has no say in attribute values.
    whitespace_ = kAtStart;
    return XmlToken::AttributeValueStart;
  }
  if (c == '>') {
    Advance();
    mode_ = kContent;
    return XmlToken::TagEnd;
  }
  return Stop();
}

XmlToken XmlTokenizer::ScanAttributeValue(unsigned char quote) {
  for (;;) {
    const unsigned char c = Peek();
    if (c == quote) {
      Advance();
      mode_ = kTag;
      // The value's text has left kAfterText or kPending behind. Without this reset, whitespace at
      // the start of the element's content would turn into a blank.
      whitespace_ = kAtStart;
      // The closing quote gives no token of its own; the token after it tells the caller that the
      // value is complete.
      return ScanTag();
    }
    if (IsWhitespace(c)) {
      SkipWhitespace();
      continue;
    }
    if (c == '&') return ReferencePiece();
    if (c == '<' || c < 0x20) return Stop();
    BeginText();
    // The other kind of quote is ordinary text. Whitespace ends the run so that SkipWhitespace can
    // fold it.
    for (unsigned char d = Peek(); d != quote && d != '&' && d != '<' && d > 0x20; d = Peek()) {
      if (!DecodeCharacter()) return XmlToken::Error;
    }
    return XmlToken::TextPiece;
  }
}

XmlToken XmlTokenizer::ScanCdata() {
  for (;;) {
    const unsigned char c = Peek();
    // The terminator is tested before a single "]" is taken as text. "a]b]]>" gives the pieces
    // "a", "]", "b" and an empty one for the end.
    if (LooksAt("]]>")) {
      Advance(3);
      mode_ = kContent;
      BeginText();
      return XmlToken::TextPiece;
    }
    if (c == ']' || c == '\t' || c == '\n') {
      Advance();
      BeginText();
      text_.push_back(c);
      return XmlToken::TextPiece;
    }
    // Carriage returns are dropped, so CR LF inside a section reads as one line feed.
    if (c == '\r') {
      Advance();
      continue;
    }
    if (c >= 0x20) {
      BeginText();
      while (Peek() >= 0x20 && Peek() != ']') {
        if (!DecodeCharacter()) return XmlToken::Error;
      }
      return XmlToken::TextPiece;
    }
    return Stop();
  }
}

void XmlTokenizer::ReadName() {
  while (IsNameChar(Peek())) {
    name_.push_back(static_cast<char>(Peek()));
    Advance();
  }
}

bool XmlTokenizer::DecodeCharacter() {
  const unsigned char lead = Peek();
  if (lead < 0x80) {
    if (lead < 0x20 && !IsWhitespace(lead)) return false;
    text_.push_back(lead);
    Advance();
    return true;
  }
  // The continuation bytes that may follow the lead, beside the usual 80-BF for the rest.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t continuations;
  char32_t value;
  // C0 and C1 are left out because they could only start overlong forms. The narrowed first
  // continuation does the rest: E0 and F0 exclude overlong forms, ED excludes surrogates and F4
  // excludes values above U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  Advance();
  for (std::size_t k = 0; k < continuations; ++k) {
    const unsigned char c = Peek();
    if (c < low || c > high) return false;
    // U+FFFE and U+FFFF are no characters.
    if (lead == 0xEF && k == 1 && value == 0x3FF && c >= 0xBE) return false;
    // Each continuation adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC. The narrowed
    // range holds for the first continuation only, hence the reset below.
    value = value << 6 | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
    Advance();
  }
  AppendCodePoint(text_, value);
  return true;
}

// Nothing is consumed until the whole reference has been recognised, so on failure the scan
// position still stands on "&".
bool XmlTokenizer::ReadReference() {
  struct Entity {
    const char* text;
    char16_t character;
  };
  static constexpr Entity kEntities[] = {
      {"&amp;", u'&'}, {"&apos;", u'\''}, {"&gt;", u'>'}, {"&lt;", u'<'}, {"&quot;", u'"'},
  };
  for (const Entity& entity : kEntities) {
    if (LooksAt(entity.text)) {
      Advance(std::strlen(entity.text));
      text_.push_back(entity.character);
      return true;
    }
  }
  if (Peek(1) != '#') return false;
  const bool hexadecimal = Peek(2) == 'x';
  const unsigned radix = hexadecimal ? 16 : 10;
  std::size_t at = hexadecimal ? 3 : 2;
  const std::size_t first = at;
  char32_t value = 0;
  for (;; ++at) {
    const int digit = HexDigit(Peek(at));
    // HexDigit accepts letters in decimal references too; the comparison with the radix is what
    // ends the number there.
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) break;
    value = value * radix + static_cast<char32_t>(digit);
    // Checking after each digit also keeps the 32-bit value from wrapping, however many digits
    // follow.
    if (value > kMaxCodePoint) return false;
  }
  // At least one digit and the semicolon are required, so "&#;" and "&#x;" fail. For "&#65;" `at`
  // ends at 4 and five bytes are consumed. Control characters and lone surrogates pass, which the
  // writer depends on to bring them back.
  if (at == first || Peek(at) != ';') return false;
  Advance(at + 1);
  AppendCodePoint(text_, value);
  return true;
}
