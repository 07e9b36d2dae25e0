// XML elements: where inserted children go and how removing one joins the texts around it.
#include "core/xml/xml_node.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> ChildNames(const XmlNode& node) {
  std::vector<std::string> names;
  for (const auto& child : node.Children) names.push_back(child->Name);
  return names;
}

TEST(XmlNode, InsertChildPlacesTheChildAfterTheSegmentBeforeThePosition) {
  XmlNode root("r");
  root.Text[0] = u"t0";
  // The node has no children yet, so position 1 lies past the end and b goes after t0. Inserting
  // at 0 later puts a before t0 with a new empty segment in front, and 99 appends.
  root.InsertChild(1, std::make_unique<XmlNode>("b"));
  root.Text[1] = u"t1";
  root.InsertChild(0, std::make_unique<XmlNode>("a"));
  root.InsertChild(99, std::make_unique<XmlNode>("z"));
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "z"}));
  EXPECT_EQ(root.Text, (std::vector<std::u16string>{u"", u"t0", u"t1", u""}));
  EXPECT_EQ(root.Children[1]->Parent, &root);
}

TEST(XmlNode, RemoveChildJoinsTheSegmentsWithoutDoublingBlanks) {
  // Two blanks that meet become one. A blank left at the very start or end of the element is
  // dropped, so "a " before a removed last child becomes "a", but in the last case " b" keeps its
  // blank because c0 still stands before it.
  struct Case {
    std::vector<std::u16string> before;
    std::size_t removed;
    std::vector<std::u16string> after;
  } const cases[] = {
      {{u"a ", u" b", u""}, 0, {u"a b", u""}}, {{u"a ", u"b", u""}, 0, {u"a b", u""}},
      {{u"x", u"a ", u""}, 1, {u"x", u"a"}},   {{u"", u" b", u""}, 0, {u"b", u""}},
      {{u"x", u"", u" b"}, 1, {u"x", u" b"}},
  };
  for (const Case& c : cases) {
    XmlNode root("r");
    root.AppendChild("c0");
    root.AppendChild("c1");
    // Three segments fit the two children; whoever replaces Text must keep it one longer than
    // Children.
    root.Text = c.before;
    const XmlNode* child = root.Children[c.removed].get();
    // Ownership passes to the caller, so the raw pointer stays valid for the comparison.
    std::unique_ptr<XmlNode> removed = root.RemoveChild(child);
    ASSERT_EQ(removed.get(), child);
    EXPECT_EQ(removed->Parent, nullptr);
    EXPECT_EQ(root.Text, c.after);
    EXPECT_EQ(root.Children.size(), 1u);
  }
}

TEST(XmlNode, RemoveChildOfAnotherElementLeavesBothAlone) {
  XmlNode a("a");
  XmlNode b("b");
  XmlNode* child = b.AppendChild("c");
  // A node that is not a child gives null, and b goes on owning it.
  EXPECT_EQ(a.RemoveChild(child), nullptr);
  EXPECT_EQ(b.Children.size(), 1u);
}

}  // namespace
