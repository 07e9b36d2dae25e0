// Tests of the double dispatch over the value kinds of two units.
#include "enterprise/common/mek/binary_value_operation.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "enterprise/common/mek/value_type_index.h"
#include "tests/enterprise/common/mek/test_units.h"

namespace Mek::Util {
namespace {

using namespace Test;

// Records which cell of the 17 x 17 grid ran and whether the left value was mutable.
struct CellRecorder {
  int calls = 0;
  // Starting from kNoValue keeps "no cell ran" apart from the kind whose code is 0.
  ValueKind left = kNoValue;
  ValueKind right = kNoValue;
  bool mutableLeft = false;

  // Left is deduced with its const, so one template serves both forms of dispatch and can tell
  // them apart.
  template <typename Left, typename Right>
  void Apply(Left&, const Right&) {
    ++calls;
    left = kKindOfValue<Left>;
    right = kKindOfValue<Right>;
    mutableLeft = !std::is_const_v<Left>;
  }
};

// Assignment of a dword onto a dword, the shape of the higher layers' operations.
struct AssignDword {
  // Picked for the dword pair because a plain function wins over a template that matches equally
  // well. The parameter types must be exactly those that Dispatch passes: if a conversion to a
  // base were needed, the template below would win.
  void Apply(Modification::ScalarValue<std::uint32_t>& target,
             const View::ScalarValue<std::uint32_t>& source) {
    target.Set(source.Get());
  }
  // Takes the other pairs. The kinds are known only at run time, so a call must compile for each
  // of them.
  template <typename Left, typename Right>
  void Apply(Left&, const Right&) {
    mismatched = true;
  }
  bool mismatched = false;
};

struct ReadDword {
  std::uint32_t value = 0;
  // Reacts only to a dword beside a nil, so the caller passes Nil() just to reach this overload.
  void Apply(const View::ScalarValue<std::uint32_t>& v, const View::NilValue&) { value = v.Get(); }
  template <typename Left, typename Right>
  void Apply(const Left&, const Right&) {}
};

TEST(BinaryValueOperationTest, EveryPairOfKindsReachesItsCellOnce) {
  const std::vector<UnitPtr> units = OneOfEachKind();
  for (std::uint32_t l = 0; l < kValueKindCount; ++l) {
    for (std::uint32_t r = 0; r < kValueKindCount; ++r) {
      CellRecorder read;
      // std::as_const selects the reading dispatch; the call further down passes the same unit as
      // mutable.
      BinaryValueOperation::Dispatch(read, std::as_const(*units[l]), *units[r]);
      EXPECT_EQ(read.calls, 1);
      // Works because each unit's index in the list is the code of its kind.
      EXPECT_EQ(read.left, l);
      EXPECT_EQ(read.right, r);
      EXPECT_FALSE(read.mutableLeft);
      CellRecorder write;
      BinaryValueOperation::Dispatch(write, *units[l], *units[r]);
      EXPECT_EQ(write.left, l);
      EXPECT_EQ(write.right, r);
      EXPECT_TRUE(write.mutableLeft);
    }
  }
}

TEST(BinaryValueOperationTest, AUnitWithoutValueReachesNoCell) {
  const UnitPtr none = NoValue();
  const UnitPtr nil = Nil();
  // The value is missing on the left, on the right, then on both sides. One side with a value is
  // not enough to reach a cell.
  for (auto [left, right] : {std::pair{&none, &nil}, {&nil, &none}, {&none, &none}}) {
    CellRecorder recorder;
    BinaryValueOperation::Dispatch(recorder, std::as_const(**left), **right);
    EXPECT_EQ(recorder.calls, 0);
  }
}

TEST(BinaryValueOperationTest, MutableLeftValueCanBeChanged) {
  const UnitPtr target = Dword(1);
  AssignDword assign;
  BinaryValueOperation::Dispatch(assign, *target, *Dword(5));
  EXPECT_FALSE(assign.mismatched);
  // The qword lands in the template and writes nothing, so the target keeps the 5 read back below.
  BinaryValueOperation::Dispatch(assign, *target, *Qword(7));
  EXPECT_TRUE(assign.mismatched);
  ReadDword read;
  BinaryValueOperation::Dispatch(read, std::as_const(*target), *Nil());
  EXPECT_EQ(read.value, 5u);
}

}  // namespace
}  // namespace Mek::Util
