// Registry views over a scratch directory: names, values, listings, deletions and key files.
#include "core/common/registry/linux/reg_linux.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/common/string_utils.h"
#include "tests/core/common/assertion_recorder.h"
#include "tests/core/common/registry/linux/registry_test_support.h"

namespace {

using Common::RegKey;
using Common::RegValue;
using Common::RegValueData;
using Common::String;
using RegistryTest::KeyFile;

// Codes are compared as text so that a failed check prints 0xBE0081 and not a decimal number. The
// longest result is "0x" with eight digits and the terminator, 11 characters, and fits the buffer.
std::string Hex(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", code);
  return text;
}

// The expected code comes first, the call under test second, and the call is evaluated once.
#define EXPECT_CODE(code, expression) EXPECT_EQ(Hex((expression).GetCode()), Hex(code))
// A failure returns from the enclosing function, which therefore has to return void. Inside a
// lambda it leaves the lambda alone and the test goes on.
#define ASSERT_OK(expression) ASSERT_EQ(Hex((expression).GetCode()), Hex(0))

// The names of the entries that one of the key's iterators walks, each opened to learn it.
template <typename Iterator>
std::vector<String> Names(std::unique_ptr<Iterator> it) {
  std::vector<String> names;
  // A deleted key hands out a null iterator, which ends the loop at once and gives an empty list.
  for (; it && it->IsValid(); it->Next()) {
    String name;
    it->Open()->GetName(name);
    names.push_back(name);
  }
  return names;
}

std::vector<String> KeyNames(RegKey& key) { return Names(key.GetKeyIterator()); }
std::vector<String> ValueNames(RegKey& key) { return Names(key.GetValueIterator()); }

// GetName's result is dropped, so a failed call would show up as a wrong name in the caller's
// comparison.
String NameOf(RegKey& key) {
  String name;
  key.GetName(name);
  return name;
}

// One subkey with a number and a string, both stored as quoted text and told apart by the type
// attribute. Tests that compare whole files rely on this layout of tabs and CRLF line ends.
const std::string kProxyFile =
    KeyFile("Global",
            "\t<key name=\"HttpProxy\">\r\n"
            "\t\t<value name=\"Enabled\" type=\"Tdword\">\"1\"</value>\r\n"
            "\t\t<value name=\"Host\" type=\"TString\">\"h2\"</value>\r\n"
            "\t</key>\r\n");

class RegistryViewTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so no test sees another's files. The
  // member also outlives the handles local to a test body, whose release may still write key
  // files.
  RegistryTest::ScratchRegistry registry_;
};

TEST_F(RegistryViewTest, LookupsIgnoreCaseAndReportTheStoredSpelling) {
  registry_.WriteMachineFile("Global.config", kProxyFile);
  auto machine = registry_.Open(Common::kRegistryLocalMachine);
  EXPECT_EQ(NameOf(*machine), u"HKEY_LOCAL_MACHINE");
  std::unique_ptr<RegKey> company;
  // One call walks two levels, and both are spelled in another case than the names they match. The
  // name reported afterwards is the stored one, not the one asked for.
  ASSERT_OK(machine->OpenSubkey(u"software\\ORVANTA", company));
  EXPECT_EQ(NameOf(*company), u"Orvanta");
  std::unique_ptr<RegKey> proxy;
  ASSERT_OK(company->OpenSubkey(u"gLoBaL\\httpproxy", proxy));
  EXPECT_EQ(NameOf(*proxy), u"HttpProxy");
  std::unique_ptr<RegValue> host;
  ASSERT_OK(proxy->OpenValue(u"HOST", host));
  String name;
  host->GetName(name);
  EXPECT_EQ(name, u"Host");
  RegValueData data;
  ASSERT_OK(host->GetValue(data));
  EXPECT_EQ(data, RegValueData(String(u"h2")));
}

