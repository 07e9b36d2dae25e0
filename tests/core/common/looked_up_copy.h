// A copy of a read-back error chain that the writer has to ask field by field.
#pragma once

#include <cstdlib>
#include <cstring>

#include "core/common/error.h"

namespace Common::Testing {

// Each node is a byte copy of its record under a table of the same operations at another
// address, so SerializeError treats it as a node of an unknown kind and writes what the
// field lookups answer: the reference for the writer's walk over read-back nodes.
inline Error LookedUpCopy(const Error& error) {
  const ErrorNode* head = error.GetHead();
  if (head == nullptr) return Error();
  static const ErrorNodeOps ops = *head->ops;
  ErrorNode* first = nullptr;
  ErrorNode** link = &first;
  for (const ErrorNode* node = head; node != nullptr; node = node->next) {
    auto* copy = static_cast<ErrorNode*>(std::malloc(node->size));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, node, node->size);
    copy->count = link == &first ? 0 : 1;
    copy->ops = &ops;
    copy->next = nullptr;
    *link = copy;
    link = &copy->next;
  }
  return Error(first);
}

}  // namespace Common::Testing
