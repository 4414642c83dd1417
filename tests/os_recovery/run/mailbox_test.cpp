// The request mailbox: the wire format, the borrowed region descriptors, the size rules of
// the reply, and the reset a reply may ask for.
#include <gtest/gtest.h>

#include <cstring>

#include "os_recovery/run/mailbox.h"
#include "os_recovery/run/recovery_state.h"
#include "recovery_boot.h"

namespace {

std::array<UINT8, 32> Pattern() {
  std::array<UINT8, 32> data;
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<UINT8>(0xA0 + i);
  return data;
}

RecoveryBootOptions WithRequestData() {
  RecoveryBootOptions options;
  options.services.smm.requestData = Pattern();
  return options;
}

TEST(RecoveryMailbox, ReadKeepsTheRequestDataOfAThirtyNineByteReply) {
  RecoveryBoot boot(WithRequestData());
  ASSERT_EQ(ReadRecoveryRequest(), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(mRecoveryRequestData, Pattern().data(), 32), 0);

  const host::SmmMessageRecord& message = host::CurrentSmm().Messages().at(0);
  ASSERT_EQ(message.request.size(), 24u);
  UINT32 dataSize;
  std::memcpy(&dataSize, &message.request[8], 4);
  EXPECT_EQ(dataSize, 39u);
  EXPECT_EQ(message.request[12], RecoveryCommandRead);
  UINT64 statusBefore;
  std::memcpy(&statusBefore, &message.request[16], 8);
  EXPECT_EQ(statusBefore, EFI_NOT_FOUND) << "the handler overwrites a preset EFI_NOT_FOUND";
}

TEST(RecoveryMailbox, ReplyOfAnotherSizeLeavesTheRequestDataAlone) {
  for (UINT32 replySize : {40u, 38u}) {
    RecoveryBootOptions options = WithRequestData();
    options.services.smm.replySize = replySize;
    RecoveryBoot boot(options);
    EXPECT_EQ(ReadRecoveryRequest(), EFI_BAD_BUFFER_SIZE) << replySize;
    EXPECT_EQ(std::memcmp(mRecoveryRequestData, std::array<UINT8, 32>{}.data(), 32), 0) << replySize;
  }
}

TEST(RecoveryMailbox, BorrowsPastTheFirstDescriptorAndGivesEverythingBack) {
  RecoveryBoot boot;
  host::SmmModel& model = host::CurrentSmm();
  const UINT64 firstStart = model.Descriptor(0)->PhysicalStart;
  UINT8 record[39] = {};
  UINTN size = sizeof(record);
  ASSERT_EQ(RecoveryMailboxExchange(RecoveryCommandRead, record, &size), EFI_SUCCESS);

  UINT64 dataAddress;
  std::memcpy(&dataAddress, model.Messages().at(0).request.data(), 8);
  EXPECT_NE(dataAddress, 0u);
  EXPECT_NE(dataAddress, firstStart) << "the first range is never lent, even when free";
  for (UINT32 i = 0; i < model.RegionCount(); ++i) {
    const EFI_MEMORY_DESCRIPTOR* entry = model.Descriptor(i);
    EXPECT_EQ(entry->Type, EfiConventionalMemory) << i;
    EXPECT_EQ(entry->VirtualStart, 0u) << i;
    EXPECT_EQ(entry->Attribute, 0u) << i;
    const auto* bytes = reinterpret_cast<const UINT8*>(static_cast<uintptr_t>(entry->PhysicalStart));
    for (size_t b = 0; b < 64; ++b) ASSERT_EQ(bytes[b], 0) << "range " << i << " is zeroed on release";
  }
}

TEST(RecoveryMailbox, NoFreeDescriptorSendsNothing) {
  RecoveryBootOptions options;
  options.smm.regionCount = 2;  // one range to lend: the message fits, the data copy does not
  RecoveryBoot boot(options);
  UINT8 record[39] = {};
  UINTN size = sizeof(record);
  EXPECT_EQ(RecoveryMailboxExchange(RecoveryCommandRead, record, &size), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(host::CurrentSmm().Messages().empty());
  EXPECT_EQ(host::CurrentSmm().Descriptor(1)->Type, EfiConventionalMemory) << "the message range is given back";
}

TEST(RecoveryMailbox, MissingCommunicationServiceIsReported) {
  RecoveryBootOptions options;
  options.smm.installCommunication = false;
  RecoveryBoot boot(options);
  EXPECT_EQ(ReadRecoveryRequest(), EFI_NOT_FOUND);
}

TEST(RecoveryMailbox, ArgumentRules) {
  RecoveryBoot boot;
  UINT8 byte = 0;
  UINTN zero = 0;
  UINTN one = 1;
  EXPECT_EQ(RecoveryMailboxExchange(RecoveryCommandRead, &byte, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RecoveryMailboxExchange(RecoveryCommandRead, nullptr, &one), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RecoveryMailboxExchange(RecoveryCommandRead, &byte, &zero), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendRecoveryRecord(4, nullptr, 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(SendRecoveryRecord(9, nullptr, 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(host::CurrentSmm().Messages().empty());
}

TEST(RecoveryMailbox, BufferTooSmallReportsTheNeededSize) {
  RecoveryBootOptions options;
  options.services.smm.result = EFI_BUFFER_TOO_SMALL;
  options.services.smm.replySize = 64;
  RecoveryBoot boot(options);
  UINT8 record[39] = {0x11};
  UINTN size = sizeof(record);
  EXPECT_EQ(RecoveryMailboxExchange(RecoveryCommandRead, record, &size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(record[0], 0x11) << "nothing is copied back on failure";
}

TEST(RecoveryMailbox, SendFillsTheRecord) {
  RecoveryBoot boot;
  mRecoveryDriver.MarkerFlag = 1;
  std::array<UINT8, 32> data = Pattern();
  ASSERT_EQ(SendRecoveryRecord(RecoveryCommandRunFinished, data.data(), 4, RecoverySourceLocalDrive), EFI_SUCCESS);
  ASSERT_EQ(SendRecoveryRecord(RecoveryCommandRunStarts, data.data(), 2, RecoverySourceLocalDrive), EFI_SUCCESS);

  const auto& exchanges = boot.smm->Exchanges();
  ASSERT_EQ(exchanges.size(), 2u);
  RECOVERY_REQUEST_RECORD finished, started;
  ASSERT_EQ(exchanges[0].record.size(), sizeof(finished));
  std::memcpy(&finished, exchanges[0].record.data(), sizeof(finished));
  std::memcpy(&started, exchanges[1].record.data(), sizeof(started));
  EXPECT_EQ(std::memcmp(finished.RequestData, data.data(), 32), 0);
  EXPECT_EQ(finished.Trigger, 4);
  const UINT32 finishedSource = finished.Source, startedSource = started.Source;  // packed fields
  EXPECT_EQ(finishedSource, RecoverySourceLocalDrive);
  EXPECT_EQ(finished.MarkerFlag, 1);
  EXPECT_EQ(started.Trigger, 2);
  EXPECT_EQ(startedSource, 0u) << "only command 8 carries the source";
}

TEST(RecoveryMailbox, ReplyAskingForResetResetsColdAtOnce) {
  RecoveryBootOptions options;
  options.services.smm.resetOnCommands = {RecoveryCommandRunFinished};
  RecoveryBoot boot(options);
  EXPECT_FALSE(boot.UntilReset([] { SendRecoveryRecord(RecoveryCommandRunStarts, nullptr, 1, 0); }));
  auto reset = boot.UntilReset([] { SendRecoveryRecord(RecoveryCommandRunFinished, nullptr, 1, 0); });
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->type, EfiResetCold);
}

}  // namespace

namespace {

TEST(RecoverySmmHandlerModel, KeepsTheLastRecordAndRefusesDataOutsideTheRegion) {
  RecoveryBoot boot;
  std::array<UINT8, 32> sent = Pattern();
  ASSERT_EQ(SendRecoveryRecord(RecoveryCommandTriggerAccepted, sent.data(), 2, 0), EFI_SUCCESS);
  EXPECT_EQ(boot.smm->Record()[32], 2);
  ASSERT_EQ(ReadRecoveryRequest(), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(mRecoveryRequestData, sent.data(), 32), 0) << "a later read hands the record back";

  UINT8 outside[39] = {};
  UINT8 body[24] = {};
  const UINT64 address = reinterpret_cast<uintptr_t>(outside);
  const UINT32 size = sizeof(outside);
  std::memcpy(body, &address, 8);
  std::memcpy(body + 8, &size, 4);
  body[12] = RecoveryCommandRead;
  ASSERT_EQ(boot.smm->Handle(body, sizeof(body)), EFI_SUCCESS);
  UINT64 status;
  std::memcpy(&status, body + 16, 8);
  EXPECT_EQ(status, EFI_ACCESS_DENIED);
  EXPECT_EQ(outside[0], 0);
}

}  // namespace