TEST_F(RegistryViewTest, OfSeveralEntriesOfOneNameTheLastCountsIgnoringCaseAsInTheFile) {
  registry_.WriteMachineFile("Global.config",
                             KeyFile("Global",
                                     "\t<value name=\"X\" type=\"TString\">\"1\"</value>\r\n"
                                     "\t<value name=\"x\" type=\"TString\">\"2\"</value>\r\n"
                                     "\t<key name=\"K\"><value name=\"a\"/></key>\r\n"
                                     "\t<key name=\"k\"><value name=\"b\"/></key>\r\n"));
  {
    // The inner scope ends the life of the handles opened in it. Their release writes
    // Global.config, so the file may be read only after the closing brace.
    auto company = registry_.Company();
    std::unique_ptr<RegValue> x;
    // The output is the very handle the call runs on. From here on company stands for Global and
    // no longer for the company key.
    ASSERT_OK(company->OpenSubkey(u"Global", company));
    ASSERT_OK(company->OpenValue(u"X", x));
    RegValueData data;
    ASSERT_OK(x->GetValue(data));
    // X="1" and x="2" are one entry to a lookup, and the later one counts, so asking for X gives
    // "2". The change to "3" below goes to that same entry.
    EXPECT_EQ(data, RegValueData(String(u"2")));
    ASSERT_OK(x->SetValue(RegValueData(String(u"3"))));
    std::unique_ptr<RegKey> added;
    // The path runs through the later of the two keys, so New lands beside the value "b". The
    // earlier key, with its value "a", is not merged into it.
    ASSERT_OK(company->CreateSubkey(u"K\\New", added));
    std::unique_ptr<RegKey> k;
    ASSERT_OK(company->OpenSubkey(u"K", k));
    EXPECT_EQ(NameOf(*k), u"k");
    EXPECT_EQ(KeyNames(*k), std::vector<String>{u"New"});
  }
  // Four entries were read and two are written back: the superseded X and K are dropped, and the
  // survivors keep the spelling of the later ones. A value without a type comes back with an empty
  // type attribute.
  EXPECT_EQ(registry_.ReadMachineFile("Global.config"),
            KeyFile("Global",
                    "\t<value name=\"x\" type=\"TString\">\"3\"</value>\r\n"
                    "\t<key name=\"k\">\r\n"
                    "\t\t<value name=\"b\" type=\"\" />\r\n"
                    "\t\t<key name=\"New\" />\r\n"
                    "\t</key>\r\n"));
}

TEST_F(RegistryViewTest, FixedLevelsListInMountOrderAndRefuseChanges) {
  auto root = registry_.Open(Common::kRegistryLocalMachine);
  EXPECT_EQ(KeyNames(*root), std::vector<String>{u"Software"});
  std::unique_ptr<RegKey> software;
  ASSERT_OK(root->OpenSubkey(u"Software", software));
  // This list is not sorted before the comparison, unlike those of directories, because the order
  // of the fixed entries is part of what is checked.
  EXPECT_EQ(KeyNames(*software), (std::vector<String>{u"Orvanta", u"Policies"}));
  std::unique_ptr<RegKey> created;
  EXPECT_CODE(0xBE0060, root->CreateSubkey(u"Other", created));
  // The ".." is no way to step back up to Software: it is refused like other names that cannot be
  // created.
  EXPECT_CODE(0xBE0060, software->CreateSubkey(u"Orvanta\\..", created));
  std::unique_ptr<RegValue> value;
  EXPECT_CODE(0xBE0060, software->CreateValue(u"v", value));
  // A refused creation leaves the output pointer as it was, here null.
  EXPECT_EQ(created, nullptr);
}

TEST_F(RegistryViewTest, DirectoryEntriesAreKeysNamedByThePattern) {
  // The three files cover the naming rule: "Global.config" gives the key Global, ".config" gives a
  // key with an empty name, and "notes.txt" does not fit the pattern and keeps its whole file
  // name.
  registry_.WriteMachineFile("Global.config", KeyFile("Global", ""));
  registry_.WriteMachineFile(".config", KeyFile("", ""));
  registry_.WriteMachineFile("notes.txt", "notes");
  std::filesystem::create_directory(registry_.Machine() + "/Policies");
  auto company = registry_.Company();
  std::vector<String> names = KeyNames(*company);
  // The order in which a directory yields its entries is unspecified, so the names are sorted
  // before they are compared.
  std::sort(names.begin(), names.end());
  // "Policies" is the directory of the policies' mount, an entry like any other here.
  EXPECT_EQ(names, (std::vector<String>{u"", u"Global", u"Policies", u"notes.txt"}));
  // Releasing handles is what writes key files. The view has to be gone before the check below can
  // show that the foreign file was not rewritten.
  company.reset();
  // Listing opened every entry; the foreign ones are left as they were.
  EXPECT_EQ(registry_.ReadMachineFile("notes.txt"), "notes");

  std::filesystem::create_directories(registry_.User());
  std::ofstream(registry_.User() + "/.hkcu_Settings.config") << KeyFile("Settings", "");
  // In the user's directory the pattern has a prefix as well: ".hkcu_Settings.config" is the key
  // Settings, while this file lacks the prefix and so is a key named by its whole file name.
  std::ofstream(registry_.User() + "/Settings.config") << KeyFile("Settings.config", "");
  names = KeyNames(*registry_.Open(Common::kRegistryCurrentUser));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<String>{u"Settings", u"Settings.config"}));
}

