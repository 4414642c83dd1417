/*
 * Exercises named events, status code reports and CPU access against the fake firmware. Callbacks
 * defined here stand on the far side of each call: CountSignal counts through its context,
 * RecordReport copies reports into gReports, and two CPU functions return values that can be
 * traced to their arguments. A service is used before it is installed in the status code and CPU
 * tests, so the library must look again after a failed lookup.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/cpu_io.h"
#include "lib/events.h"
#include "lib/status_code.h"
#include "tests/lib/fake_firmware.h"
#include "velk/cpu_access.h"

namespace {

constexpr EFI_GUID kNamedEvent = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr EFI_GUID kCaller = {0xaaaaaaaa, 0xbbbb, 0xcccc, {0xdd, 0xdd, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}};

// The context must point to an int that outlives the event.
VOID EFIAPI CountSignal(EFI_EVENT, VOID* context) { ++*static_cast<int*>(context); }

TEST(Events, NamedEventReachesListenersAndLeavesNoProtocolBehind) {
  fake::Firmware firmware;
  int signals = 0;
  EFI_EVENT event = nullptr;
  ASSERT_EQ(ListenNamedEvent(&kNamedEvent, TPL_CALLBACK, CountSignal, &signals, &event, nullptr), EFI_SUCCESS);
  ASSERT_EQ(SignalNamedEvent(&kNamedEvent), EFI_SUCCESS);
  ASSERT_EQ(SignalNamedEvent(&kNamedEvent), EFI_SUCCESS);
  // Exactly two, one for each signal: registering the listener did not run the callback by itself.
  EXPECT_EQ(signals, 2);
  VOID* left = nullptr;
  EXPECT_EQ(firmware.BootServices()->LocateProtocol(&kNamedEvent, nullptr, &left), EFI_NOT_FOUND);
  EXPECT_EQ(SignalNamedEvent(nullptr), EFI_INVALID_PARAMETER);

  // A protocol notification also fires at once, for instances installed before it.
  int notified = 0;
  // Nothing is installed under kCaller, so the count of 1 comes from creating the event and does
  // not depend on finding an instance.
  EXPECT_NE(CreateProtocolNotifyEvent(&kCaller, TPL_CALLBACK, CountSignal, &notified, nullptr), nullptr);
  EXPECT_EQ(notified, 1);

  EFI_EVENT groupEvent = nullptr;
  ASSERT_EQ(CreateEventGroupEvent(&EFI_EVENT_GROUP_READY_TO_BOOT, TPL_CALLBACK, CountSignal, &signals, &groupEvent),
            EFI_SUCCESS);
  // The event is never signalled; the fake's record shows which group it was created with.
  const auto* record = firmware.FindEvent(groupEvent);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->hasGroup);
  EXPECT_TRUE(record->group == EFI_EVENT_GROUP_READY_TO_BOOT);
}

struct Report {
  EFI_STATUS_CODE_TYPE type;
  EFI_STATUS_CODE_VALUE value;
  UINT32 instance;
  EFI_GUID caller;
  std::vector<uint8_t> data;
};
// Global because the callback has no context argument, so a test must clear it before use.
std::vector<Report> gReports;

// Copies the header and data together, since the caller's frame need not outlive the call. A null
// caller is recorded as a zero GUID and null data as an empty vector.
EFI_STATUS EFIAPI RecordReport(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance,
                               const EFI_GUID* caller, const EFI_STATUS_CODE_DATA* data) {
  Report r{type, value, instance, caller ? *caller : EFI_GUID{}, {}};
  if (data != nullptr) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    r.data.assign(bytes, bytes + data->HeaderSize + data->Size);
  }
  gReports.push_back(r);
  return EFI_SUCCESS;
}

TEST(StatusCode, FramesExtendedDataAndFiltersDebugCodes) {
  fake::Firmware firmware;
  gReports.clear();
  EXPECT_EQ(ReportStatusCode(EFI_PROGRESS_CODE, 1), EFI_UNSUPPORTED);  // no service yet

  EFI_STATUS_CODE_PROTOCOL service = {RecordReport};
  firmware.InstallProtocol(EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, &service);
  // Sets the caller used when a report passes null for it. This is library state, so it is reset
  // below before the test ends.
  SetStatusCodeCallerId(&kCaller);
  const uint8_t record[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x84, 0x2C, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(ReportStatusCodeEx(0x40000001, 0xF0870000, 0, nullptr, nullptr, record, sizeof(record)), EFI_SUCCESS);
  // Refused before the service is reached, as is the null data with a size of 4 below, which
  // leaves two recorded reports from four calls.
  EXPECT_EQ(ReportStatusCode(EFI_DEBUG_CODE, 5), EFI_UNSUPPORTED);
  EXPECT_EQ(ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_MAJOR, EFI_SOFTWARE_DXE_BS_DRIVER), EFI_SUCCESS);
  EXPECT_EQ(ReportStatusCodeEx(EFI_ERROR_CODE, 1, 0, nullptr, nullptr, nullptr, 4), EFI_INVALID_PARAMETER);
  SetStatusCodeCallerId(nullptr);

  ASSERT_EQ(gReports.size(), 2u);
  const Report& r = gReports[0];
  EXPECT_EQ(r.type, 0x40000001u);
  EXPECT_EQ(r.value, 0xF0870000u);
  EXPECT_TRUE(r.caller == kCaller);
  // A 20-byte header and the 16-byte record. No data type was passed, so the header must carry the
  // default one checked below.
  ASSERT_EQ(r.data.size(), 36u);
  EFI_STATUS_CODE_DATA header;
  std::memcpy(&header, r.data.data(), sizeof(header));
  EXPECT_EQ(header.HeaderSize, 20);
  EXPECT_EQ(header.Size, 16);
  EXPECT_TRUE(header.Type == EFI_STATUS_CODE_SPECIFIC_DATA_GUID);
  EXPECT_EQ(std::memcmp(r.data.data() + 20, record, 16), 0);
  EXPECT_TRUE(gReports[1].data.empty());
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

// Returning the low byte of the port shows that the port number arrived: 0x73 reads as 0x73, not
// the 0xFF of an empty bus.
UINT8 EFIAPI ReadPort8(UINT16 port) { return static_cast<UINT8>(port); }
VOID EFIAPI Cpuid(UINT32 leaf, UINT32 subLeaf, VELK_CPU_REGISTERS* r) { *r = {leaf, subLeaf, 3, 4}; }

TEST(CpuIo, GoesThroughTheProtocolOnTheHost) {
  fake::Firmware firmware;
  EXPECT_EQ(IoRead8(0x73), 0xFF);  // no CPU access: an empty bus
  VELK_CPU_ACCESS_PROTOCOL cpu{};
  cpu.IoRead8 = ReadPort8;
  cpu.CpuId = Cpuid;
  firmware.InstallProtocol(VELK_CPU_ACCESS_PROTOCOL_GUID, &cpu);
  EXPECT_EQ(IoRead8(0x73), 0x73);
  UINT32 eax = 0, ecx = 0, edx = 0;
  // The fake answers {7, 1, 3, 4}. The null second output is skipped, and the others must still
  // receive the first, third and fourth values.
  AsmCpuidEx(7, 1, &eax, nullptr, &ecx, &edx);
  EXPECT_EQ(eax, 7u);
  EXPECT_EQ(ecx, 3u);
  EXPECT_EQ(edx, 4u);
}

}  // namespace
