// Enumerators over a sequence of UTF-16 tokens, such as the arguments of a command line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/common/non_copyable.h"
#include "core/common/string.h"

namespace Common {

// Code of the error thrown for a position past the last token.
inline constexpr std::uint32_t kNoTokenError = 0xB;

// Walk: while IsValid(), take GetToken(), then Next(). GetToken and Next at the end throw
// a Common::Error with kNoTokenError.
class TokenEnumerator : private NonCopyable {
 public:
  virtual ~TokenEnumerator() = default;
  virtual bool IsValid() const = 0;
  virtual String GetToken() const = 0;
  virtual void Next() = 0;
};

// An enumerator over copies of the texts in [first, last), positioned on the first.
std::unique_ptr<TokenEnumerator> CreateTokenEnumerator(const char16_t* const* first,
                                                       const char16_t* const* last);
// The same, taking the tokens over.
std::unique_ptr<TokenEnumerator> CreateTokenEnumerator(std::vector<String> tokens);

}  // namespace Common