TEST_F(RegistryViewTest, ValuesRoundTripEveryTypeThroughTheirKeyFile) {
  // The data sit at the edges of their types: blanks, quotes and a line end that careless text
  // handling would lose, an empty string inside a list, the largest 32-bit number, a number that
  // needs more than 32 bits (1099511627776), and the lowest and highest byte.
  const RegValueData values[] = {
      String(u"  two  blanks \"quoted\"\n"),
      std::vector<String>{u"a", u"", u"b"},
      std::uint32_t{4294967295u},
      std::uint64_t{1} << 40,
      std::vector<std::uint8_t>{0, 1, 254, 255},
      Common::RegTypedBinary{0x1A, {1, 2, 3}},
  };
  {
    // The values are written in one scope and read back through a new view after it. Reading while
    // these handles lived would not prove that the data went through the file.
    auto company = registry_.Company();
    std::unique_ptr<RegKey> key;
    ASSERT_OK(company->CreateSubkey(u"Global\\Types", key));
    for (std::size_t i = 0; i < std::size(values); ++i) {
      std::unique_ptr<RegValue> value;
      ASSERT_OK(key->CreateValue(RegistryTest::Wide("v" + std::to_string(i)).c_str(), value));
      ASSERT_OK(value->SetValue(values[i]));
    }
  }
  std::unique_ptr<RegKey> key;
  // The company handle is a temporary that dies at the end of this statement. The key handle stays
  // usable without it.
  ASSERT_OK(registry_.Company()->OpenSubkey(u"Global\\Types", key));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    std::unique_ptr<RegValue> value;
    ASSERT_OK(key->OpenValue(RegistryTest::Wide("v" + std::to_string(i)).c_str(), value));
    RegValueData data;
    ASSERT_OK(value->GetValue(data));
    // RegValueData compares the held type along with the data, so a number that came back as a
    // string would fail. The index tells which entry differed.
    EXPECT_EQ(data, values[i]) << i;
  }
}

TEST_F(RegistryViewTest, ANewValueIsAnEmptyStringAndAnExistingOneKeepsItsData) {
  {
    std::unique_ptr<RegKey> key;
    ASSERT_OK(registry_.Company()->CreateSubkey(u"Global", key));
    std::unique_ptr<RegValue> value;
    ASSERT_OK(key->CreateValue(u"Port", value));
    // The output starts as a number, so the comparison below can succeed only if the read replaced
    // both the type and the content.
    RegValueData data = std::uint32_t{5};
    ASSERT_OK(value->GetValue(data));
    EXPECT_EQ(data, RegValueData(String()));
    ASSERT_OK(value->SetValue(std::uint32_t{8080}));
  }
  EXPECT_EQ(registry_.ReadMachineFile("Global.config"),
            KeyFile("Global", "\t<value name=\"Port\" type=\"Tdword\">\"8080\"</value>\r\n"));
  std::unique_ptr<RegKey> key;
  ASSERT_OK(registry_.Company()->OpenSubkey(u"Global", key));
  std::unique_ptr<RegValue> value;
  // The name differs in case alone, so the call opens the stored value instead of making a second
  // one. Had it reset the data, the read below would give an empty string and not 8080.
  ASSERT_OK(key->CreateValue(u"PORT", value));
  RegValueData data;
  ASSERT_OK(value->GetValue(data));
  EXPECT_EQ(data, RegValueData(std::uint32_t{8080}));
}

