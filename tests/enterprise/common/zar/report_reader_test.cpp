// Tests of the common form of a report reader, for objects that arrive as unit handles.
#include "ext/include/zar/report_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "enterprise/common/mek/const_unit.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/view.h"

namespace Zar {
namespace {

class RecordingReader final : public ReportReader {
 public:
  using ReportReader::ReadObject;
  void ReadObject(const Mek::View::Unit& object) override { read.push_back(&object); }
  std::vector<const Mek::View::Unit*> read;
};

TEST(ReportReaderTest, HandleIsReadAsTheUnitItDesignates) {
  const Mek::MutableUnit handle(Mek::MutableUnit::NewComposite{}, Mek::GetInMemoryUnitFactory());
  RecordingReader reader;
  reader.ReadObject(handle);
  ASSERT_EQ(reader.read.size(), 1U);
  EXPECT_EQ(reader.read[0], handle.GetShared().get());
}

TEST(ReportReaderTest, HandleThatDesignatesNothingRaisesTheModelsError) {
  const Mek::MutableUnit handle(Mek::MutableUnit::NewComposite{}, Mek::GetInMemoryUnitFactory());
  RecordingReader reader;
  try {
    reader.ReadObject(handle["missing"]);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA0001U);
  }
  EXPECT_TRUE(reader.read.empty());
}

}  // namespace
}  // namespace Zar
