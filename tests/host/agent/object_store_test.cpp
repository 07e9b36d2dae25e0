// Tests of the stand-in object store's selections, writes, faults and log, completed inline.
#include "host/agent/object_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/string_utils.h"
#include "enterprise/common/mek/unit_difference.h"
#include "enterprise/common/mek/unit_equality.h"
#include "host/agent/component_registry.h"
#include "host/agent/unit_values.h"
#include "tests/host/agent/store_test_units.h"

namespace HostAgent::StoreTest {
namespace {

namespace View = Mek::View;

struct ReportResult {
  Common::Error result;
  std::vector<SharedUnit> objects;
};

class ObjectStoreTest : public ::testing::Test {
 protected:
  ObjectStoreTest() { store_.SetCompletion(StoreCompletion::kInline); }

  Common::Error Register(const View::Unit& object) {
    RecordingHandler handler;
    store_.Register(object, handler);
    EXPECT_EQ(handler.Count(), 1);
    return handler.Result();
  }
  Common::Error Update(const View::Unit& key, const View::Unit& patch) {
    RecordingHandler handler;
    store_.Update(key, patch, handler);
    EXPECT_EQ(handler.Count(), 1);
    return handler.Result();
  }
  Common::Error Unregister(const View::Unit& key) {
    RecordingHandler handler;
    store_.Unregister(key, handler);
    EXPECT_EQ(handler.Count(), 1);
    return handler.Result();
  }
  ReportResult Report(SharedUnit pattern, SharedUnit options = nullptr) {
    auto reader = std::make_shared<CollectingReader>();
    RecordingHandler handler;
    store_.Report(Site(), Zar::ViewSpec{std::move(pattern), std::move(options)}, reader, handler);
    EXPECT_EQ(handler.Count(), 1);
    return {handler.Result(), reader->Objects()};
  }
  static Core::EntryPoint Site() {
    Core::EntryPoint site;
    site.file = "caller.cpp";
    site.line = 12;
    return site;
  }
  void SeedRecords(std::uint64_t count) {
    for (std::uint64_t i = 1; i <= count; ++i) {
      store_.Seed(*MakeRecord(i, u"1.0.0.0", static_cast<std::uint32_t>(i % 2)));
    }
  }
  std::vector<std::uint64_t> StoredSequences() const {
    std::vector<std::uint64_t> sequences;
    for (const StoredRecord& record : store_.GetRecords()) sequences.push_back(record.id);
    return sequences;
  }

  ComponentRegistry registry_;
  ObjectStore& store_ = registry_.GetObjectStore();
};

std::vector<std::string> Versions(const std::vector<SharedUnit>& objects) {
  std::vector<std::string> versions;
  for (const SharedUnit& object : objects) {
    std::string text;
    Common::ConvertUtf16ToUtf8(text,
                               Units::StringOf(*Units::FindProperty(*object, "Version"))->c_str());
    versions.push_back(text);
  }
  return versions;
}

TEST_F(ObjectStoreTest, ComponentRegistryServesOneStoreAs272And273) {
  const void* postOffice = registry_.GetComponent(272)->Cast("PN3Zar10PostOfficeE");
  const void* objectRegistry = registry_.GetComponent(273)->Cast("PN3Zar14ObjectRegistryE");
  EXPECT_EQ(postOffice, static_cast<const Zar::PostOffice*>(&store_));
  EXPECT_EQ(objectRegistry, static_cast<const Zar::ObjectRegistry*>(&store_));
  EXPECT_EQ(registry_.GetComponent(272)->Cast("PN3Zar14ObjectRegistryE"), nullptr);

  RecordingHandler handler;
  static_cast<Zar::ObjectRegistry*>(const_cast<void*>(objectRegistry))
      ->Register(*MakeRecord(1, u"1.0"), handler);
  EXPECT_EQ(handler.Code(), 0U);
  EXPECT_EQ(Report(nullptr).objects.size(), 1U);
}

TEST_F(ObjectStoreTest, RecordsAreHostCopiesReportedInTimeStampOrder) {
  const UnitPtr first = MakeRecord(2, u"2.0");
  ASSERT_EQ(Register(*first).GetCode(), 0U);
  ASSERT_EQ(Register(*MakeRecord(1, u"1.0")).GetCode(), 0U);
  ASSERT_EQ(Register(*MakeRecord(3, u"3.0")).GetCode(), 0U);

  const std::vector<StoredRecord> records = store_.GetRecords();
  ASSERT_EQ(records.size(), 3U);
  EXPECT_LT(records[0].stamp, records[1].stamp);
  EXPECT_LT(records[1].stamp, records[2].stamp);
  EXPECT_NE(records[0].object.get(), first.get());
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*records[0].object, *first));

