// Enumerator over a vector of UTF-16 tokens.
#define COMMON_SOURCE_NAME "token_enum"

#include "core/common/token_enum.h"

#include "core/common/error.h"
#include "core/common/localized_text.h"

namespace Common {
namespace {

class TokenEnumeratorImpl final : public TokenEnumerator {
 public:
  explicit TokenEnumeratorImpl(std::vector<String> tokens) : tokens_(std::move(tokens)) {}

  bool IsValid() const override { return position_ < tokens_.size(); }

  String GetToken() const override {
    if (!IsValid()) {
      throw Error(kNoTokenError, GetLocalizedText(MessageKey::TokenEnumeratorPastEnd),
                  ERROR_LOCATION_AT("GetToken", 96));
    }
    return tokens_[position_];
  }

  void Next() override {
    if (!IsValid()) {
      throw Error(kNoTokenError, GetLocalizedText(MessageKey::TokenEnumeratorPastEnd),
                  ERROR_LOCATION_AT("Next", 105));
    }
    ++position_;
  }

 private:
  std::vector<String> tokens_;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<TokenEnumerator> CreateTokenEnumerator(const char16_t* const* first,
                                                       const char16_t* const* last) {
  return CreateTokenEnumerator(std::vector<String>(first, last));
}

std::unique_ptr<TokenEnumerator> CreateTokenEnumerator(std::vector<String> tokens) {
  return std::make_unique<TokenEnumeratorImpl>(std::move(tokens));
}

}  // namespace Common
