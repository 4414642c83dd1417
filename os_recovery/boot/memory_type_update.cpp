// The bins the early phase handed over (from "MemoryTypeInformation" of the last boot) are
// compared with the pages each type used in this boot (the core's table). A type that
// needed more than its bin gets a quarter more than it used, at least 4 pages; the others
// keep their bins. The variable is written when a bin changed or when there is none yet, and
// a change resets the machine when the platform asks for it, so the next boot starts with
// bins that fit and the memory map stays the same from boot to boot.
#include "os_recovery/boot/memory_type_update.h"

#include "lib/config_table.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "uefi/memory_type_information.h"
#include "uefi/protocol/pcd.h"
#include "velk/os_recovery.h"

namespace {

constexpr UINT32 kMinimumPages = 4;

// The data of the first GUID hand-off block named `Name`, and its size.
const VOID* FindGuidHob(const EFI_GUID& Name, UINTN* Size) {
  VOID* list = nullptr;
  if (EFI_ERROR(EfiGetSystemConfigurationTable(&EFI_HOB_LIST_GUID, &list)) || list == nullptr) return nullptr;
  auto* at = static_cast<const UINT8*>(list);
  for (;;) {
    EFI_HOB_GENERIC_HEADER header;
    CopyMem(&header, at, sizeof(header));
    if (header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST || header.HobLength < sizeof(header)) return nullptr;
    if (header.HobType == EFI_HOB_TYPE_GUID_EXTENSION && header.HobLength >= sizeof(EFI_HOB_GUID_TYPE)) {
      EFI_GUID guid;
      CopyMem(&guid, at + sizeof(header), sizeof(guid));
      if (guid == Name) {
        *Size = header.HobLength - sizeof(EFI_HOB_GUID_TYPE);
        return at + sizeof(EFI_HOB_GUID_TYPE);
      }
    }
    at += header.HobLength;
  }
}

BOOLEAN PcdBool(UINTN Token) {
  PCD_PROTOCOL* pcd = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&PCD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&pcd))) || pcd == nullptr)
    return FALSE;
  return pcd->GetBool(Token);
}

BOOLEAN PcdExBool(const EFI_GUID& Space, UINTN Token) {
  EFI_PCD_PROTOCOL* pcd = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_PCD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&pcd))) ||
      pcd == nullptr)
    return FALSE;
  return pcd->GetBool(&Space, Token);
}

const EFI_MEMORY_TYPE_INFORMATION* FindType(const EFI_MEMORY_TYPE_INFORMATION* List, UINT32 Type) {
  for (; List->Type < EfiMaxMemoryType; ++List)
    if (List->Type == Type) return List;
  return nullptr;
}

}  // namespace

VOID UpdateMemoryTypeInformation() {
  if (!PcdBool(RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN)) return;
  VOID* usedTable = nullptr;
  if (EFI_ERROR(EfiGetSystemConfigurationTable(&EFI_MEMORY_TYPE_INFORMATION_GUID, &usedTable)) || usedTable == nullptr)
    return;
  const auto* used = static_cast<const EFI_MEMORY_TYPE_INFORMATION*>(usedTable);
  UINTN size = 0;
  const VOID* handed = FindGuidHob(EFI_MEMORY_TYPE_INFORMATION_GUID, &size);
  const UINTN count = size / sizeof(EFI_MEMORY_TYPE_INFORMATION);
  if (handed == nullptr || count == 0) return;
  // A copy: the hand-off data is the early phase's and stays as it was.
  PoolPtr<EFI_MEMORY_TYPE_INFORMATION> bins(
      static_cast<EFI_MEMORY_TYPE_INFORMATION*>(AllocateCopyPool(count * sizeof(EFI_MEMORY_TYPE_INFORMATION), handed)));
  if (!bins) return;

  BOOLEAN changed = FALSE;
  for (UINTN i = 0; i < count && bins.Get()[i].Type < EfiMaxMemoryType; ++i) {
    EFI_MEMORY_TYPE_INFORMATION& bin = bins.Get()[i];
    const EFI_MEMORY_TYPE_INFORMATION* use = FindType(used, bin.Type);
    if (use == nullptr) continue;
    UINT32 next = bin.NumberOfPages;
    if (use->NumberOfPages > bin.NumberOfPages) {
      const UINT64 grown = UINT64{use->NumberOfPages} + (use->NumberOfPages >> 2);
      next = grown > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT32>(grown);
    }
    if (next > 0 && next < kMinimumPages) next = kMinimumPages;
    if (next != bin.NumberOfPages) {
      bin.NumberOfPages = next;
      changed = TRUE;
    }
  }

  UINTN existingSize = 0;
  const BOOLEAN exists = gRT->GetVariable(EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME, &EFI_MEMORY_TYPE_INFORMATION_GUID,
                                          nullptr, &existingSize, nullptr) == EFI_BUFFER_TOO_SMALL;
  if (!changed && exists) return;
  const EFI_STATUS status =
      gRT->SetVariable(EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME, &EFI_MEMORY_TYPE_INFORMATION_GUID,
                       EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                       count * sizeof(EFI_MEMORY_TYPE_INFORMATION), bins.Get());
  if (!EFI_ERROR(status) && changed && PcdExBool(MEMORY_TYPE_RESET_PCD_TOKEN_SPACE_GUID, MEMORY_TYPE_RESET_PCD_TOKEN))
    gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}