  const ReportResult report = Report(nullptr);
  EXPECT_EQ(report.result.GetCode(), 0U);
  EXPECT_EQ(Versions(report.objects), (std::vector<std::string>{"2.0", "1.0", "3.0"}));
}

TEST_F(ObjectStoreTest, PlainPatternsGoThroughTheMatcher) {
  SeedRecords(4);
  const ReportResult odd = Report(Share(Build()
                                            .Composite()
                                            .Trait("Is")
                                            .String(u"AutoUpdate::Dto::Update")
                                            .End()
                                            .Property("OS")
                                            .DWord(1)
                                            .End()
                                            .End()
                                            .GetUnit()));
  EXPECT_EQ(odd.result.GetCode(), 0U);
  EXPECT_EQ(odd.objects.size(), 2U);

  const ReportResult refused =
      Report(Share(Build().Composite().Trait("NoSuchTest").Nil().End().End().GetUnit()));
  EXPECT_EQ(refused.result.GetCode(), kStoreBadRequest);
  EXPECT_EQ(refused.result.GetSubError().GetCode(), 0xFA000EU);
  EXPECT_TRUE(refused.objects.empty());
}

TEST_F(ObjectStoreTest, WritePatternsCompareKeysByValueAndRestrictByType) {
  SeedRecords(3);
  // A stored key found below the root; traits of the pattern other than "Type" are ignored.
  EXPECT_EQ(Report(Share(MakeKeyPattern(2))).objects.size(), 1U);
  EXPECT_TRUE(Report(Share(MakeKeyPattern(9))).objects.empty());

  struct Case {
    const char* name;
    Mek::Util::FluentUnitBuilder (*type)(Mek::Util::FluentUnitBuilder);
    std::size_t selected;
  };
  const Case cases[] = {
      {"named type", [](auto b) { return b.String(u"AutoUpdate::Dto::Update"); }, 1},
      {"other type", [](auto b) { return b.String(u"Other"); }, 0},
      {"empty type", [](auto b) { return b.String(u""); }, 0},
      {"numeric type", [](auto b) { return b.DWord(1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto builder = Build().Composite().Trait("ObjectID").Nil().End().Trait("Type");
    const UnitPtr pattern = KeyFields(c.type(builder).End(), 2).End().GetUnit();
    EXPECT_EQ(Report(Share(Mek::Util::CopyUnit(*pattern, InMemory()))).objects.size(), c.selected);
  }
}

TEST_F(ObjectStoreTest, KeysAreTheShallowestMarkedUnit) {
  // "A" is enumerated first and holds a mark two layers down; "B" is marked one layer down.
  store_.Seed(*Build()
                   .Composite()
                   .Property("A")
                   .Composite()
                   .Property("Inner")
                   .Composite()
                   .Trait("PrimaryKey")
                   .Nil()
                   .End()
                   .Property("K")
                   .DWord(7)
                   .End()
                   .End()
                   .End()
                   .Property("B")
                   .Composite()
                   .Trait("PrimaryKey")
                   .Nil()
                   .End()
                   .Property("K")
                   .DWord(8)
                   .End()
                   .End()
                   .End()
                   .GetUnit());
  // A valued mark names its value as the key.
  store_.Seed(*Build()
                   .Composite()
                   .Trait("PrimaryKey")
                   .DWord(5)
                   .End()
                   .Property("K")
                   .DWord(1)
                   .End()
                   .End()
                   .GetUnit());

  auto keyPattern = [](std::uint32_t k) {
    return Share(Build()
                     .Composite()
                     .Trait("ObjectID")
                     .Nil()
                     .End()
                     .Property("K")
                     .DWord(k)
                     .End()
                     .End()
                     .GetUnit());
  };
  EXPECT_EQ(Report(keyPattern(8)).objects.size(), 1U);
  EXPECT_TRUE(Report(keyPattern(7)).objects.empty());
  EXPECT_EQ(
      Report(Share(Build().DWord(5).Trait("ObjectID").Nil().End().End().GetUnit())).objects.size(),
      1U);

  // No mark anywhere: the store refuses the object.
  EXPECT_EQ(Register(*Build().Composite().Property("K").DWord(1).End().End().GetUnit()).GetCode(),
            kStoreBadRequest);
}

UnitPtr SortItem(const Mek::Name& field, const Mek::Name& direction) {
  return Build()
      .Composite()
      .Property(field)
      .SQWord(0)
      .Trait(direction)
      .Nil()
      .End()
      .End()
      .End()
      .GetUnit();
}

// Options holding "SortingOptions" with the given items.
UnitPtr Sorting(std::initializer_list<const View::Unit*> items) {
  auto builder = Build().Composite().Property("SortingOptions").Array();
  for (const View::Unit* item : items) builder = builder.Unit(*item).End();
  return builder.End().End().GetUnit();
}

UnitPtr Limit(Mek::Util::FluentUnitBuilder (*value)(Mek::Util::FluentUnitBuilder)) {
  return value(Build().Composite().Property("LimitOptions")).End().End().GetUnit();
}

TEST_F(ObjectStoreTest, OptionsLimitSortAndCountOrFailClearly) {
  SeedRecords(5);
  const UnitPtr ascending = SortItem("ZarTimeStamp", "Ascending ");
  const UnitPtr descending = SortItem("ZarTimeStamp", "Descending ");
  const UnitPtr unpadded = SortItem("ZarTimeStamp", "Ascending");
  const UnitPtr otherField = SortItem("Version", "Ascending ");
  struct Case {
    const char* name;
    UnitPtr options;
    std::uint32_t code;
    std::size_t reported;
  };
  const Case cases[] = {
      {"limit", Limit([](auto b) { return b.DWord(2); }), 0, 2},
      {"limit 0", Limit([](auto b) { return b.DWord(0); }), 0, 0},
      {"qword limit", Limit([](auto b) { return b.QWord(2); }), kStoreBadRequest, 0},
      {"ascending time stamps", Sorting({ascending.get()}), 0, 5},
      {"two sort items", Sorting({ascending.get(), ascending.get()}), kStoreUnsupportedOption, 0},
      {"no sort item", Sorting({}), kStoreUnsupportedOption, 0},
      {"descending", Sorting({descending.get()}), kStoreUnsupportedOption, 0},
      {"trait without its blank", Sorting({unpadded.get()}), kStoreUnsupportedOption, 0},
      {"other field", Sorting({otherField.get()}), kStoreUnsupportedOption, 0},
      {"unknown option", Build().Composite().Property("LimitOption").DWord(2).End().End().GetUnit(),
       kStoreUnsupportedOption, 0},
      {"options not a composite", Build().DWord(2).End().GetUnit(), kStoreBadRequest, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportResult report = Report(nullptr, Share(Mek::Util::CopyUnit(*c.options, InMemory())));
    EXPECT_EQ(report.result.GetCode(), c.code);
    EXPECT_EQ(report.objects.size(), c.reported);
  }
}

TEST_F(ObjectStoreTest, CounterAnswersTheTemplateWithTheCappedCount) {
  SeedRecords(5);
  const UnitPtr counterTemplate = Build()
                                      .Composite()
                                      .Property("ID")
                                      .Guid(Common::Guid{7, 0, 0, {}})
                                      .Trait("PrimaryKey")
                                      .Nil()
                                      .End()
                                      .End()
                                      .End()
                                      .GetUnit();
  auto counter = [&](std::uint32_t limit) {
    return Share(Build()
                     .Composite()
                     .Property("LimitOptions")
                     .DWord(limit)
                     .End()
                     .Property("Counter")
                     .Composite()
                     .Property("CounterObjectTemplate")
                     .Unit(*counterTemplate)
                     .End()
                     .End()
                     .End()
                     .GetUnit());
  };
  for (const auto& [limit, count] : {std::pair{100U, 5U}, std::pair{3U, 3U}}) {
    const ReportResult report = Report(nullptr, counter(limit));
    ASSERT_EQ(report.objects.size(), 1U);
    const View::Unit& reply = *report.objects[0];
    EXPECT_EQ(Units::DwordOf(*Units::FindProperty(reply, "CounterValue")), count);
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*Units::FindProperty(reply, "ID"),
                                         *Units::FindProperty(*counterTemplate, "ID")));
    EXPECT_EQ(Units::PropertiesOf(reply).size(), 2U);
  }
  const ReportResult noTemplate = Report(
      nullptr, Share(Build().Composite().Property("Counter").Composite().End().End().GetUnit()));
  EXPECT_EQ(noTemplate.result.GetCode(), kStoreBadRequest);
}

TEST_F(ObjectStoreTest, RegisterRefusesAStoredKey) {
  ASSERT_EQ(Register(*MakeRecord(1, u"1.0")).GetCode(), 0U);
  // The same key under other traits and other values elsewhere is the same key.
  EXPECT_EQ(Register(*MakeRecord(1, u"2.0", 0, u"Other")).GetCode(), kStoreDuplicateKey);
  EXPECT_EQ(Versions(Report(nullptr).objects), std::vector<std::string>{"1.0"});
}

UnitPtr DeletionRecord(
    std::function<Mek::Util::FluentUnitBuilder(Mek::Util::FluentUnitBuilder)> fill) {
  auto builder = Build()
                     .Composite()
                     .Trait("Is")
                     .String(u"Zar::Operation::Definition")
                     .End()
                     .Trait("Is")
                     .String(u"Zar::Operation::DeleteByPattern")
                     .End()
                     .Property("ID")
                     .Guid(Common::Guid{9, 0, 0, {}})
                     .Trait("PrimaryKey")
                     .Nil()
                     .End()
                     .End();
  return fill(builder).End().GetUnit();
}

Mek::Util::FluentUnitBuilder UpdatePattern(Mek::Util::FluentUnitBuilder builder) {
  return builder.Property("Pattern")
      .Composite()
      .Trait("Is")
      .String(u"AutoUpdate::Dto::Update")
      .End()
      .End();
}

TEST_F(ObjectStoreTest, DeletionRecordsDeleteWhatTheySelect) {
  struct Case {
    const char* name;
    std::function<Mek::Util::FluentUnitBuilder(Mek::Util::FluentUnitBuilder)> fill;
    std::uint32_t code;
    std::vector<std::uint64_t> left;
  };
  const Case cases[] = {
      {"limited page, oldest first",
       [](auto b) {
         return UpdatePattern(b.Trait("Type").String(u"AutoUpdate::Dto::Update").End())
             .Property("Options")
             .Composite()
             .Property("LimitOptions")
             .DWord(2)
             .End()
             .Property("SortingOptions")
             .Array()
             .Unit(*SortItem("ZarTimeStamp", "Ascending "))
             .End()
             .End()
             .End();
       },
       0,
       {3, 4}},
      {"nil options",
       [](auto b) {
         return UpdatePattern(b).Property("Options").Nil().Trait("Nil").Nil().End().End();
       },
       0,
       {}},
      {"pattern selecting one",
       [](auto b) {
         return b.Property("Pattern")
             .Composite()
             .Property("ID")
             .Composite()
             .Property("SequencedID")
             .QWord(2)
             .End()
             .End()
             .End();
       },
       0,
       {1, 3, 4}},
      {"other type",
       [](auto b) { return UpdatePattern(b.Trait("Type").String(u"Other").End()); },
       0,
       {1, 2, 3, 4}},
      {"empty type",
       [](auto b) { return UpdatePattern(b.Trait("Type").String(u"").End()); },
       0,
       {1, 2, 3, 4}},
      {"no pattern", [](auto b) { return b; }, kStoreBadRequest, {1, 2, 3, 4}},
      {"nil pattern",
       [](auto b) { return b.Property("Pattern").Nil().Trait("Nil").Nil().End().End(); },
       kStoreBadRequest,
       {1, 2, 3, 4}},
      {"counting deletion",
       [](auto b) {
         return UpdatePattern(b)
             .Property("Options")
             .Composite()
             .Property("Counter")
             .Composite()
             .Property("CounterObjectTemplate")
             .Composite()
             .End()
             .End()
             .End();
       },
       kStoreBadRequest,
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_.ClearRecords();
    SeedRecords(4);
    const std::vector<std::uint64_t> before = StoredSequences();
    EXPECT_EQ(Register(*DeletionRecord(c.fill)).GetCode(), c.code);
    // Ids count from the first seed: the left ids are those of the left records.
    std::vector<std::uint64_t> left;
    for (std::uint64_t id : StoredSequences()) left.push_back(id - before.front() + 1);
    EXPECT_EQ(left, c.left);
  }
  const std::vector<StoreOperation> log = store_.GetOperations();
  EXPECT_EQ(log.front().deleted, 2U);
}

TEST_F(ObjectStoreTest, UpdateAppliesThePatchAndRenewsTheTimeStamp) {
  SeedRecords(2);
  const UnitPtr stored = MakeRecord(1, u"1.0.0.0", 1);
  const UnitPtr updated = MakeRecord(1, u"2.0.0.0", 1);
  const UnitPtr patch = Mek::Util::MakePackedDiff(*stored, *updated, InMemory());
  const std::uint64_t stampBefore = store_.GetRecords().back().stamp;
  ASSERT_EQ(Update(*MakeKey(1), *patch).GetCode(), 0U);

  const std::vector<StoredRecord> records = store_.GetRecords();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records.back().id, 1U);
  EXPECT_GT(records.back().stamp, stampBefore);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*records.back().object, *updated));

  // Equal objects still take the empty difference.
  EXPECT_EQ(
      Update(*MakeKey(1), *Mek::Util::MakePackedDiff(*updated, *updated, InMemory())).GetCode(),
      0U);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*store_.GetRecords().back().object, *updated));

  EXPECT_EQ(Update(*MakeKey(9), *patch).GetCode(), kStoreKeyNotFound);
  const UnitPtr unpacked = Mek::Util::MakeDiff(*updated, *stored, InMemory());
  EXPECT_EQ(Update(*MakeKey(1), *unpacked).GetCode(), kStoreBadRequest);
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*store_.GetRecords().back().object, *updated));
}

