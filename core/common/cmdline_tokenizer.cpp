// Command-line tokenizer: a character-level event source and the driver that builds tokens.
#define COMMON_SOURCE_NAME "cmdline_tokenizer"

#include "core/common/cmdline_tokenizer.h"

#include <string>
#include <utility>
#include <vector>

#include "core/common/error.h"
#include "core/common/localized_text.h"

namespace Common {
namespace {

enum class TokenizerEventKind { kCharacter = 0, kQuote = 1, kSeparator = 2, kEnd = 3 };

struct TokenizerEvent {
  TokenizerEventKind kind;
  char16_t character;
};

enum class QuoteState { kNone, kSingle, kDouble };

[[noreturn]] void ThrowMalformed(const char* function, std::uint32_t line) {
  throw Error(kMalformedCommandLineError, GetLocalizedText(MessageKey::CommandLineMalformed),
              ERROR_LOCATION_AT(function, line));
}

class Tokenizer {
 public:
  Tokenizer(const char16_t* text, std::int32_t style)
      : text_(text), shell_(style == kShellCommandLine) {}

  std::vector<String> Run() {
    TokenizerEvent event = Get();
    while (true) {
      while (event.kind == TokenizerEventKind::kSeparator) event = Get();
      if (event.kind == TokenizerEventKind::kEnd) break;
      String& token = tokens_.emplace_back();
      while (true) {
        if (event.kind == TokenizerEventKind::kCharacter) {
          token.push_back(event.character);
          event = Get();
        } else if (event.kind == TokenizerEventKind::kQuote) {
          event = ReadUntilQuote(token);
        } else {
          break;
        }
      }
    }
    return std::move(tokens_);
  }

 private:
  static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

  static TokenizerEvent Character(char16_t c) { return {TokenizerEventKind::kCharacter, c}; }
  static TokenizerEvent Quote(char16_t c) { return {TokenizerEventKind::kQuote, c}; }

  // Reads the rest of a quoted part into `token`; answers the first event after it.
  TokenizerEvent ReadUntilQuote(String& token) {
    while (true) {
      const TokenizerEvent event = Get();
      if (event.kind == TokenizerEventKind::kEnd) ThrowMalformed("ReadUntilQuote", 377);
      if (event.kind != TokenizerEventKind::kQuote) {
        token.push_back(event.character);
        continue;
      }
      // A closing mark right before an opening one stands for one quote mark.
      const TokenizerEvent after = Get();
      if (after.kind != TokenizerEventKind::kQuote) return after;
      token.push_back(after.character);
    }
  }

  // One event; the position stays on the terminating zero.
  TokenizerEvent Get() {
    const char16_t c = text_[position_];
    if (c == u'\0') return {TokenizerEventKind::kEnd, c};
    ++position_;
    if (escapeEnd_ != kNoPosition) return TakeEscaped();
    switch (c) {
      case u' ':
      case u'\t':
        if (quote_ == QuoteState::kNone) return {TokenizerEventKind::kSeparator, c};
        return Character(c);
      case u'"':
        return Toggle(QuoteState::kDouble, c);
      case u'\'':
        if (!shell_) return Character(c);
        return Toggle(QuoteState::kSingle, c);
      case u'\\':
        return shell_ ? ShellBackslash(c) : WindowsBackslash(c);
      default:
        return Character(c);
    }
  }

  // A quote mark opens a part of its kind, closes the open part of its kind, and is a
  // plain character inside a part of the other kind.
  TokenizerEvent Toggle(QuoteState kind, char16_t c) {
    if (quote_ == QuoteState::kNone) {
      quote_ = kind;
      return Quote(c);
    }
    if (quote_ == kind) {
      quote_ = QuoteState::kNone;
      return Quote(c);
    }
    return Character(c);
  }

  // The character after the current one, taken literally.
  TokenizerEvent TakeEscaped() {
    const char16_t taken = text_[position_];
    if (taken == u'\0') ThrowMalformed("Get", 96);
    if (position_ >= escapeEnd_) escapeEnd_ = kNoPosition;
    ++position_;
    return Character(taken);
  }

  // Outside quotes a backslash takes any next character literally; inside double quotes
  // only a quote mark or a backslash; inside single quotes it is a plain character.
  TokenizerEvent ShellBackslash(char16_t c) {
    if (quote_ == QuoteState::kSingle) return Character(c);
    const char16_t next = text_[position_];
    if (quote_ == QuoteState::kDouble && next != u'"' && next != u'\\') return Character(c);
    if (next == u'\0') ThrowMalformed("Get", 96);
    ++position_;
    return Character(next);
  }

  // Backslashes are special only in a run that a double quote mark follows: each pair
  // gives one backslash, and an odd last one makes the quote mark a plain character.
  TokenizerEvent WindowsBackslash(char16_t c) {
    const std::size_t start = position_ - 1;
    if (start < plainRunEnd_) return Character(c);
    std::size_t end = position_;
    while (text_[end] == u'\\') ++end;
    if (text_[end] != u'"') {
      // Remembered, so that a long run is scanned once and not once per backslash.
      plainRunEnd_ = end;
      return Character(c);
    }
    escapeEnd_ = end - 1;
    return TakeEscaped();
  }

  const char16_t* text_;
  std::size_t position_ = 0;
  bool shell_;
  QuoteState quote_ = QuoteState::kNone;
  // While set, the position of the last backslash of a Windows run still being paired.
  std::size_t escapeEnd_ = kNoPosition;
  // End of the last backslash run seen not to be followed by a quote mark.
  std::size_t plainRunEnd_ = 0;
  std::vector<String> tokens_;
};

}  // namespace

std::unique_ptr<TokenEnumerator> TokenizeCommandLine(const char16_t* text, std::int32_t style) {
  if (text == nullptr) return CreateTokenEnumerator({});
  return CreateTokenEnumerator(Tokenizer(text, style).Run());
}

}  // namespace Common
