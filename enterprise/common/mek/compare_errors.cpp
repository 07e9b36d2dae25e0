// The three-way order of error values.
#include "enterprise/common/mek/compare_errors.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Mek::Util {
namespace {

using Common::ErrorNode;

constexpr std::int32_t Sign(int value) noexcept { return (value > 0) - (value < 0); }

// One named field of two nodes: UTF-16 text, else narrow text, else the number.
std::int32_t CompareFieldValues(const ErrorNode* left, const ErrorNode* right,
                                const char* name) noexcept {
  const char16_t* leftWide = left->ops->GetWideTextField(left, name);
  const char16_t* rightWide = right->ops->GetWideTextField(right, name);
  if (leftWide || rightWide) {
    if (!rightWide) return 1;
    if (!leftWide) return -1;
    const std::u16string_view l(leftWide), r(rightWide);
    if (l.size() != r.size()) return l.size() < r.size() ? -1 : 1;
    // Bytes in storage order, each code unit low byte first.
    return Sign(std::memcmp(l.data(), r.data(), l.size() * sizeof(char16_t)));
  }
  const char* leftText = left->ops->GetTextField(left, name);
  const char* rightText = right->ops->GetTextField(right, name);
  if (leftText || rightText) {
    if (!rightText) return 1;
    if (!leftText) return -1;
    return Sign(std::strcmp(leftText, rightText));
  }
  // Numbers order from large to small. A signed comparison rather than the sign of a
  // wrapping difference keeps the order transitive for far-apart values.
  const std::int64_t l = left->ops->GetNumberField(left, name);
  const std::int64_t r = right->ops->GetNumberField(right, name);
  return l > r ? -1 : (l < r ? 1 : 0);
}

// Walks the comma lists in step; the text after the last comma ("$module") is never read.
std::int32_t CompareFields(const ErrorNode* left, const ErrorNode* right) {
  const char* leftNames = left->ops->GetFieldNames(left);
  const char* rightNames = right->ops->GetFieldNames(right);
  if (!leftNames || !rightNames) return leftNames ? 1 : (rightNames ? -1 : 0);
  std::string name;
  for (;;) {
    const char* leftComma = std::strchr(leftNames, ',');
    const char* rightComma = std::strchr(rightNames, ',');
    if (!leftComma || !rightComma) return leftComma ? 1 : (rightComma ? -1 : 0);
    const std::string_view l(leftNames, leftComma - leftNames);
    const std::string_view r(rightNames, rightComma - rightNames);
    // char_traits<char> compares as unsigned bytes, the shorter prefix first.
    if (const int order = l.compare(r); order != 0) return Sign(order);
    name.assign(l);
    if (const std::int32_t order = CompareFieldValues(left, right, name.c_str())) return order;
    leftNames = leftComma + 1;
    rightNames = rightComma + 1;
  }
}

// The node pairs whose fields are compared, kept without allocation for usual chains.
class NodePairs {
 public:
  void Push(const ErrorNode* left, const ErrorNode* right) {
    if (count_ < inline_.size()) {
      inline_[count_] = {left, right};
    } else {
      overflow_.push_back({left, right});
    }
    ++count_;
  }
  std::size_t Size() const noexcept { return count_; }
  std::pair<const ErrorNode*, const ErrorNode*> operator[](std::size_t i) const noexcept {
    return i < inline_.size() ? inline_[i] : overflow_[i - inline_.size()];
  }

 private:
  std::array<std::pair<const ErrorNode*, const ErrorNode*>, 8> inline_{};
  std::vector<std::pair<const ErrorNode*, const ErrorNode*>> overflow_;
  std::size_t count_ = 0;
};

}  // namespace

// Iterative, so that a long chain from outside cannot exhaust the stack. The nodes are
// borrowed from the two errors, which keep them alive and unchanged meanwhile.
std::int32_t CompareErrorChains(const Common::Error& left, const Common::Error& right) {
  const ErrorNode* l = left.GetHead();
  const ErrorNode* r = right.GetHead();
  NodePairs pairs;
  std::int32_t tail = 0;
  for (;; l = l->next, r = r->next) {
    if (!l) {
      tail = (!r || r->code == 0) ? 0 : -1;
      break;
    }
    if (!r) {
      tail = l->code != 0 ? 1 : 0;
      break;
    }
    if (l->code != r->code) {
      tail = l->code < r->code ? -1 : 1;
      break;
    }
    if (l->code == 0) break;
    pairs.Push(l, r);
  }
  if (tail != 0) return tail;
  for (std::size_t i = pairs.Size(); i-- > 0;) {
    const auto [leftNode, rightNode] = pairs[i];
    if (const std::int32_t order = CompareFields(leftNode, rightNode)) return order;
  }
  return 0;
}

std::int32_t CompareErrors(const View::ComplexValue<Common::Error>& left,
                           const View::ComplexValue<Common::Error>& right) {
  return CompareErrorChains(left.Get(), right.Get());
}

}  // namespace Mek::Util