TEST_F(ObjectStoreTest, RecordsSharingAKeyAreFoundTogetherAndUpdatedOldestFirst) {
  store_.Seed(*MakeRecord(1, u"1.0", 1));
  store_.Seed(*MakeRecord(1, u"1.0", 2, u"Other"), true);
  const ReportResult found = Report(Share(MakeKeyPattern(1)));
  ASSERT_EQ(found.objects.size(), 2U);

  const UnitPtr next = MakeRecord(1, u"2.0", 3);
  for (const SharedUnit& object : found.objects) {
    EXPECT_EQ(Update(*MakeKey(1), *Mek::Util::MakePackedDiff(*object, *next, InMemory())).GetCode(),
              0U);
  }
  const std::vector<StoredRecord> records = store_.GetRecords();
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].id, 1U);
  for (const StoredRecord& record : records) {
    EXPECT_TRUE(Mek::Util::AreUnitsEqual(*record.object, *next));
  }
}

TEST_F(ObjectStoreTest, UnregisterRemovesTheRecordOfTheKey) {
  SeedRecords(2);
  EXPECT_EQ(Unregister(*MakeKey(1)).GetCode(), 0U);
  EXPECT_EQ(StoredSequences().size(), 1U);
  EXPECT_EQ(Unregister(*MakeKey(1)).GetCode(), kStoreKeyNotFound);
}

