// The pull readers of "BXML": the event interface they feed and the readers of versions 1 and 2.
//
// After the magic "BXML" a stream holds a version byte, a second header byte and one root
// element. Names are interned by index on first use, numbers are 7-bit variable-length
// integers and texts UTF-8. ReadBxml picks the reader of the version and turns the stream
// into events for an xml_reader_interface; binary_reader (core/xml/binary.h) builds a
// document from them. Streams come from outside: a reader never allocates more than the
// input delivers, refuses elements nested deeper than kMaxXmlDepth and numbers longer than
// five bytes or wider than 32 bits, and stops at the first failed read.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/common/string.h"
#include "core/include/file/file.h"

// Receives the events of one stream; every operation of the base does nothing.
class xml_reader_interface {
 public:
  virtual ~xml_reader_interface();
  virtual void StartDocument();
  virtual void EndDocument();
  virtual void StartElement(const std::string& name);
  virtual void EndElement();
  virtual void Attribute(const std::string& name, const Common::String& value);
  virtual void ElementText(const Common::String& text);
  virtual void RawText(const std::string& bytes);
};

// What the readers of both versions share: the input, the consumer and the name table.
class xml_reader_core {
 public:
  xml_reader_core(i_file& input, xml_reader_interface& consumer)
      : input_(input), consumer_(consumer) {}
  xml_reader_core(const xml_reader_core&) = delete;
  xml_reader_core& operator=(const xml_reader_core&) = delete;
  virtual ~xml_reader_core();

  // Reads one element; false when there was none or the stream is malformed (Failed).
  virtual bool Parse() = 0;

  bool Failed() const noexcept { return failed_; }

 protected:
  // Each read answers false once the stream has failed; a short read stores EndOfData in
  // the input.
  bool ReadByte(std::uint8_t& value);
  bool ReadVarint(std::uint32_t& value);
  // `count` bytes as they are, gathered piece by piece as they arrive.
  bool ReadBytes(std::uint32_t count, std::string& bytes);
  bool ReadUtf8(std::uint32_t count, Common::String& text);
  // A version-1 string: its byte count, then its UTF-8 bytes.
  bool ReadString(Common::String& text);
  // A name reference; in version 2 the index 0 leaves `present` false.
  bool ReadName(bool version2, std::string& name, bool& present);
  // A version-2 content item, delivered as ElementText or RawText.
  bool ReadContent();
  // Counts one more open element; false beyond the depth limit.
  bool Enter();
  void Leave() noexcept { --depth_; }
  bool Fail() noexcept {
    failed_ = true;
    return false;
  }

  i_file& input_;
  xml_reader_interface& consumer_;

 private:
  std::map<std::uint32_t, std::string> names_;
  std::uint32_t depth_ = 0;
  bool failed_ = false;
};

// Version 1: the layout that SaveXml writes.
class xml_reader_binary_old final : public xml_reader_core {
 public:
  using xml_reader_core::xml_reader_core;
  bool Parse() override;
};

// Version 2: lengths doubled with the low bit marking raw bytes, lists ended by index 0.
class xml_reader_binary_new final : public xml_reader_core {
 public:
  using xml_reader_core::xml_reader_core;
  bool Parse() override;
};

// Reads the header after the magic and one root element into `consumer`. True when the
// stream was whole and well formed and the input holds no error; an unknown version answers
// false at once.
bool ReadBxml(i_file& input, xml_reader_interface& consumer);
