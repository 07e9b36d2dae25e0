// Test helpers of the XML documents: memory inputs, saved bytes, loads and tree comparison.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/file/memfile.h"
#include "core/xml/xml_document.h"
#include "core/xml/xml_node.h"

namespace XmlTest {

inline std::unique_ptr<Common::MemoryFile> MemoryInput(const std::string& bytes) {
  auto file = CreateMemoryFile();
  file->Write(bytes.data(), bytes.size());
  // Writing leaves the position at the end, where a reader would find no input.
  file->Rewind();
  return file;
}

inline std::string Saved(const XmlNode& root, std::uint32_t flags) {
  auto file = CreateMemoryFile();
  SaveXml(&root, *file, flags);
  const unsigned char* data = file->GetData();
  // The check keeps a string from being built on a null pointer when the file holds no data.
  return data ? std::string(reinterpret_cast<const char*>(data), file->GetDataSize())
              : std::string();
}

struct Loaded {
  bool ok = false;
  XmlDocument root;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

inline Loaded Load(const std::string& bytes) {
  Loaded result;
  auto input = MemoryInput(bytes);
  result.ok = LoadXml(result.root, *input, result.line, result.column);
  return result;
}

// Same names, attributes, segments and children, all the way down.
inline bool SameTree(const XmlNode& a, const XmlNode& b) {
  // The sizes are compared first, so the loop can index both child lists with i.
  if (a.Name != b.Name || a.Attributes != b.Attributes || a.Text != b.Text ||
      a.Children.size() != b.Children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.Children.size(); ++i) {
    // Parent links are checked in the first tree only, so callers pass the freshly loaded tree
    // first. The Parent of the top element itself is not looked at.
    if (a.Children[i]->Parent != &a || !SameTree(*a.Children[i], *b.Children[i])) return false;
  }
  return true;
}

}  // namespace XmlTest