TEST_F(ObjectStoreTest, FaultsHitTheNthRequestOfTheirKindOnly) {
  store_.InjectFault(StoreRequest::kRegister, 2);
  store_.InjectFault(StoreRequest::kReport, 1,
                     Common::Error(0x80001234, "planned", ERROR_LOCATION));
  EXPECT_EQ(Register(*MakeRecord(1, u"1")).GetCode(), 0U);
  EXPECT_EQ(Register(*MakeRecord(2, u"2")).GetCode(), kStoreInjectedFault);
  EXPECT_EQ(Register(*MakeRecord(3, u"3")).GetCode(), 0U);
  const ReportResult failed = Report(nullptr);
  EXPECT_EQ(failed.result.GetCode(), 0x80001234U);
  EXPECT_TRUE(failed.objects.empty());
  EXPECT_EQ(Versions(Report(nullptr).objects), (std::vector<std::string>{"1", "3"}));

  const std::vector<StoreOperation> log = store_.GetOperations();
  ASSERT_EQ(log.size(), 5U);
  EXPECT_TRUE(log[1].faulted);
  EXPECT_FALSE(log[2].faulted);
}

TEST_F(ObjectStoreTest, LogKeepsKindSiteInputCopiesAndResult) {
  SeedRecords(1);
  const SharedUnit pattern = Share(MakeKeyPattern(1));
  const SharedUnit options =
      Share(Build().Composite().Property("LimitOptions").DWord(3).End().End().GetUnit());
  const UnitPtr patch =
      Mek::Util::MakePackedDiff(*MakeRecord(1, u"1.0.0.0", 1), *MakeRecord(1, u"5", 1), InMemory());
  Report(pattern, options);
  Update(*MakeKey(1), *patch);
  Unregister(*MakeKey(4));

  const std::vector<StoreOperation> log = store_.GetOperations();
  ASSERT_EQ(log.size(), 3U);
  EXPECT_EQ(log[0].kind, StoreRequest::kReport);
  ASSERT_TRUE(log[0].site.has_value());
  EXPECT_EQ(log[0].site->file, "caller.cpp");
  EXPECT_EQ(log[0].site->line, 12U);
  EXPECT_NE(log[0].pattern.get(), pattern.get());
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*log[0].pattern, *pattern));
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*log[0].options, *options));
  EXPECT_EQ(log[0].reported, 1U);
  EXPECT_EQ(log[1].kind, StoreRequest::kUpdate);
  EXPECT_FALSE(log[1].site.has_value());
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*log[1].patch, *patch));
  EXPECT_TRUE(Mek::Util::AreUnitsEqual(*log[1].key, *MakeKey(1)));
  EXPECT_EQ(log[2].result.GetCode(), kStoreKeyNotFound);
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_TRUE(log[i].completed);
    EXPECT_GT(log[i].completedAt, log[i].sequence);
    if (i > 0) {
      EXPECT_GT(log[i].sequence, log[i - 1].completedAt);
    }
  }
  const std::string dump = store_.Dump();
  EXPECT_NE(dump.find("operation 1 Report at caller.cpp:12 pattern{"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Unregister key{"), std::string::npos) << dump;
  EXPECT_NE(dump.find("result 0x80050002"), std::string::npos) << dump;
  EXPECT_NE(dump.find("record 1 stamp 2 "), std::string::npos) << dump;
  EXPECT_EQ(dump.find("no records"), std::string::npos) << dump;
}

TEST_F(ObjectStoreTest, DumpSaysNoRecordsOnceTheStoreHoldsNone) {
  EXPECT_EQ(store_.Dump(), "no records\n");
  SeedRecords(1);
  EXPECT_EQ(Unregister(*MakeKey(1)).GetCode(), 0U);
  const std::string dump = store_.Dump();
  EXPECT_EQ(dump.find("record "), std::string::npos) << dump;
  EXPECT_NE(dump.find("Unregister key{"), std::string::npos) << dump;
  EXPECT_TRUE(dump.ends_with("\nno records\n")) << dump;
}

TEST_F(ObjectStoreTest, ReaderThatThrowsEndsTheReportWithItsError) {
  SeedRecords(3);
  auto reader = std::make_shared<CollectingReader>();
  int reads = 0;
  reader->onRead = [&reads](const View::Unit&) {
    if (++reads == 2) throw Common::Error(0x80001111, "refused", ERROR_LOCATION);
  };
  RecordingHandler handler;
  store_.Report(Site(), Zar::ViewSpec{}, reader, handler);
  EXPECT_EQ(handler.Code(), kStoreReaderThrew);
  EXPECT_EQ(handler.Result().GetSubError().GetCode(), 0x80001111U);
  EXPECT_EQ(reads, 2);
  const StoreOperation operation = store_.GetOperations().back();
  EXPECT_EQ(operation.reported, 1U);
  EXPECT_TRUE(operation.readerThrew);
}

TEST_F(ObjectStoreTest, ReaderMayWriteToTheStoreFromInsideTheReport) {
  SeedRecords(2);
  auto reader = std::make_shared<CollectingReader>();
  std::vector<std::uint32_t> updates;
  reader->onRead = [&](const View::Unit& object) {
    const UnitPtr changed = Mek::Util::CopyUnit(object, InMemory());
    Units::CompositeOf(*changed)->Set(InMemory().CreateProperty("OS", InMemory().CreateDword(9)));
    RecordingHandler handler;
    store_.Update(*Mek::Util::CopyUnit(*Units::FindProperty(object, "ID"), InMemory()),
                  *Mek::Util::MakePackedDiff(object, *changed, InMemory()), handler);
    updates.push_back(handler.Code());
  };
  RecordingHandler handler;
  store_.Report(Site(), Zar::ViewSpec{}, reader, handler);
  EXPECT_EQ(handler.Code(), 0U);
  EXPECT_EQ(updates, (std::vector<std::uint32_t>{0, 0}));
  // The report reads the selection it copied: each record once, as it was.
  EXPECT_EQ(reader->Objects().size(), 2U);
  for (const StoredRecord& record : store_.GetRecords()) {
    EXPECT_EQ(Units::DwordOf(*Units::FindProperty(*record.object, "OS")), 9U);
  }
}

}  // namespace
}  // namespace HostAgent::StoreTest
