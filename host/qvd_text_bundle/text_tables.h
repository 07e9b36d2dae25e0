// Host side: the text tables of every language, generated from the message catalogue.
#pragma once

namespace HostTextBundle {

struct TextTable {
  const char* language;
  const unsigned char* table;
};

extern const TextTable kTextTables[];
extern const unsigned kTextTableCount;

}  // namespace HostTextBundle