TEST_F(RegistryViewTest, AValueSetToItsLoadedDataWinsOverAnotherViewsChangeAsTheLastWriter) {
  registry_.WriteMachineFile(
      "Global.config", KeyFile("Global", "\t<value name=\"X\" type=\"TString\">\"x\"</value>\r\n"));
  // Opens the value anew for each change and lets its handle go on return. A failed assertion here
  // ends the lambda, not the test.
  const auto set = [](RegKey& key, const char16_t* text) {
    std::unique_ptr<RegValue> value;
    ASSERT_OK(key.OpenValue(u"X", value));
    ASSERT_OK(value->SetValue(RegValueData(String(text))));
  };
  std::unique_ptr<RegKey> a;
  // This view has to be opened before the other one writes, so that it holds the loaded "x" and
  // knows nothing of the later "y".
  ASSERT_OK(registry_.Company()->OpenSubkey(u"Global", a));
  {
    std::unique_ptr<RegKey> b;
    // A separate view with its own copy of the key. Its handle goes at the end of the scope, which
    // puts "y" into the file before the first view makes its change.
    ASSERT_OK(registry_.Company()->OpenSubkey(u"Global", b));
    set(*b, u"y");
  }
  set(*a, u"x");
  // Here the first view writes. Its value equals what it had loaded, so a writer that skipped
  // unchanged data would leave "y" in the file.
  a.reset();
  EXPECT_EQ(registry_.ReadMachineFile("Global.config"),
            KeyFile("Global", "\t<value name=\"X\" type=\"TString\">\"x\"</value>\r\n"));
}

TEST_F(RegistryViewTest, MissingEntriesAreReportedWithTheNameAsGiven) {
  registry_.WriteMachineFile("Global.config", kProxyFile);
  auto company = registry_.Company();
  std::unique_ptr<RegKey> key;
  const Common::Error missingKey = company->OpenSubkey(u"Global\\NoSuch", key);
  EXPECT_CODE(0xBE0081, missingKey);
  // The field carries the whole path that was passed in, though Global exists and only its last
  // part is missing.
  EXPECT_EQ(String(missingKey.GetWideTextField("Key")), u"Global\\NoSuch");
  EXPECT_STREQ(missingKey.GetFieldNames(), "Key,$module");
  EXPECT_CODE(0xBE0081, company->DeleteSubkey(u"NoSuch"));

  ASSERT_OK(company->OpenSubkey(u"Global", key));
  std::unique_ptr<RegValue> value;
  // A value name is never split, and so a name holding '\' is never found.
  ASSERT_OK(key->CreateValue(u"a\\b", value));
  const Common::Error missingValue = key->OpenValue(u"a\\b", value);
  EXPECT_CODE(0xBE0082, missingValue);
  EXPECT_EQ(String(missingValue.GetWideTextField("Value")), u"a\\b");
  // HttpProxy exists, but as a key, so a deletion of values does not find it. The next line checks
  // the reverse: the value Enabled cannot be opened as a key.
  EXPECT_CODE(0xBE0082, key->DeleteValue(u"HttpProxy"));
  EXPECT_CODE(0xBE0081, key->OpenSubkey(u"HttpProxy\\Enabled", key));
}

TEST_F(RegistryViewTest, AValueAndAKeyOfOneNameAreSeparateEntries) {
  std::unique_ptr<RegKey> key;
  ASSERT_OK(registry_.Company()->CreateSubkey(u"Global", key));
  std::unique_ptr<RegKey> subkey;
  std::unique_ptr<RegValue> value;
  ASSERT_OK(key->CreateSubkey(u"x", subkey));
  // The names differ only in case, which would make them one entry if both were keys or both were
  // values. Kinds are looked up apart, so this adds a value beside the key.
  ASSERT_OK(key->CreateValue(u"X", value));
  EXPECT_EQ(KeyNames(*key), std::vector<String>{u"x"});
  EXPECT_EQ(ValueNames(*key), std::vector<String>{u"X"});
  // The lower-case name is the key's exact spelling, yet the value X is removed and the key x
  // stays.
  ASSERT_OK(key->DeleteValue(u"x"));
  EXPECT_EQ(KeyNames(*key), std::vector<String>{u"x"});
  EXPECT_TRUE(ValueNames(*key).empty());
}

