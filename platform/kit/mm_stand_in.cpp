// OVMF as the tests boot it has no management mode. The recovery driver reports each step of
// a run to the platform's management-mode recovery handler and refuses to start one that the
// handler has not accepted, so the kit stands in for what the platform would run there: a
// communication protocol in boot services, with the region table its buffers come from, that
// delivers the recovery handler's messages to a handler of the kit's own. Messages for any
// other handler find none (EFI_NOT_FOUND), as on a platform without it.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "platform/kit/kit.h"
#include "uefi/protocol/mm_communication.h"
#include "velk/os_recovery.h"

namespace {

constexpr UINT32 kRegionEntries = 4;  // the first is never lent out
constexpr UINTN kRegionPages = 1;

// The request record the handler keeps for this boot: no request data (no outside
// component asked for anything), never a reset.
constinit RECOVERY_REQUEST_RECORD mRecord = {};

EFI_STATUS HandleRecoveryMessage(RECOVERY_SMM_MESSAGE* Message) {
  auto* data = reinterpret_cast<UINT8*>(static_cast<UINTN>(Message->DataAddress));
  switch (Message->Command) {
    case RecoveryCommandRead:
      if (data == nullptr || Message->DataSize < sizeof mRecord) {
        Message->DataSize = sizeof mRecord;
        return EFI_BUFFER_TOO_SMALL;
      }
      CopyMem(data, &mRecord, sizeof mRecord);
      Message->DataSize = sizeof mRecord;
      return EFI_SUCCESS;
    case RecoveryCommandTriggerAccepted:
    case RecoveryCommandRunStarts:
    case RecoveryCommandUserCancelled:
    case RecoveryCommandRunFinished:
      if (data == nullptr || Message->DataSize != sizeof mRecord) return EFI_INVALID_PARAMETER;
      CopyMem(&mRecord, data, sizeof mRecord);
      mRecord.ResetRequested = 0;
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS EFIAPI Communicate(const EFI_MM_COMMUNICATION_PROTOCOL*, VOID* CommBuffer, UINTN* CommSize) {
  if (CommBuffer == nullptr) return EFI_INVALID_PARAMETER;
  auto* header = static_cast<EFI_MM_COMMUNICATE_HEADER*>(CommBuffer);
  const UINTN size = CommSize != nullptr ? *CommSize : EFI_MM_COMMUNICATE_HEADER_SIZE + header->MessageLength;
  if (size < EFI_MM_COMMUNICATE_HEADER_SIZE || header->MessageLength > size - EFI_MM_COMMUNICATE_HEADER_SIZE)
    return EFI_BAD_BUFFER_SIZE;
  if (header->HeaderGuid != RECOVERY_SMM_HANDLER_GUID) return EFI_NOT_FOUND;
  if (header->MessageLength != RECOVERY_SMM_MESSAGE_LENGTH) return EFI_BAD_BUFFER_SIZE;
  auto* message = static_cast<RECOVERY_SMM_MESSAGE*>(CommBuffer);
  message->ReturnStatus = HandleRecoveryMessage(message);
  return EFI_SUCCESS;
}

constinit EFI_MM_COMMUNICATION_PROTOCOL mCommunication = {Communicate};

}  // namespace

EFI_STATUS InstallKitMmStandIn() {
  const UINTN tableSize = sizeof(PI_SMM_COMMUNICATION_REGION_TABLE) + kRegionEntries * sizeof(EFI_MEMORY_DESCRIPTOR);
  auto* table = static_cast<PI_SMM_COMMUNICATION_REGION_TABLE*>(AllocateZeroPool(tableSize));
  if (table == nullptr) return EFI_OUT_OF_RESOURCES;
  table->Version = PI_SMM_COMMUNICATION_REGION_TABLE_VERSION;
  table->NumberOfEntries = kRegionEntries;
  table->DescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
  for (UINT32 i = 0; i < kRegionEntries; ++i) {
    EFI_PHYSICAL_ADDRESS pages = 0;
    EFI_STATUS status = gBS->AllocatePages(AllocateAnyPages, EfiRuntimeServicesData, kRegionPages, &pages);
    if (EFI_ERROR(status)) return status;  // the boot goes on without the stand-in
    EFI_MEMORY_DESCRIPTOR* entry = SmmCommunicationRegionEntry(table, i);
    entry->Type = EfiConventionalMemory;
    entry->PhysicalStart = pages;
    entry->NumberOfPages = kRegionPages;
  }
  EFI_STATUS status = gBS->InstallConfigurationTable(const_cast<EFI_GUID*>(&PI_SMM_COMMUNICATION_REGION_TABLE_GUID),
                                                     table);
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &EFI_MM_COMMUNICATION_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                       &mCommunication);
}
