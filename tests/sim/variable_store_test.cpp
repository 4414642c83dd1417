#include "platform/host/variables/variable_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/host/variables/guid_parse.h"
#include "platform/host/variables/variable_file.h"

namespace {

constexpr EFI_GUID kVendor = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// Differs from kVendor in Data1 already, which the name walk below relies on when it tells two
// variables of the same name apart by Data1 alone.
constexpr EFI_GUID kOther = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
// Works out to 7, and kBsRt to 6, so the two differ just in the non-volatile bit; that makes them
// a ready pair for attribute-mismatch checks.
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// A scratch path removed again at the end of the scope. Declare it before any store that uses it,
// so that the store is destroyed first. Nothing here creates the directory, so the tests also
// depend on the store making it when needed.
class TempDir {
 public:
  TempDir() {
    // The process id keeps parallel test processes apart and the counter keeps objects within one
    // process apart.
    path_ = std::filesystem::temp_directory_path() /
            ("velk-vars-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Process ids are reused, so a run that died earlier may have left a directory of this name;
    // its state file would be loaded as if it were this test's.
    std::filesystem::remove_all(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Stores the characters without a terminator, so "hello" is 5 bytes. An empty text means size 0,
// which the store takes as a delete, or as a no-op together with the append flag.
EFI_STATUS SetText(host::VariableStore& store, const CHAR16* name, UINT32 attrs, const std::string& text,
                   const EFI_GUID& guid = kVendor) {
  return store.Set(name, &guid, attrs, text.size(), text.data());
}

// The value of a variable as text, or "<status>" when Get fails.
std::string GetText(host::VariableStore& store, const CHAR16* name, const EFI_GUID& guid = kVendor,
                    UINT32* attrs = nullptr) {
  // Values in these tests fit easily; one above 256 bytes would come back as a "<...>" status and
  // not as text.
  char buffer[256];
  UINTN size = sizeof(buffer);
  EFI_STATUS status = store.Get(name, &guid, attrs, &size, buffer);
  // Clearing the high error bit leaves the small code: EFI_NOT_FOUND is the error bit plus 14 and
  // becomes "<14>", the value of kNotFound.
  if (EFI_ERROR(status)) return "<" + std::to_string(status & ~EFI_ERROR_BIT) + ">";
  return std::string(buffer, size);
}
const std::string kNotFound = "<14>";

TEST(VariableStore, GetReturnsDataAndAttributesAndReportsTheSizeItNeeds) {
  host::VariableStore store({});
  ASSERT_EQ(SetText(store, u"Boot0001", kBsRt, "hello"), EFI_SUCCESS);

  UINT32 attrs = 0;
  EXPECT_EQ(GetText(store, u"Boot0001", kVendor, &attrs), "hello");
  EXPECT_EQ(attrs, kBsRt);

  // Too small a buffer, and the size query with no buffer at all: the needed size and the
  // attributes come back, the buffer is untouched.
  char small[2] = {'x', 'x'};
  // The size goes in as the buffer's capacity, 2, and comes out as the size of the value, 5, so it
  // has to be set again before each call.
  UINTN size = sizeof(small);
  attrs = 0;
  EXPECT_EQ(store.Get(u"Boot0001", &kVendor, &attrs, &size, small), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(attrs, kBsRt);
  EXPECT_EQ(small[0], 'x');
  size = 0;
  EXPECT_EQ(store.Get(u"Boot0001", &kVendor, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 5u);
  // With the capacity now sufficient, the missing buffer is the sole reason left to fail, so the
  // status changes from "too small" to "invalid".
  size = 5;
  EXPECT_EQ(store.Get(u"Boot0001", &kVendor, nullptr, &size, nullptr), EFI_INVALID_PARAMETER);

  // Names and GUIDs both distinguish variables.
  EXPECT_EQ(GetText(store, u"Boot0001", kOther), kNotFound);
  // Names are compared with case, so a lower-case b names another variable.
  EXPECT_EQ(GetText(store, u"boot0001"), kNotFound);
}

TEST(VariableStore, RefusesBadParameters) {
  host::VariableStore store({});
  // Gives the attribute-mismatch rows below something to clash with, and the checks at the end
  // something that must stay as it was.
  ASSERT_EQ(SetText(store, u"Exists", kBsRt, "x"), EFI_SUCCESS);
  char data[4] = {};
  UINTN size = sizeof(data);

  EXPECT_EQ(store.Get(nullptr, &kVendor, nullptr, &size, data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(store.Get(u"Exists", nullptr, nullptr, &size, data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(store.Get(u"Exists", &kVendor, nullptr, nullptr, data), EFI_INVALID_PARAMETER);
  EXPECT_EQ(store.Get(u"", &kVendor, nullptr, &size, data), EFI_INVALID_PARAMETER);

  // One call of Set and the status it must return; the text in what is printed on failure, since
  // the line number is the same for every row.
  struct Case {
    const char* what;
    const CHAR16* name;
    const EFI_GUID* guid;
    UINT32 attrs;
    UINTN size;
    const void* data;
    EFI_STATUS expected;
  };
  // Each row spoils one aspect of an otherwise acceptable call, so the status can be traced to
  // that aspect. The rows on "Exists" pass 7 where 6 is stored: even a delete by size 0 must
  // repeat the stored attributes. Authenticated writes are told apart from malformed ones by
  // EFI_UNSUPPORTED.
  const Case cases[] = {
      {"null name", nullptr, &kVendor, kBsRt, 1, data, EFI_INVALID_PARAMETER},
      {"null guid", u"V", nullptr, kBsRt, 1, data, EFI_INVALID_PARAMETER},
      {"empty name", u"", &kVendor, kBsRt, 1, data, EFI_INVALID_PARAMETER},
      {"data missing", u"V", &kVendor, kBsRt, 1, nullptr, EFI_INVALID_PARAMETER},
      {"runtime without boot access", u"V", &kVendor, EFI_VARIABLE_RUNTIME_ACCESS, 1, data, EFI_INVALID_PARAMETER},
      {"nv + runtime only", u"V", &kVendor, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS, 1, data,
       EFI_INVALID_PARAMETER},
      {"unknown attribute bit", u"V", &kVendor, kBsRt | 0x100, 1, data, EFI_INVALID_PARAMETER},
      {"hardware error record without nv", u"V", &kVendor, kBsRt | EFI_VARIABLE_HARDWARE_ERROR_RECORD, 1, data,
       EFI_INVALID_PARAMETER},
      {"authenticated write", u"V", &kVendor, kBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, 1, data,
       EFI_UNSUPPORTED},
      {"changed attributes", u"Exists", &kVendor, kNvBsRt, 1, data, EFI_INVALID_PARAMETER},
      {"delete with other attributes", u"Exists", &kVendor, kNvBsRt, 0, nullptr, EFI_INVALID_PARAMETER},
      {"delete of a missing variable", u"Missing", &kVendor, kBsRt, 0, nullptr, EFI_NOT_FOUND},
      {"too large", u"V", &kVendor, kBsRt, host::VariableStore::kMaxVariableSize, nullptr, EFI_INVALID_PARAMETER},
  };
  // The oversized row needs a real buffer, or it would be refused for its null data and prove
  // nothing about the limit. Its size marks the row, and the loop swaps this buffer in.
  std::vector<char> big(host::VariableStore::kMaxVariableSize);
  for (const Case& c : cases) {
    const void* payload = c.size == host::VariableStore::kMaxVariableSize ? big.data() : c.data;
    EXPECT_EQ(store.Set(c.name, c.guid, c.attrs, c.size, payload), c.expected) << c.what;
  }
  // None of them changed anything.
  UINT32 attrs = 0;
  EXPECT_EQ(GetText(store, u"Exists", kVendor, &attrs), "x");
  EXPECT_EQ(attrs, kBsRt);
  // Still the one variable from the start, so no refused call left an entry for "V" behind.
  EXPECT_EQ(store.List().size(), 1u);
}

// Covers both ways to delete: A goes by size 0 with its own attributes, B by attributes 0.
TEST(VariableStore, DeletesBySizeZeroOrNoAccessAttributes) {
  host::VariableStore store({});
  ASSERT_EQ(SetText(store, u"A", kBsRt, "1"), EFI_SUCCESS);
  ASSERT_EQ(SetText(store, u"B", kBsRt, "2"), EFI_SUCCESS);
  EXPECT_EQ(store.Set(u"A", &kVendor, kBsRt, 0, nullptr), EFI_SUCCESS);
  // Attributes without any access bit delete even though a byte of data is passed; the data is
  // ignored.
  EXPECT_EQ(store.Set(u"B", &kVendor, 0, 1, "x"), EFI_SUCCESS);
  EXPECT_EQ(GetText(store, u"A"), kNotFound);
  EXPECT_EQ(GetText(store, u"B"), kNotFound);
  EXPECT_EQ(store.Set(u"B", &kVendor, 0, 0, nullptr), EFI_NOT_FOUND);
}

TEST(VariableStore, AppendWriteAddsToTheEnd) {
  host::VariableStore store({});
  // The flag only selects how this write is done. The store compares and keeps the remaining bits,
  // here 6.
  const UINT32 append = kBsRt | EFI_VARIABLE_APPEND_WRITE;
  EXPECT_EQ(SetText(store, u"Log", append, "ab"), EFI_SUCCESS);  // creates
  EXPECT_EQ(SetText(store, u"Log", append, "cd"), EFI_SUCCESS);
  EXPECT_EQ(store.Set(u"Log", &kVendor, append, 0, nullptr), EFI_SUCCESS);  // nothing appended, not deleted
  UINT32 attrs = 0;
  EXPECT_EQ(GetText(store, u"Log", kVendor, &attrs), "abcd");
  EXPECT_EQ(attrs, kBsRt) << "the append flag is not an attribute of the variable";
  // Without the append flag this is 7 against the stored 6, so appending does not get round the
  // rule that attributes cannot change.
  EXPECT_EQ(SetText(store, u"Log", kNvBsRt | EFI_VARIABLE_APPEND_WRITE, "x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetText(store, u"Log", kBsRt, "new"), EFI_SUCCESS);  // a plain write replaces
  EXPECT_EQ(GetText(store, u"Log"), "new");
}

// Name and GUID serve as input and output: an empty name starts the walk, and the pair returned by
// one call is the position from which the next goes on. Two variables share a name here, so a walk
// that looked at names alone would lose one.
TEST(VariableStore, GetNextNameWalksEveryVariableOnce) {
  host::VariableStore store({});
  ASSERT_EQ(SetText(store, u"Same", kBsRt, "1"), EFI_SUCCESS);
  ASSERT_EQ(SetText(store, u"Same", kNvBsRt, "2", kOther), EFI_SUCCESS);
  ASSERT_EQ(SetText(store, u"ALongerVariableName", kBsRt, "3"), EFI_SUCCESS);

  std::set<std::pair<std::u16string, UINT32>> seen;
  CHAR16 name[64] = {0};
  EFI_GUID guid{};
  for (;;) {
    // Each call overwrites the size with the length of the name returned, so the full capacity
    // must be restored every round; otherwise a short name would leave too little room for a
    // longer one after it.
    UINTN size = sizeof(name);
    EFI_STATUS status = store.GetNextName(&size, name, &guid);
    if (status == EFI_NOT_FOUND) break;
    ASSERT_EQ(status, EFI_SUCCESS);
    // The size is in bytes and includes the terminator: "Same" gives (4 + 1) * 2 = 10.
    EXPECT_EQ(size, (std::u16string(name).size() + 1) * sizeof(CHAR16));
    EXPECT_TRUE(seen.insert({name, guid.Data1}).second) << "returned twice";
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST(VariableStore, GetNextNameErrors) {
  host::VariableStore store({});
  CHAR16 name[64] = {0};
  EFI_GUID guid{};
  UINTN size = sizeof(name);
  EXPECT_EQ(store.GetNextName(&size, name, &guid), EFI_NOT_FOUND) << "empty store";

  ASSERT_EQ(SetText(store, u"ALongerVariableName", kBsRt, "3"), EFI_SUCCESS);
  size = 4;  // room for one character and the terminator of the empty start name
  EXPECT_EQ(store.GetNextName(&size, name, &guid), EFI_BUFFER_TOO_SMALL);
  // 19 characters and the terminator, 2 bytes each, make 40.
  EXPECT_EQ(size, sizeof(u"ALongerVariableName"));

  // The walk can only go on from a variable that exists, so a name not in the store is an error
  // and not the end of the list.
  std::u16string unknown = u"Unknown";
  std::copy(unknown.begin(), unknown.end() + 1, name);
  size = sizeof(name);
  EXPECT_EQ(store.GetNextName(&size, name, &guid), EFI_INVALID_PARAMETER);

  // A name without a terminator inside the buffer size given.
  size = 4;
  // 4 bytes cover just "Un", so the store must stop at the given size and not read on to the
  // terminator further along in the array.
  EXPECT_EQ(store.GetNextName(&size, name, &guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(store.GetNextName(nullptr, name, &guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(store.GetNextName(&size, nullptr, &guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(store.GetNextName(&size, name, nullptr), EFI_INVALID_PARAMETER);
}

// The inner block destroys the first store before the second opens the same directory, so what the
// second one sees can only come from disk.
TEST(VariableStore, NonVolatileVariablesSurviveTheNextBootVolatileOnesDoNot) {
  TempDir dir;
  {
    host::VariableStore firstBoot(dir.path());
    ASSERT_EQ(SetText(firstBoot, u"Kept", kNvBsRt, "persistent"), EFI_SUCCESS);
    ASSERT_EQ(SetText(firstBoot, u"Gone", kBsRt, "volatile"), EFI_SUCCESS);
    // Non-volatile on purpose: its removal has to reach the state file too, or the variable would
    // come back at the next boot.
    ASSERT_EQ(SetText(firstBoot, u"Deleted", kNvBsRt, "soon gone"), EFI_SUCCESS);
    ASSERT_EQ(firstBoot.Set(u"Deleted", &kVendor, 0, 0, nullptr), EFI_SUCCESS);
  }
  host::VariableStore secondBoot(dir.path());
  UINT32 attrs = 0;
  EXPECT_EQ(GetText(secondBoot, u"Kept", kVendor, &attrs), "persistent");
  EXPECT_EQ(attrs, kNvBsRt);
  EXPECT_EQ(GetText(secondBoot, u"Gone"), kNotFound);
  EXPECT_EQ(GetText(secondBoot, u"Deleted"), kNotFound);
  // Writes go through a temporary file beside the state file, and a finished write must not leave
  // it behind.
  EXPECT_FALSE(std::filesystem::exists(secondBoot.StateFile().string() + ".tmp"));

  // A reboot in the same process behaves alike.
  ASSERT_EQ(SetText(secondBoot, u"Gone", kBsRt, "volatile"), EFI_SUCCESS);
  // Drops the volatile variables in place, without a new store object.
  secondBoot.StartNewBoot();
  EXPECT_EQ(GetText(secondBoot, u"Gone"), kNotFound);
  EXPECT_EQ(GetText(secondBoot, u"Kept"), "persistent");
}

TEST(VariableStore, DamagedStateFileIsReportedNotHalfRead) {
  TempDir dir;
  {
    host::VariableStore store(dir.path());
    ASSERT_EQ(SetText(store, u"Kept", kNvBsRt, "persistent"), EFI_SUCCESS);
  }
  const auto file = dir.path() / "variables.bin";
  const auto size = std::filesystem::file_size(file);
  {
    // Opening for both reading and writing keeps the existing contents; output alone would
    // truncate the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // Replacing one byte leaves the length as it was, so only a check of the contents can notice
    // it.
    f.seekp(static_cast<std::streamoff>(size - 6));
    f.put('\x5A');
  }
  EXPECT_THROW(host::VariableStore{dir.path()}, std::runtime_error);
  std::filesystem::resize_file(file, size / 2);
  // Written out as try and catch because the message matters as well: it has to name the file, so
  // that a user knows which one to look at.
  try {
    host::VariableStore store(dir.path());
    FAIL() << "a truncated file was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("variables.bin"), std::string::npos) << e.what();
  }
}

// The state file is read back only as far as SetVariable would have written it: a record
// Set refuses means the file was not written by the store, and it is refused whole.
TEST(VariableStore, StateFileHoldsOnlyVariablesSetWouldStore) {
  constexpr UINT64 kNameBytes = 5 * sizeof(CHAR16);  // "Name" and its terminator
  const UINT64 largest = host::VariableStore::kMaxVariableSize - kNameBytes;
  const struct {
    const char* name;
    std::u16string varName;
    UINT32 attrs;
    UINT64 dataSize;
    bool loads;
  } cases[] = {
      {"a plain variable", u"Name", kNvBsRt, 3, true},
      {"the largest variable", u"Name", kNvBsRt, largest, true},
      {"one byte more", u"Name", kNvBsRt, largest + 1, false},
      {"NUL inside the name", std::u16string(u"Na\0me", 5), kNvBsRt, 3, false},
      {"attributes 0", u"Name", 0, 3, false},
      {"all attribute bits", u"Name", 0xFFFFFFFF, 3, false},
      {"runtime access without boot services", u"Name",
       EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS, 3, false},
      {"append write", u"Name", kNvBsRt | EFI_VARIABLE_APPEND_WRITE, 3, false},
      {"volatile", u"Name", kBsRt, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    host::VariableRecord record{c.varName, kVendor, c.attrs, std::vector<UINT8>(c.dataSize, 0x5A)};
    ASSERT_TRUE(host::WriteVariableFile(dir.path() / "variables.bin", {&record}));
    if (c.loads) {
      host::VariableStore store(dir.path());
      const host::VariableRecord* loaded = store.Find(c.varName, kVendor);
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->data.size(), c.dataSize);
      continue;
    }
    try {
      host::VariableStore store(dir.path());
      ADD_FAILURE() << "the file was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("variables.bin is damaged"), std::string::npos) << e.what();
    }
  }

  // Together the variables must fit the store, as Set keeps them to its capacity.
  TempDir dir;
  std::vector<host::VariableRecord> records;
  for (char16_t c = u'A'; c < u'A' + 18; ++c)
    records.push_back({std::u16string(1, c), kVendor, kNvBsRt, std::vector<UINT8>(60 * 1024, 1)});
  std::vector<const host::VariableRecord*> pointers;
  for (const host::VariableRecord& r : records) pointers.push_back(&r);
  ASSERT_TRUE(host::WriteVariableFile(dir.path() / "variables.bin", pointers));
  EXPECT_THROW(host::VariableStore{dir.path()}, std::runtime_error);
}

TEST(VariableStore, FailedWriteReportsDeviceErrorAndChangesNothing) {
  TempDir dir;
  host::VariableStore store(dir.path());
  // This write succeeds while the path is still free, which leaves an old value for the failing
  // calls to preserve.
  ASSERT_EQ(SetText(store, u"Kept", kNvBsRt, "old"), EFI_SUCCESS);
  // A directory where the temporary file must go makes every write fail.
  std::filesystem::create_directories(dir.path() / "variables.bin.tmp");
  // An update, a creation and a deletion fail in turn. The reads that follow show that memory was
  // left in step with the file: old value kept, no new entry, nothing removed.
  EXPECT_EQ(SetText(store, u"Kept", kNvBsRt, "new"), EFI_DEVICE_ERROR);
  EXPECT_EQ(SetText(store, u"Fresh", kNvBsRt, "x"), EFI_DEVICE_ERROR);
  EXPECT_EQ(store.Set(u"Kept", &kVendor, 0, 0, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(GetText(store, u"Kept"), "old");
  EXPECT_EQ(GetText(store, u"Fresh"), kNotFound);
  EXPECT_EQ(SetText(store, u"Volatile", kBsRt, "fine"), EFI_SUCCESS) << "volatile writes need no file";
}

TEST(VariableStore, AfterExitBootServicesOnlyRuntimeVariablesAreSeenOrWritten) {
  host::VariableStore store({});
  ASSERT_EQ(SetText(store, u"Runtime", kBsRt, "r"), EFI_SUCCESS);
  ASSERT_EQ(SetText(store, u"BootOnly", EFI_VARIABLE_BOOTSERVICE_ACCESS, "b"), EFI_SUCCESS);
  // From here on a variable without the runtime attribute is hidden from reads and from the name
  // walk, yet it stays stored.
  store.EnterRuntimePhase();
  EXPECT_EQ(GetText(store, u"Runtime"), "r");
  EXPECT_EQ(GetText(store, u"BootOnly"), kNotFound);
  CHAR16 name[32] = {0};
  EFI_GUID guid{};
  UINTN size = sizeof(name);
  ASSERT_EQ(store.GetNextName(&size, name, &guid), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Runtime");
  size = sizeof(name);
  EXPECT_EQ(store.GetNextName(&size, name, &guid), EFI_NOT_FOUND);
  EXPECT_EQ(SetText(store, u"New", EFI_VARIABLE_BOOTSERVICE_ACCESS, "x"), EFI_INVALID_PARAMETER);
  // The status is not the EFI_NOT_FOUND that Get gives for the same name: a write to a hidden
  // variable is refused as invalid.
  EXPECT_EQ(store.Set(u"BootOnly", &kVendor, 0, 0, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SetText(store, u"Runtime", kBsRt, "r2"), EFI_SUCCESS);
  store.StartNewBoot();
  EXPECT_EQ(GetText(store, u"Runtime"), kNotFound) << "volatile";
}

TEST(VariableStore, QueryInfoAndCapacity) {
  host::VariableStore store({});
  UINT64 max = 0, remaining = 0, maxVar = 0;
  ASSERT_EQ(store.QueryInfo(kNvBsRt, &max, &remaining, &maxVar), EFI_SUCCESS);
  EXPECT_EQ(remaining, max);
  ASSERT_EQ(SetText(store, u"AB", kNvBsRt, "xyz"), EFI_SUCCESS);
  ASSERT_EQ(store.QueryInfo(kNvBsRt, &max, &remaining, &maxVar), EFI_SUCCESS);
  // Use is counted as name plus data: "AB" with its terminator takes 3 * 2 = 6 bytes and "xyz"
  // takes 3, so 9 in all.
  EXPECT_EQ(max - remaining, 3u * 2 + 3);
  EXPECT_EQ(store.QueryInfo(EFI_VARIABLE_RUNTIME_ACCESS, &max, &remaining, &maxVar), EFI_INVALID_PARAMETER);

  // Fill the volatile space with variables just under the size limit until it runs out.
  std::vector<char> chunk(host::VariableStore::kMaxVariableSize - 64);
  EFI_STATUS status = EFI_SUCCESS;
  int written = 0;
  // The name changes each round, so every write adds a variable and replaces none. The counter
  // also includes the failing attempt, and its bound ends the test should the space never run out.
  for (; written < 100 && status == EFI_SUCCESS; ++written) {
    std::u16string name = u"Fill" + std::u16string(1, static_cast<char16_t>(u'A' + written));
    status = store.Set(name.c_str(), &kVendor, kBsRt, chunk.size(), chunk.data());
  }
  EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
  EXPECT_LT(written, 100);
}

TEST(VariableText, GuidsParseAndBadTextIsRefused) {
  auto parsed = host::ParseGuid("{8be4df61-93ca-11d2-aa0d-00e098032b8c}");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(*parsed == EFI_GLOBAL_VARIABLE);
  // In order: empty, one digit short, a letter that is not hexadecimal, a missing dash made up for
  // by an extra digit so that the length is still 36, and an opening brace without its partner.
  for (const char* bad : {"", "8BE4DF61-93CA-11D2-AA0D-00E098032B8", "8BE4DF61-93CA-11D2-AA0D-00E098032B8G",
                          "8BE4DF6193CA-11D2-AA0D-00E098032B8C0", "{8BE4DF61-93CA-11D2-AA0D-00E098032B8C"})
    EXPECT_FALSE(host::ParseGuid(bad)) << bad;
}

}  // namespace