TEST_F(RegistryViewTest, HandlesOnOneKeyShareItsNode) {
  auto company = registry_.Company();
  std::unique_ptr<RegKey> first;
  ASSERT_OK(company->CreateSubkey(u"Global\\K", first));
  // Global.config is not written yet, so only a creation reaches the new key.
  std::unique_ptr<RegKey> second;
  EXPECT_CODE(0xBE0081, company->OpenSubkey(u"Global\\K", second));
  // The recorder covers the creation that follows; an empty result means that no assertion was
  // reported while an existing key was reached a second time.
  Common::Testing::AssertionRecorder recorder;
  ASSERT_OK(company->CreateSubkey(u"GLOBAL\\k", second));
  EXPECT_TRUE(recorder.Take().empty());
  std::unique_ptr<RegValue> value;
  ASSERT_OK(first->CreateValue(u"v", value));
  // The value was made through one handle and is listed through the other without a write in
  // between, so both work on one node and not on copies.
  EXPECT_EQ(ValueNames(*second), std::vector<String>{u"v"});
  // The second handle asked for "k", but the name stays as the first creation spelled it.
  EXPECT_EQ(NameOf(*second), u"K");
  // The value, both keys and the company handle all have to go before the reopening, since a
  // handle still held keeps the changes in memory and the new view reads the file.
  value.reset();
  first.reset();
  second.reset();
  company.reset();
  ASSERT_OK(registry_.Company()->OpenSubkey(u"global\\k", second));
  EXPECT_EQ(ValueNames(*second), std::vector<String>{u"v"});
}

TEST_F(RegistryViewTest, DeletingAKeyInvalidatesEveryHandleBelowIt) {
  std::unique_ptr<RegKey> parent;
  ASSERT_OK(registry_.Company()->CreateSubkey(u"Global", parent));
  std::unique_ptr<RegKey> key;
  ASSERT_OK(parent->CreateSubkey(u"K\\Deeper", key));
  // The same pointer is used twice: it first held the key Deeper and now holds its parent K.
  // Deeper itself remains and is opened again below.
  ASSERT_OK(parent->OpenSubkey(u"K", key));
  std::unique_ptr<RegValue> below;
  std::unique_ptr<RegKey> deeper;
  ASSERT_OK(key->OpenSubkey(u"Deeper", deeper));
  ASSERT_OK(deeper->CreateValue(u"v", below));
  // The iterator is taken before the deletion and checked again after it, to show that a listing
  // already begun ends as well.
  auto iterator = key->GetKeyIterator();
  ASSERT_TRUE(iterator->IsValid());

  // The deletion goes through the parent while handles on K, on Deeper and on a value inside
  // Deeper are still held. It succeeds and turns them invalid instead of waiting for their
  // release.
  ASSERT_OK(parent->DeleteSubkey(u"k"));
  RegValueData data = String(u"kept");
  EXPECT_CODE(0xBE0062, below->GetValue(data));
  // The failed read leaves the caller's data alone.
  EXPECT_EQ(data, RegValueData(String(u"kept")));
  EXPECT_CODE(0xBE0062, below->SetValue(data));
  std::unique_ptr<RegKey> opened;
  // The codes differ by operation: a lookup in a deleted key reports a missing key, while a
  // creation reports 0xBE0064. Callers that tell these apart depend on it.
  EXPECT_CODE(0xBE0081, key->OpenSubkey(u"Deeper", opened));
  EXPECT_CODE(0xBE0064, key->CreateSubkey(u"New", opened));
  std::unique_ptr<RegValue> value;
  EXPECT_CODE(0xBE0064, deeper->CreateValue(u"w", value));
  EXPECT_EQ(key->GetKeyIterator(), nullptr);
  EXPECT_EQ(key->GetValueIterator(), nullptr);
  EXPECT_FALSE(iterator->IsValid());
  // The parent is not touched by the deletion and still lists, now with nothing in it.
  EXPECT_TRUE(KeyNames(*parent).empty());
}

