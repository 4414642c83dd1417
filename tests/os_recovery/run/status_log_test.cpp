// The traces of a run: failure reports through the report gate, the info log edited in
// place, the status and agent-version variables.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/globals.h"
#include "os_recovery/run/status_log.h"
#include "recovery_boot.h"
#include "uefi/protocol/status_code.h"
#include "velk/platform_mode.h"

namespace {

BOOLEAN EFIAPI AlwaysReport(UINT8, UINT8, UINT8) { return TRUE; }

TEST(RecoveryFailureReport, RecordAndFraming) {
  struct Case {
    EFI_STATUS status;
    UINT32 code;
  };
  const Case cases[] = {{RECOVERY_FILE_DIGEST_BAD, 8}, {RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, 0x12},
                        {EFI_NOT_FOUND, 0xFFFFFFFF}, {0xC00000000001010Eull, 0xFFFFFFFF}};
  RecoveryBoot boot;
  boot.Start();
  for (const Case& c : cases) {
    boot.statusCodes->Clear();
    ASSERT_EQ(ReportRecoveryFailure(RecoverySourceLocalDrive, c.status), EFI_SUCCESS);
    ASSERT_EQ(boot.statusCodes->Reports().size(), 1u);
    const host::StatusCodeReport& report = boot.statusCodes->Reports()[0];
    EXPECT_EQ(report.type, 0x40000001u);
    EXPECT_EQ(report.value, 0xF0870000u);
    EXPECT_EQ(report.instance, 0u);
    ASSERT_TRUE(report.callerId && report.dataType);
    EXPECT_EQ(std::memcmp(&*report.callerId, &OS_RECOVERY_FILE_GUID, sizeof(EFI_GUID)), 0);
    EXPECT_EQ(std::memcmp(&*report.dataType, &EFI_STATUS_CODE_SPECIFIC_DATA_GUID, sizeof(EFI_GUID)), 0);
    const std::vector<UINT8> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0x84, 0x2C, 2, 3,
                                         static_cast<UINT8>(c.code), static_cast<UINT8>(c.code >> 8),
                                         static_cast<UINT8>(c.code >> 16), static_cast<UINT8>(c.code >> 24)};
    EXPECT_EQ(report.data, expected) << std::hex << c.status;
  }
}

TEST(RecoveryFailureReport, GateDecidesAndSourceIsChecked) {
  RecoveryBootOptions options;
  options.reportGate = false;
  RecoveryBoot boot(options);
  boot.Start();
  EXPECT_EQ(ReportRecoveryFailure(RecoverySourceNetwork, EFI_NOT_FOUND), EFI_UNSUPPORTED);
  SetReportGate(true);
  EXPECT_EQ(ReportRecoveryFailure(RecoverySourceNone, EFI_NOT_FOUND), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ReportRecoveryFailure(RecoverySourceNetwork, EFI_NOT_FOUND), EFI_SUCCESS);
  EXPECT_EQ(boot.statusCodes->Reports().size(), 1u);
}

TEST(RecoveryFailureReport, GateInstalledAfterEntryIsTakenWhenItArrives) {
  RecoveryBootOptions options;
  options.reportGate = std::nullopt;
  RecoveryBoot boot(options);
  boot.Start();
  EXPECT_EQ(ReportRecoveryFailure(RecoverySourceNetwork, EFI_NOT_FOUND), EFI_UNSUPPORTED);
  static REPORT_GATE_PROTOCOL gate = {AlwaysReport};
  boot.InstallProtocol(REPORT_GATE_PROTOCOL_GUID, &gate);
  EXPECT_EQ(ReportRecoveryFailure(RecoverySourceNetwork, EFI_NOT_FOUND), EFI_SUCCESS);
}

std::vector<UINT8> Log(size_t size) {
  std::vector<UINT8> log(size);
  for (size_t i = 0; i < size; ++i) log[i] = static_cast<UINT8>(0xE0 | (i & 0xF));
  return log;
}

TEST(RecoveryInfoLog, NeverCreated) {
  RecoveryBoot boot;
  Fakes().candidates = {{RecoverySourceNetwork, 3}};
  WriteRecoveryInfoLog();
  SetRecoveryLogRefreshed();
  SetRecoveryLogError(2);
  EXPECT_FALSE(boot.Variable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID));
}

TEST(RecoveryInfoLog, CandidatesAreListedInPlaceAtMostFour) {
  RecoveryBoot boot;
  boot.SetVariable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID, Log(64));
  Fakes().candidates = {{RecoverySourceNetwork, 0x0102}, {RecoverySourceEmbedded, 7}, {RecoverySourceLocalDrive, 6},
                        {RecoverySourceNetwork, 5}, {RecoverySourceEmbedded, 4}};
  WriteRecoveryInfoLog();
  SetRecoveryLogRefreshed();
  SetRecoveryLogError(3);
  auto log = boot.Variable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), 64u) << "written back with its own size";
  std::vector<UINT8> expected = Log(64);
  const std::vector<UINT8> fields = {4, 0x02, 0x01, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 6, 0, 3, 0, 0, 0,
                                     5, 0, 0, 0, 0, 0};
  std::copy(fields.begin(), fields.end(), expected.begin());
  expected[40] = 1;
  expected[44] = 3;
  expected[45] = expected[46] = expected[47] = 0;
  EXPECT_EQ(*log, expected);
}

TEST(RecoveryInfoLog, ShortRecordKeepsItsSize) {
  RecoveryBoot boot;
  boot.SetVariable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID, Log(10));
  Fakes().candidates = {{RecoverySourceNetwork, 9}, {RecoverySourceEmbedded, 8}};
  WriteRecoveryInfoLog();
  SetRecoveryLogError(1);
  auto log = boot.Variable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID);
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), 10u);
  EXPECT_EQ((*log)[0], 2);
  EXPECT_EQ((*log)[1], 9);
  EXPECT_EQ((*log)[7], 8) << "the second entry's version fits";
  EXPECT_EQ((*log)[9], 0xE9) << "its source does not and is left out";
}

TEST(RecoveryStatusVariables, StatusAndAgentVersion) {
  RecoveryBoot boot;
  ASSERT_EQ(SetRecoveryStatus(0x0F), EFI_SUCCESS);
  ASSERT_EQ(SetRecoveryAgentVersion(0x0203), EFI_SUCCESS);
  EXPECT_EQ(boot.Variable(u"OsRecoveryStatus", RECOVERY_STATUS_GUID), (std::vector<UINT8>{0x0F, 0, 0, 0}));
  EXPECT_EQ(boot.Variable(u"OsRecoveryAgentVer", RECOVERY_STATUS_GUID), (std::vector<UINT8>{3, 2}));
  UINT32 attributes = 0;
  UINTN size = 4;
  UINT32 value;
  ASSERT_EQ(gRT->GetVariable(u"OsRecoveryStatus", &RECOVERY_STATUS_GUID, &attributes, &size, &value), EFI_SUCCESS);
  EXPECT_EQ(attributes, 7u);
}

}  // namespace
