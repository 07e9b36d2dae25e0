// Tests of the options of views: limit, time-stamp order, counter request.
#include "enterprise/common/zar/view_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/basic_operations.h"
#include "enterprise/common/mek/fluent_unit_builder.h"
#include "enterprise/common/mek/in_memory_unit_factory.h"
#include "enterprise/common/mek/unit_printer.h"
#include "enterprise/common/mek/utils.h"
#include "enterprise/common/mek/view.h"
#include "enterprise/common/zar/get_object_key.h"

namespace Zar {
namespace {

const Mek::Construction::UnitFactory& Memory() { return *Mek::GetInMemoryUnitFactory(); }

Mek::Util::FluentUnitBuilder Build() { return Mek::Util::MakeUnitBuilder(Memory()); }

std::shared_ptr<const Mek::View::Unit> Shared(std::unique_ptr<Mek::Construction::Unit> unit) {
  return std::shared_ptr<const Mek::View::Unit>(std::move(unit));
}

std::string Dump(const Mek::View::Unit& unit) {
  return Common::Utf16ToUtf8String(Mek::Util::PrintUnit(unit).c_str());
}

std::shared_ptr<const Mek::View::Unit> Pattern() {
  return Shared(Build().Composite().Trait("Is").String(u"T").End().End().GetUnit());
}

std::shared_ptr<const Mek::View::Unit> LimitOf(std::uint32_t limit) {
  return Shared(Build().Composite().Property("LimitOptions").DWord(limit).End().End().GetUnit());
}

// The dump of the sort item at `index` of "SortingOptions".
std::string SortItem(int index) {
  return "     " + std::to_string(index) +
         " (Composite)\n"
         "       ZarTimeStamp (x) = 0\n"
         "         [Ascending  (NIL)]\n";
}

const Mek::View::Unit& CounterTemplateId(const Mek::View::Unit& options) {
  const Mek::View::Unit& counter = Mek::Util::GetExistingProperty(options, "Counter").GetValue();
  const Mek::View::Unit& counterTemplate =
      Mek::Util::GetExistingProperty(counter, "CounterObjectTemplate").GetValue();
  return Mek::Util::GetExistingProperty(counterTemplate, "ID").GetValue();
}

TEST(ViewOptionsTest, SpecWithoutOptionsGetsOptionsWithOnlyTheWrittenProperty) {
  const ViewSpec spec{Pattern(), nullptr};
  const ViewSpec limited = WithLimitOption(spec, 5, Memory());
  EXPECT_EQ(Dump(*limited.options), " Root (Composite)\n   LimitOptions (j) = 5\n");
  const ViewSpec sorted = WithTimeStampSorting(spec, Memory());
  EXPECT_EQ(Dump(*sorted.options),
            std::string(" Root (Composite)\n   SortingOptions (Array)\n") + SortItem(0));
  const ViewSpec counting = MakeCountViewSpec(spec, Memory());
  const std::string id = Dump(CounterTemplateId(*counting.options)).substr(23, 36);
  EXPECT_EQ(Dump(*counting.options),
            " Root (Composite)\n"
            "   Counter (Composite)\n"
            "     CounterObjectTemplate (Composite)\n"
            "       ID (Common::Guid) = " +
                id +
                "\n"
                "         [PrimaryKey (NIL)]\n");
  for (const ViewSpec* written : {&limited, &sorted, &counting}) {
    EXPECT_EQ(written->pattern, spec.pattern);
  }
}

TEST(ViewOptionsTest, WritersChangeACopyAndLeaveTheCallersOptions) {
  const ViewSpec spec{Pattern(), LimitOf(7)};
  const ViewSpec limited = WithLimitOption(spec, 100, Memory());
  EXPECT_EQ(Dump(*limited.options), " Root (Composite)\n   LimitOptions (j) = 100\n");
  const ViewSpec sorted = WithTimeStampSorting(spec, Memory());
  EXPECT_EQ(Dump(*sorted.options),
            std::string(" Root (Composite)\n   LimitOptions (j) = 7\n   SortingOptions (Array)\n") +
                SortItem(0));
  EXPECT_NE(sorted.options, spec.options);
  EXPECT_EQ(Dump(*spec.options), " Root (Composite)\n   LimitOptions (j) = 7\n");
  EXPECT_EQ(ReadLimitOption(*limited.options), 100u);
  EXPECT_EQ(ReadLimitOption(*spec.options), 7u);
}

TEST(ViewOptionsTest, SortItemIsAppendedAfterTheItemsAlreadyThere) {
  const ViewSpec twice =
      WithTimeStampSorting(WithTimeStampSorting({Pattern(), nullptr}, Memory()), Memory());
  EXPECT_EQ(Dump(*twice.options), std::string(" Root (Composite)\n   SortingOptions (Array)\n") +
                                      SortItem(0) + SortItem(1));

  // The direction mark is the word with one trailing blank.
  const Mek::View::Unit& sorting =
      Mek::Util::GetExistingProperty(*twice.options, "SortingOptions").GetValue();
  const Mek::View::Unit& stamp =
      Mek::Util::GetExistingProperty(*Mek::GetArrayItem(sorting, 0), "ZarTimeStamp").GetValue();
  std::string names;
  auto collect = [&](const Mek::View::Trait& trait) {
    names += std::string("[") + trait.GetName().GetText() + "]";
    return false;
  };
  auto processor = Mek::MakeItemProcessor<const Mek::View::Trait>(collect);
  stamp.GetTraits().ForEach(processor);
  EXPECT_EQ(names, "[Ascending ]");
}

TEST(ViewOptionsTest, CountRequestsCarryAFreshKeyedTemplateEachTime) {
  const ViewSpec spec{Pattern(), LimitOf(3)};
  const ViewSpec first = MakeCountViewSpec(spec, Memory());
  const ViewSpec second = MakeCountViewSpec(spec, Memory());
  const Mek::View::Unit& firstId = CounterTemplateId(*first.options);
  EXPECT_NE(Dump(firstId), Dump(CounterTemplateId(*second.options)));
  EXPECT_EQ(ReadLimitOption(*first.options), 3u);
  const Mek::View::Unit& counterTemplate =
      Mek::Util::GetExistingProperty(
          Mek::Util::GetExistingProperty(*first.options, "Counter").GetValue(),
          "CounterObjectTemplate")
          .GetValue();
  EXPECT_EQ(&GetObjectKey(counterTemplate), &firstId);
}

TEST(ViewOptionsTest, OptionsOfTheWrongKindRaiseTheTypeMismatchAndStayUnchanged) {
  const struct {
    const char* what;
    std::shared_ptr<const Mek::View::Unit> options;
    std::function<void(const ViewSpec&)> write;
  } cases[] = {
      {"options no composite", Shared(Memory().CreateDword(1)),
       [](const ViewSpec& spec) { WithLimitOption(spec, 1, Memory()); }},
      {"options no composite", Shared(Memory().CreateDword(1)),
       [](const ViewSpec& spec) { WithTimeStampSorting(spec, Memory()); }},
      {"options no composite", Shared(Memory().CreateDword(1)),
       [](const ViewSpec& spec) { MakeCountViewSpec(spec, Memory()); }},
      {"limit a qword",
       Shared(Build().Composite().Property("LimitOptions").QWord(7).End().End().GetUnit()),
       [](const ViewSpec& spec) { WithLimitOption(spec, 1, Memory()); }},
      {"sorting no array",
       Shared(Build().Composite().Property("SortingOptions").DWord(0).End().End().GetUnit()),
       [](const ViewSpec& spec) { WithTimeStampSorting(spec, Memory()); }},
      {"counter no composite",
       Shared(Build().Composite().Property("Counter").DWord(0).End().End().GetUnit()),
       [](const ViewSpec& spec) { MakeCountViewSpec(spec, Memory()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Dump(*c.options);
    try {
      c.write({Pattern(), c.options});
      ADD_FAILURE() << "no error";
    } catch (const Common::Error& error) {
      EXPECT_EQ(error.GetCode(), 0xFA000Au);
    }
    EXPECT_EQ(Dump(*c.options), before);
  }
}

TEST(ViewOptionsTest, SetLimitOptionWritesInPlace) {
  std::unique_ptr<Mek::Construction::Unit> options =
      Build().Composite().Property("LimitOptions").DWord(9).End().End().GetUnit();
  SetLimitOption(*options, 0, Memory());
  EXPECT_EQ(Dump(*options), " Root (Composite)\n   LimitOptions (j) = 0\n");
}

TEST(ViewOptionsTest, ReadLimitOptionGivesNoLimitWhenAbsentAndFailsForAnotherKind) {
  EXPECT_EQ(ReadLimitOption(*Build().Composite().End().GetUnit()), 0xFFFFFFFFu);
  EXPECT_EQ(ReadLimitOption(*LimitOf(0)), 0u);
  const auto qword = Build().Composite().Property("LimitOptions").QWord(5).End().End().GetUnit();
  try {
    ReadLimitOption(*qword);
    ADD_FAILURE() << "no error";
  } catch (const Common::Error& error) {
    EXPECT_EQ(error.GetCode(), 0xFA000Au);
  }
}

TEST(ViewOptionsTest, SortedByTimeStampOnlyForATopLevelAscendingStamp) {
  const struct {
    const char* what;
    std::shared_ptr<const Mek::View::Unit> options;
    bool sorted;
  } cases[] = {
      {"top-level stamp",
       Shared(Build()
                  .Composite()
                  .Property("ZarTimeStamp")
                  .Nil()
                  .Trait("Ascending ")
                  .Nil()
                  .End()
                  .End()
                  .End()
                  .GetUnit()),
       true},
      {"stamp without mark",
       Shared(Build().Composite().Property("ZarTimeStamp").SQWord(0).End().End().GetUnit()), false},
      {"mark without the blank",
       Shared(Build()
                  .Composite()
                  .Property("ZarTimeStamp")
                  .SQWord(0)
                  .Trait("Ascending")
                  .Nil()
                  .End()
                  .End()
                  .End()
                  .GetUnit()),
       false},
      {"only the sort item", WithTimeStampSorting({Pattern(), nullptr}, Memory()).options, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSortedByTimeStamp(*c.options), c.sorted) << c.what;
}

TEST(ViewOptionsTest, CounterValueIsItsDwordOrZero) {
  const struct {
    const char* what;
    std::unique_ptr<Mek::Construction::Unit> reply;
    std::uint32_t count;
  } cases[] = {
      {"dword", Build().Composite().Property("CounterValue").DWord(42).End().End().GetUnit(), 42},
      {"string", Build().Composite().Property("CounterValue").String(u"42").End().End().GetUnit(),
       0},
      {"absent", Build().Composite().Property("Count").DWord(42).End().End().GetUnit(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCounterValue(*c.reply), c.count) << c.what;
}

}  // namespace
}  // namespace Zar
