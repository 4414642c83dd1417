#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/host/core/crc32.h"
#include "platform/host/core/trace.h"
#include "uefi/protocol/graphics_output.h"
#include "tests/platform_core/platform_fixture.h"

namespace {

using CoreRuntimeTest = PlatformTest;

// Nanosecond and Daylight are 0 and the zone is unspecified, so a test that changes one of these
// starts from a valid time.
EFI_TIME Time(UINT16 y, UINT8 mo, UINT8 d, UINT8 h, UINT8 mi, UINT8 s) {
  return EFI_TIME{y, mo, d, h, mi, s, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
}
// Compares down to the second only. Nanosecond, TimeZone and Daylight are left out, so a test that
// cares about them checks them on its own.
bool SameMoment(const EFI_TIME& a, const EFI_TIME& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Second == b.Second;
}

TEST_F(CoreRuntimeTest, ClockStartsAtTheConfiguredTimeAndFollowsVirtualTime) {
  EFI_TIME now{};
  ASSERT_EQ(rt->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(SameMoment(now, Time(2026, 1, 1, 0, 0, 0)));
  // Time advances in 100 ns units: 86,400 s is one day, 3,661 s is 1 h 1 min 1 s, and the extra
  // 5,000,000 units are half a second. That gives 2 January 01:01:01 with 500,000,000 ns.
  platform.AdvanceTime((86'400 + 3'661) * kSecond + 5'000'000);
  ASSERT_EQ(rt->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(SameMoment(now, Time(2026, 1, 2, 1, 1, 1)));
  EXPECT_EQ(now.Nanosecond, 500'000'000u);

  // 2028 is a leap year, so one second after 23:59:59 on 28 February must be the 29th and not 1
  // March.
  EFI_TIME leap = Time(2028, 2, 28, 23, 59, 59);
  ASSERT_EQ(rt->SetTime(&leap), EFI_SUCCESS);
  platform.AdvanceTime(kSecond);
  EFI_TIME_CAPABILITIES caps{};
  ASSERT_EQ(rt->GetTime(&now, &caps), EFI_SUCCESS);
  EXPECT_TRUE(SameMoment(now, Time(2028, 2, 29, 0, 0, 0)));
  EXPECT_EQ(caps.Resolution, 1u);
  // The time pointer is required, while the capabilities pointer may be null, as in the first
  // calls above.
  EXPECT_EQ(rt->GetTime(nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(CoreRuntimeTest, SetTimeRejectsFieldsOutOfRange) {
  struct Case {
    const char* what;
    EFI_TIME time;
  };
  EFI_TIME base = Time(2030, 6, 15, 12, 30, 30);
  // Works on a copy of `base`, so each case differs from a valid time only in the fields its
  // lambda sets, and a rejection can be put down to those fields.
  auto with = [&](auto change) {
    EFI_TIME t = base;
    change(t);
    return t;
  };
  // The values sit just outside their ranges: years start at 1900, zones end at 1440 minutes, and
  // Daylight defines only bits 0 and 1, so 4 sets an undefined bit. The two date cases need the
  // month length, and 2027 is not a leap year.
  const Case cases[] = {
      {"year 1899", with([](EFI_TIME& t) { t.Year = 1899; })},
      {"month 13", with([](EFI_TIME& t) { t.Month = 13; })},
      {"month 0", with([](EFI_TIME& t) { t.Month = 0; })},
      {"29 February 2027", with([](EFI_TIME& t) { t.Year = 2027, t.Month = 2, t.Day = 29; })},
      {"31 April", with([](EFI_TIME& t) { t.Month = 4, t.Day = 31; })},
      {"hour 24", with([](EFI_TIME& t) { t.Hour = 24; })},
      {"second 60", with([](EFI_TIME& t) { t.Second = 60; })},
      {"nanosecond 1e9", with([](EFI_TIME& t) { t.Nanosecond = 1'000'000'000; })},
      {"time zone 1441", with([](EFI_TIME& t) { t.TimeZone = 1441; })},
      {"daylight bit 2", with([](EFI_TIME& t) { t.Daylight = 4; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetTime takes a non-const pointer, so the const case is copied first.
    EFI_TIME t = c.time;
    EXPECT_EQ(rt->SetTime(&t), EFI_INVALID_PARAMETER);
  }
  EFI_TIME now{};
  rt->GetTime(&now, nullptr);
  EXPECT_EQ(now.Year, 2026);  // unchanged by the rejected calls
  // 2000 is divisible by 400 and so a leap year despite being a century year. The zone of -60 lies
  // in range and must come back from GetTime unchanged.
  EFI_TIME feb29 = with([](EFI_TIME& t) { t.Year = 2000, t.Month = 2, t.Day = 29, t.TimeZone = -60; });
  EXPECT_EQ(rt->SetTime(&feb29), EFI_SUCCESS);
  rt->GetTime(&now, nullptr);
  EXPECT_EQ(now.TimeZone, -60);
}

TEST_F(CoreRuntimeTest, Crc32AndTableHeaders) {
  UINT32 crc = 0;
  const char check[] = "123456789";
  // The length 9 leaves out the terminating NUL. 0xCBF43926 is the standard CRC-32 check value for
  // these nine digits.
  ASSERT_EQ(bs->CalculateCrc32(check, 9, &crc), EFI_SUCCESS);
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_EQ(bs->CalculateCrc32(check, 0, &crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->CalculateCrc32(nullptr, 9, &crc), EFI_INVALID_PARAMETER);

  // The stored CRC was computed with its own field at zero, so that field is cleared before
  // recomputing. This happens on a copy to leave the live table untouched. HeaderSize bytes are
  // read from the copy, so it must not exceed the size of the table type.
  auto headerIsValid = [](auto table) {
    auto copy = *table;
    copy.Hdr.CRC32 = 0;
    return host::Crc32(&copy, table->Hdr.HeaderSize) == table->Hdr.CRC32;
  };
  EFI_SYSTEM_TABLE* st = platform.SystemTable();
  EXPECT_EQ(st->Hdr.Signature, EFI_SYSTEM_TABLE_SIGNATURE);
  EXPECT_EQ(st->BootServices, bs);
  EXPECT_TRUE(headerIsValid(st));
  EXPECT_TRUE(headerIsValid(bs));
  EXPECT_TRUE(headerIsValid(rt));

  // Configuration tables: add, replace, delete; the system table follows and stays valid.
  constexpr EFI_GUID kTable = MakeTestGuid(0x200);
  int first = 1, second = 2;
  // Both installs use one GUID, so the second replaces the pointer and the count stays at 1. A
  // null table deletes the entry, and deleting it again finds nothing. The entry count lives in
  // the system table itself, so its CRC has to be renewed on these changes.
  ASSERT_EQ(bs->InstallConfigurationTable(&kTable, &first), EFI_SUCCESS);
  ASSERT_EQ(bs->InstallConfigurationTable(&kTable, &second), EFI_SUCCESS);
  ASSERT_EQ(st->NumberOfTableEntries, 1u);
  EXPECT_EQ(st->ConfigurationTable[0].VendorTable, &second);
  EXPECT_TRUE(headerIsValid(st));
  ASSERT_EQ(bs->InstallConfigurationTable(&kTable, nullptr), EFI_SUCCESS);
  EXPECT_EQ(st->NumberOfTableEntries, 0u);
  EXPECT_EQ(bs->InstallConfigurationTable(&kTable, nullptr), EFI_NOT_FOUND);
  EXPECT_TRUE(headerIsValid(st));
}

TEST_F(CoreRuntimeTest, VariablesGoThroughTheStore) {
  constexpr EFI_GUID kVendor = MakeTestGuid(0x300);
  const UINT32 value = 0x12345678;
  // Attributes 7 combine non-volatile, boot-service and runtime access (1 + 2 + 4).
  ASSERT_EQ(rt->SetVariable(u"CoreTest", &kVendor, 7, sizeof value, &value), EFI_SUCCESS);
  UINT32 read = 0, attributes = 0;
  UINTN size = sizeof read;
  ASSERT_EQ(rt->GetVariable(u"CoreTest", &kVendor, &attributes, &size, &read), EFI_SUCCESS);
  EXPECT_EQ(read, value);
  EXPECT_EQ(attributes, 7u);
}

TEST_F(CoreRuntimeTest, ResetSystemThrowsWithTheResetType) {
  try {
    rt->ResetSystem(EfiResetShutdown, EFI_ABORTED, 0, nullptr);
    // Reached only if the call returns; the expected path leaves through the exception, which
    // carries the type and status passed in.
    FAIL() << "ResetSystem returned";
  } catch (const host::ResetRequest& reset) {
    EXPECT_EQ(reset.type, EfiResetShutdown);
    EXPECT_EQ(reset.status, EFI_ABORTED);
  }
}

TEST(CoreTraceTest, RecordsInstallsGroupSignalsVariableWritesAndResets) {
  // The process id keeps test processes running at the same time from sharing one trace file.
  auto file = std::filesystem::temp_directory_path() / ("velk-core-trace-" + std::to_string(getpid()) + ".txt");
  {
    host::PlatformOptions options;
    options.traceFile = file;
    host::Platform platform(options);
    auto* bs = platform.BootServices();
    EFI_HANDLE handle = nullptr;
    constexpr EFI_GUID kProto = MakeTestGuid(0x400);
    int x;
    bs->InstallProtocolInterface(&handle, &kProto, EFI_NATIVE_INTERFACE, &x);
    platform.SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
    UINT8 byte = 1;
    platform.RuntimeServices()->SetVariable(u"Traced", &kProto, 3, 1, &byte);
    // The exception is caught inside the macro, so the block ends normally and destroys the
    // platform before the file is opened.
    EXPECT_THROW(platform.RuntimeServices()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr),
                 host::ResetRequest);
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The text is already in memory, so the file can go before the checks, and a failed check leaves
  // nothing behind. Each check prints the whole trace on failure.
  std::filesystem::remove(file);
  const std::string trace = text.str();
  EXPECT_NE(trace.find("install 7E570400-1234-5678-0102-030405060708 on handle"), std::string::npos) << trace;
  EXPECT_NE(trace.find("signal-group ready-to-boot"), std::string::npos) << trace;
  EXPECT_NE(trace.find("set-variable Traced"), std::string::npos) << trace;
  EXPECT_NE(trace.find("reset cold"), std::string::npos) << trace;
}

std::string TraceText(const std::function<void(host::Platform&, host::Trace&)>& run) {
  auto file = std::filesystem::temp_directory_path() / ("velk-core-trace-fold-" + std::to_string(getpid()) + ".txt");
  {
    host::PlatformOptions options;
    options.traceFile = file;
    host::Platform platform(options);
    run(platform, platform.TraceLog());
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(file);
  return text.str();
}

TEST(CoreTraceTest, NamesWellKnownGuidsAndRecordsVariableReads) {
  const std::string trace = TraceText([](host::Platform& platform, host::Trace&) {
    UINT8 byte = 1;
    UINTN size = sizeof(byte);
    platform.RuntimeServices()->SetVariable(u"Seen", &EFI_GLOBAL_VARIABLE, 3, 1, &byte);
    platform.RuntimeServices()->GetVariable(u"Seen", &EFI_GLOBAL_VARIABLE, nullptr, &size, &byte);
    size = 0;
    platform.RuntimeServices()->GetVariable(u"Seen", &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr);
    VOID* found = nullptr;
    platform.BootServices()->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &found);
  });
  EXPECT_NE(trace.find("set-variable Seen EFI_GLOBAL_VARIABLE attrs=3 size=1 -> 0x0"), std::string::npos) << trace;
  EXPECT_NE(trace.find("get-variable Seen EFI_GLOBAL_VARIABLE size=1 -> 0x0"), std::string::npos) << trace;
  EXPECT_NE(trace.find("get-variable Seen EFI_GLOBAL_VARIABLE size=0->1 -> "), std::string::npos) << "too small: "
                                                                                                 << trace;
  EXPECT_NE(trace.find("EFI_GRAPHICS_OUTPUT_PROTOCOL"), std::string::npos) << trace;
}

TEST(CoreTraceTest, BlocksRepeatedBackToBackAreFoldedIntoACount) {
  const std::string trace = TraceText([](host::Platform&, host::Trace& t) {
    t.Line("boot", "start");
    for (int i = 0; i < 1000; ++i) {  // a polling loop of three lines
      t.Line("poll", "a");
      t.Line("poll", "b");
      t.Line("poll", "c");
    }
    t.Line("poll", "a");  // an unfinished round is written out when the loop ends
    t.Line("key", "Enter");
    for (int i = 0; i < 5; ++i) t.Line("tick", "x");
  });
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);)
    if (line.find(" install ") == std::string::npos) lines.push_back(line.substr(line.find(' ') + 1));
  const std::vector<std::string> expected = {"boot start", "poll a", "poll b", "poll c", "poll a", "poll b", "poll c",
                                             "repeated 998 more times: the 3 lines above", "poll a", "key Enter",
                                             "tick x", "tick x", "repeated 3 more times: the line above"};
  EXPECT_EQ(lines, expected) << trace;
}

}  // namespace
