/*
 * Lends memory ranges from the platform's communication region table and carries messages through
 * them to management-mode handlers. The loan state lives in the table entries themselves: Type
 * says whether a range is taken, VirtualStart holds the owner mark and Attribute the number of
 * bytes to wipe. Sending a message borrows, fills, communicates and copies the answer out before
 * it releases, since the release wipes the buffer.
 */
#include "lib/smm_mailbox.h"

#include "lib/config_table.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/protocol_cache.h"
#include "uefi/protocol/mm_communication.h"

namespace {

constinit ProtocolCache mCommunication = {&EFI_MM_COMMUNICATION_PROTOCOL_GUID};

constexpr UINT64 kBorrowedAttribute = 1;  // low word of Attribute: the range is zeroed on release

PI_SMM_COMMUNICATION_REGION_TABLE* RegionTable() {
  VOID* table = nullptr;
  if (EFI_ERROR(EfiGetSystemConfigurationTable(&PI_SMM_COMMUNICATION_REGION_TABLE_GUID, &table))) return nullptr;
  return static_cast<PI_SMM_COMMUNICATION_REGION_TABLE*>(table);
}

}  // namespace

// GUIDs that share their first eight bytes get the same mark and would release each other's
// ranges. One starting {0x11223344, 0x5566, 0x7788} gives 0x7788556611223344.
UINT64 SmmOwnerMark(const EFI_GUID& Guid) {
  UINT64 mark = 0;
  CopyMem(&mark, &Guid, sizeof(mark));
  return mark;
}

EFI_STATUS SmmBorrowBuffer(UINT64 Owner, UINTN Size, VOID** Buffer) {
  // The borrowed size is kept in the upper half of Attribute, so it must fit 32 bits.
  if (Size == 0 || Size > 0xFFFFFFFFu || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  *Buffer = nullptr;
  // Rounds up to whole pages: 4097 bytes need (4097 + 4095) / 4096 = 2. The 64-bit sum cannot wrap
  // even where UINTN has 32 bits.
  const UINT64 pagesNeeded = (static_cast<UINT64>(Size) + EFI_PAGE_SIZE - 1) / EFI_PAGE_SIZE;
  PI_SMM_COMMUNICATION_REGION_TABLE* table = RegionTable();
  if (table == nullptr) return EFI_OUT_OF_RESOURCES;
  // Keeps event callbacks from running between the check of Type and the marking, so two borrowers
  // cannot take the same range.
  EFI_TPL saved = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  // The first range is never lent: the handlers keep it for themselves.
  for (UINT32 i = 1; i < table->NumberOfEntries; ++i) {
    EFI_MEMORY_DESCRIPTOR* entry = SmmCommunicationRegionEntry(table, i);
    if (entry->Type != EfiConventionalMemory || entry->NumberOfPages < pagesNeeded) continue;
    entry->Type = EfiReservedMemoryType;
    entry->VirtualStart = Owner;
    // A Size of 0x1000 is stored as 0x0000100000000001; the release takes its wipe length from the
    // upper half.
    entry->Attribute = (static_cast<UINT64>(Size) << 32) | kBorrowedAttribute;
    *Buffer = reinterpret_cast<VOID*>(static_cast<UINTN>(entry->PhysicalStart));
    SetMem(*Buffer, Size, 0);
    gBS->RestoreTPL(saved);
    return EFI_SUCCESS;
  }
  gBS->RestoreTPL(saved);
  return EFI_OUT_OF_RESOURCES;
}

VOID SmmReleaseBuffers(UINT64 Owner) {
  PI_SMM_COMMUNICATION_REGION_TABLE* table = RegionTable();
  if (table == nullptr) return;
  EFI_TPL saved = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  for (UINT32 i = 1; i < table->NumberOfEntries; ++i) {
    EFI_MEMORY_DESCRIPTOR* entry = SmmCommunicationRegionEntry(table, i);
    if (entry->Type == EfiConventionalMemory || entry->VirtualStart != Owner) continue;
    entry->VirtualStart = 0;
    entry->Type = EfiConventionalMemory;
    // A tagged range without this low word is freed too, but its upper half is not taken as a byte
    // count.
    if ((entry->Attribute & 0xFFFFFFFFu) == kBorrowedAttribute) {
      SetMem(reinterpret_cast<VOID*>(static_cast<UINTN>(entry->PhysicalStart)),
             static_cast<UINTN>(entry->Attribute >> 32), 0);
      entry->Attribute = 0;
    }
  }
  gBS->RestoreTPL(saved);
}

EFI_STATUS SmmCommunicate(VOID* CommBuffer, UINTN* CommSize) {
  auto* communication = LocateCached<EFI_MM_COMMUNICATION_PROTOCOL>(mCommunication);
  if (communication == nullptr) return EFI_NOT_FOUND;
  return communication->Communicate(communication, CommBuffer, CommSize);
}

EFI_STATUS SmmSendMessage(UINT64 Owner, const EFI_GUID& HeaderGuid, VOID* Data, UINTN MessageLength) {
  if (MessageLength > 0xFFFFFFFFu - EFI_MM_COMMUNICATE_HEADER_SIZE) return EFI_INVALID_PARAMETER;
  UINTN size = EFI_MM_COMMUNICATE_HEADER_SIZE + MessageLength;
  VOID* buffer = nullptr;
  EFI_STATUS status = SmmBorrowBuffer(Owner, size, &buffer);
  if (EFI_ERROR(status)) return status;
  auto* header = static_cast<EFI_MM_COMMUNICATE_HEADER*>(buffer);
  CopyMem(&header->HeaderGuid, &HeaderGuid, sizeof(EFI_GUID));
  header->MessageLength = MessageLength;
  CopyMem(header->Data, Data, MessageLength);
  status = SmmCommunicate(buffer, &size);
  // Counts with MessageLength because Communicate may change size. On an error Data keeps the
  // request.
  if (!EFI_ERROR(status)) CopyMem(Data, header->Data, MessageLength);
  // Frees every range under Owner, including one the caller borrowed earlier with the same mark.
  SmmReleaseBuffers(Owner);
  return status;
}