TEST_F(RegistryViewTest, TheFixedPoliciesKeyCannotBeDeletedButItsHandlesGo) {
  auto machine = registry_.Open(Common::kRegistryLocalMachine);
  std::unique_ptr<RegKey> below;
  ASSERT_OK(machine->CreateSubkey(u"Software\\Policies\\Orvanta\\Rules", below));
  std::unique_ptr<RegKey> software;
  ASSERT_OK(machine->OpenSubkey(u"Software", software));
  // The call returns an error and still has an effect: the fixed entry stays, but the nodes below
  // it become invalid, as the next check shows through the handle on Rules.
  EXPECT_CODE(0xBE0060, software->DeleteSubkey(u"Policies"));
  std::unique_ptr<RegValue> value;
  EXPECT_CODE(0xBE0064, below->CreateValue(u"v", value));
  // While a handle holds the invalid key, the fixed entry reaches it; after that, a new one.
  std::unique_ptr<RegKey> policies;
  EXPECT_CODE(0xBE0065, software->OpenSubkey(u"Policies", policies));
  // This was the last handle below Policies. With it gone the fixed entry can build a new node,
  // and the invalid key Rules is dropped without being written to a file.
  below.reset();
  EXPECT_FALSE(std::filesystem::exists(registry_.Machine() + "/Policies/Rules.config"));
  ASSERT_OK(software->OpenSubkey(u"Policies", policies));
  EXPECT_EQ(KeyNames(*policies), std::vector<String>{u"Orvanta"});
}

TEST_F(RegistryViewTest, DeletingAFirstLevelKeyRemovesItsFileAtOnce) {
  registry_.WriteMachineFile("Global.config", kProxyFile);
  auto company = registry_.Company();
  std::unique_ptr<RegKey> proxy;
  ASSERT_OK(company->OpenSubkey(u"Global\\HttpProxy", proxy));
  std::unique_ptr<RegValue> value;
  // The new value leaves a change not yet written at the time of the deletion. Without it, the
  // check after the handles are gone would prove less.
  ASSERT_OK(proxy->CreateValue(u"Login", value));
  ASSERT_OK(company->DeleteSubkey(u"Global"));
  EXPECT_FALSE(std::filesystem::exists(registry_.MachineFile("Global.config")));
  // Releasing handles normally writes pending changes. Those of a deleted key must not bring its
  // file back, which is why the file is checked a second time below.
  proxy.reset();
  value.reset();
  company.reset();
  EXPECT_FALSE(std::filesystem::exists(registry_.MachineFile("Global.config")));
}

TEST_F(RegistryViewTest, AFirstLevelKeyBecomesItsFileWhenTheLastHandleGoes) {
  auto users = registry_.Open(Common::kRegistryUsers);
  EXPECT_TRUE(std::filesystem::is_directory(registry_.Machine() + "/Users"));
  std::unique_ptr<RegValue> value;
  EXPECT_CODE(0xBE0060, users->CreateValue(u"v", value));
  std::unique_ptr<RegKey> key;
  ASSERT_OK(users->CreateSubkey(u"X", key));
  EXPECT_EQ(NameOf(*users), u"HKEY_USERS");
  // The view goes first while the key is still held. The file is absent until the key's own handle
  // goes, so it is the last handle on the key that counts.
  users.reset();
  EXPECT_FALSE(std::filesystem::exists(registry_.Machine() + "/Users/X.config"));
  key.reset();
  EXPECT_EQ(FileTest::ReadWholeFile(registry_.Machine() + "/Users/X.config"), KeyFile("X", ""));
}

TEST_F(RegistryViewTest, KeyNamesThatAreNoPlainFileNamesAreRefusedAtTheFirstLevel) {
  auto company = registry_.Company();
  // A key at this level becomes a file, so its name has to serve as part of a file name. These
  // would name another directory, or no file at all.
  for (const char16_t* name : {u"/", u"a/b", u".", u".."}) {
    std::unique_ptr<RegKey> key;
    EXPECT_CODE(0xBE0060, company->CreateSubkey(name, key));
  }
  std::unique_ptr<RegKey> key;
  // One level down the same name is accepted, because there it is mere text inside Global.config
  // and no part of a path.
  ASSERT_OK(company->CreateSubkey(u"Global\\a/b", key));
  key.reset();
  company.reset();
  EXPECT_EQ(std::filesystem::directory_iterator(registry_.Machine())->path().filename(),
            "Global.config");
}

