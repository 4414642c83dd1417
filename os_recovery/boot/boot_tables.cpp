/*
 * Reads the platform's boot tables, keeps one copy per library generation and writes the order
 * table back. Callers must check Readable before using the cached copy, because Order can be
 * filled while the second variable is missing.
 */
#include "os_recovery/boot/boot_tables.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINT32 kTableAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Valid only while mTablesGeneration equals gLibGeneration; PlatformBootTables refills it
// otherwise.
constinit PLATFORM_BOOT_TABLES mTables = {};
constinit UINTN mTablesGeneration = 0;

// Reads at least Size bytes of a platform variable into Out.
BOOLEAN ReadPlatformVariable(const CHAR16* Name, VOID* Out, UINTN Size) {
  PoolPtr<UINT8> value;
  UINTN valueSize = 0;
  // A longer variable is accepted and cut to Size; on failure Out is left untouched.
  if (EFI_ERROR(GetVariable2(Name, &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(value.OutParam()), &valueSize)) ||
      valueSize < Size)
    return FALSE;
  CopyMem(Out, value.Get(), Size);
  return TRUE;
}

}  // namespace

BOOLEAN ReadPlatformBootOrder(VELK_UEFI_BOOT_ORDER* Order) {
  if (!ReadPlatformVariable(VELK_UEFI_BOOT_ORDER_NAME, Order, sizeof(*Order))) return FALSE;
  // A count beyond the table would make every walk read past its arrays.
  if (Order->Count > VELK_BOOT_ORDER_MAX_ENTRIES) Order->Count = VELK_BOOT_ORDER_MAX_ENTRIES;
  return TRUE;
}

const PLATFORM_BOOT_TABLES& PlatformBootTables() {
  if (mTablesGeneration != gLibGeneration) {
    ZeroMem(&mTables, sizeof(mTables));
    mTables.Readable = ReadPlatformBootOrder(&mTables.Order) &&
                       ReadPlatformVariable(VELK_BOOT_OPTIONS_NAME, mTables.Options, sizeof(mTables.Options));
    // Set after a failed read too, so missing tables are not looked up again until the generation
    // changes.
    mTablesGeneration = gLibGeneration;
  }
  return mTables;
}

EFI_STATUS WritePlatformBootOrder(const VELK_UEFI_BOOT_ORDER& Order) {
  const EFI_STATUS status =
      gRT->SetVariable(VELK_UEFI_BOOT_ORDER_NAME, &PLATFORM_VARIABLE_GUID, kTableAttributes, sizeof(Order), &Order);
  // A cache from an earlier generation is left alone, since its next use reads the variable
  // afresh.
  if (!EFI_ERROR(status) && mTablesGeneration == gLibGeneration) mTables.Order = Order;
  return status;
}

INTN FindPlatformBootOrderEntry(const VELK_UEFI_BOOT_ORDER& Order, UINTN OptionNumber) {
  // The second bound protects against a table whose Count did not pass through
  // ReadPlatformBootOrder.
  for (UINTN i = 0; i < Order.Count && i < VELK_BOOT_ORDER_MAX_ENTRIES; ++i) {
    UINT16 number;
    CopyMem(&number, &Order.OptionNumbers[i], sizeof(number));
    if (number == OptionNumber) return static_cast<INTN>(i);
  }
  return -1;
}
