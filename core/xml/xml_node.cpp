// One element of an XML document: attribute access and the insertion and removal of children.
#include "core/xml/xml_node.h"

#include <algorithm>

Common::String XmlNode::GetAttribute(const std::string& name,
                                     const Common::String& fallback) const {
  const auto found = Attributes.find(name);
  return found == Attributes.end() ? fallback : found->second;
}

void XmlNode::SetAttribute(const std::string& name, Common::String value) {
  Attributes[name] = std::move(value);
}

// Positions count text segments, not children. With children A, B and texts t0, t1, t2, position 1
// gives t0, child, "", A, t1, B, t2. `child` must not be null, as its Parent is set at once.
XmlNode* XmlNode::InsertChild(std::size_t position, std::unique_ptr<XmlNode> child) {
  XmlNode* inserted = child.get();
  inserted->Parent = this;
  if (position == 0) {
    Children.insert(Children.begin(), std::move(child));
    Text.insert(Text.begin(), Common::String());
    return inserted;
  }
  const std::size_t index = std::min(position - 1, Children.size());
  Children.insert(Children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  Text.insert(Text.begin() + static_cast<std::ptrdiff_t>(index) + 1, Common::String());
  return inserted;
}

XmlNode* XmlNode::AppendChild(std::string name) {
  // Text.size() is Children.size() + 1, so InsertChild computes exactly the end index.
  return InsertChild(Text.size(), std::make_unique<XmlNode>(std::move(name)));
}

std::unique_ptr<XmlNode> XmlNode::RemoveChild(const XmlNode* child) {
  const auto found = std::find_if(Children.begin(), Children.end(),
                                  [child](const auto& held) { return held.get() == child; });
  if (found == Children.end()) return nullptr;
  const auto k = static_cast<std::size_t>(found - Children.begin());
  Common::String& before = Text[k];
  Common::String& after = Text[k + 1];
  const bool afterIsLast = k + 2 == Text.size();
  // "a " and " b" give up one blank and join as "a b". Before an empty last segment the blank goes
  // too, since it would then end the content; before an empty segment that has another child
  // behind it, it stays.
  if (!before.empty() && before.back() == u' ' &&
      ((!after.empty() && after.front() == u' ') || (after.empty() && afterIsLast))) {
    before.pop_back();
  }
  // With nothing left in front, a leading blank would open the element's content, so "" and " b"
  // become "b".
  if (k == 0 && before.empty() && !after.empty() && after.front() == u' ') after.erase(0, 1);
  before += after;
  Text.erase(Text.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  std::unique_ptr<XmlNode> removed = std::move(*found);
  Children.erase(found);
  removed->Parent = nullptr;
  return removed;
}