TEST_F(RegistryViewTest, KeysNestBelowTheReadersDepthOnly) {
  std::unique_ptr<RegKey> key;
  ASSERT_OK(registry_.Company()->CreateSubkey(u"Global", key));
  String path = u"k";
  // The path starts with one "k" and gets 254 more, 255 in all. Together with Global that makes
  // 256 nested keys.
  for (int i = 1; i < 255; ++i) path += u"\\k";
  std::unique_ptr<RegKey> deepest;
  ASSERT_OK(key->CreateSubkey(path.c_str(), deepest));
  std::unique_ptr<RegKey> tooDeep;
  // One more level is refused at creation. If it were accepted, the key would be written to a file
  // nested more deeply than the reader takes.
  EXPECT_CODE(0xBE0060, deepest->CreateSubkey(u"k", tooDeep));
  deepest.reset();
  key.reset();
  // The handles are gone, so this goes through the written file and shows that the deepest allowed
  // path can be read back as well.
  ASSERT_OK(registry_.Company()->OpenSubkey((u"Global\\" + path).c_str(), deepest));
}

TEST_F(RegistryViewTest, APathThroughAMountThatCannotBeMadeIsNotFound) {
  // The machine-wide directory lies below a regular file.
  const std::string blocker = registry_.Machine();
  std::filesystem::create_directories(std::filesystem::path(blocker).parent_path());
  // The stream is a temporary, so the file is complete and closed before the view is opened. A
  // regular file in this place makes it impossible to create directories below it.
  std::ofstream(blocker) << "a file";
  std::unique_ptr<RegKey> machine;
  // Opening the root succeeds although the directory cannot be made. The failure appears when a
  // path reaches the mount.
  ASSERT_OK(Common::Registry::Detail::OpenRegistryView(
      machine, Common::kRegistryLocalMachine, u"Orvanta", RegistryTest::Wide(blocker + "/below"),
      RegistryTest::Wide(registry_.User())));
  std::unique_ptr<RegKey> key;
  const Common::Error last = machine->OpenSubkey(u"Software\\Orvanta", key);
  EXPECT_FALSE(last.IsSuccess());
  // If the mount is the end of the path, its own error comes through. If the path goes on beyond
  // it, as in the next check, the result is the plain code for a missing key.
  EXPECT_NE(last.GetCode(), 0xBE0081u);
  EXPECT_CODE(0xBE0081, machine->OpenSubkey(u"Software\\Orvanta\\Global", key));
}

TEST(RegistryRoots, AnUnknownRootOrNoBaseCannotBeOpened) {
  RegistryTest::ScratchRegistry registry;
  std::unique_ptr<RegKey> key;
  // The first call fails on a root number that is not known, the second on a known root with a
  // null pointer in place of its base. Both give the same code.
  EXPECT_CODE(0xBE0061, Common::Registry::Detail::OpenRegistryView(
                            key, 0x80000004, u"Orvanta", RegistryTest::Wide(registry.Machine()),
                            RegistryTest::Wide(registry.User())));
  EXPECT_CODE(0xBE0061, Common::Registry::Detail::DoCreateRegistry(
                            key, Common::kRegistryUsers, nullptr,
                            Common::Registry::Detail::BuildStandardTree(u"/x", u"Orvanta")));
  EXPECT_EQ(key, nullptr);
  // The refused calls neither set the output nor left a directory behind.
  EXPECT_FALSE(std::filesystem::exists(registry.Machine()));
}

TEST(RegistryRoots, TheCompanyWordMustBeOnePlainPathComponent) {
  using Common::Registry::Detail::IsPlainPathComponent;
  EXPECT_TRUE(IsPlainPathComponent(u"Orvanta"));
  // Blanks and a trailing dot are fine within a name; it is the names "." and ".." as a whole that
  // are refused below.
  EXPECT_TRUE(IsPlainPathComponent(u"Orvanta Inc."));
  // Both separators are refused because the word is used in registry paths, which split at the
  // backslash, and in file paths, which split at the slash.
  for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b"}) {
    EXPECT_FALSE(IsPlainPathComponent(bad)) << Common::Utf16ToUtf8String(bad);
  }
}

}  // namespace
