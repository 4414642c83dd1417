/*
 * Maintains the boot and driver order variables and finds numbers for new boot options. Removing a
 * number changes the UEFI order variable first and the platform's own table second, so the two
 * list the same options. Numbering first walks the existing variables for an equal option, which
 * avoids duplicates, and only then picks a free number and writes a new variable.
 */
#include "os_recovery/boot/boot_order.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "os_recovery/boot/boot_tables.h"

namespace {

constexpr UINT32 kOrderAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kInitialNameBytes = 128 * sizeof(CHAR16);

const CHAR16* OrderVariableName(UINT32 OptionType) {
  return OptionType == LoadOptionTypeDriver ? u"DriverOrder" : u"BootOrder";
}

// Number is wider than the entries, so a value above 0xFFFF matches none of them. With Count 0 the
// Order pointer is not touched and may be null.
BOOLEAN OrderContains(const UINT16* Order, UINTN Count, UINTN Number) {
  for (UINTN i = 0; i < Count; ++i)
    if (Order[i] == Number) return TRUE;
  return FALSE;
}

// The number of an existing Boot#### variable equal to Option; FALSE when there is none.
BOOLEAN FindEqualBootOption(const BOOT_LOAD_OPTION* Option, UINTN* Number) {
  UINTN capacity = kInitialNameBytes;
  PoolPtr<CHAR16> name(static_cast<CHAR16*>(AllocateZeroPool(capacity)));
  if (!name) return FALSE;
  // The empty name and zeroed GUID start the walk; each later call needs the previous name and
  // GUID left in place to find the next variable.
  EFI_GUID guid = {};
  const EFI_GUID global = EFI_GLOBAL_VARIABLE;
  for (;;) {
    // The call overwrites size, so it is set back to the full capacity each time round.
    UINTN size = capacity;
    EFI_STATUS status = gRT->GetNextVariableName(&size, name.Get(), &guid);
    if (status == EFI_BUFFER_TOO_SMALL) {
      // A longer name: the same walk goes on with a larger buffer.
      auto* larger = static_cast<CHAR16*>(ReallocatePool(capacity, size, name.Get()));
      if (larger == nullptr) return FALSE;
      // ReallocatePool has already freed the old buffer, so the pointer is given up without a
      // second free.
      name.Release();
      name.Reset(larger);
      capacity = size;
      status = gRT->GetNextVariableName(&size, name.Get(), &guid);
    }
    // This also covers the normal end of the walk, reported as EFI_NOT_FOUND.
    if (EFI_ERROR(status)) return FALSE;
    UINT32 type;
    UINTN number;
    if (CompareMem(&guid, &global, sizeof(guid)) != 0 || !ParseLoadOptionVariableName(name.Get(), &type, &number) ||
        type != LoadOptionTypeBoot)
      continue;
    BOOT_LOAD_OPTION existing;
    // A variable that does not parse is passed over; the failed read leaves no memory to free.
    if (EFI_ERROR(ReadLoadOptionVariable(name.Get(), &existing))) continue;
    const BOOLEAN equal = LoadOptionsMatch(Option, &existing);
    FreeLoadOption(&existing);
    if (equal) {
      *Number = number;
      return TRUE;
    }
  }
}

}  // namespace

// Order->Order holds entry positions counted from 1. With Count 3, list {2, 3, 1} and Index 1, the
// 2 is dropped, leaving {3, 1}; the 3 is above Index and becomes 2, so the result is {2, 1}. Count
// must not exceed the size of the arrays. An Index beyond Count changes nothing.
VOID RemovePlatformBootOrderEntry(VELK_UEFI_BOOT_ORDER* Order, UINTN Index) {
  const UINTN count = Order->Count;
  if (Index >= count) return;
  for (UINTN i = Index; i + 1 < count; ++i) {
    CopyMem(&Order->OptionNumbers[i], &Order->OptionNumbers[i + 1], sizeof(UINT16));
    Order->Enabled[i] = Order->Enabled[i + 1];
  }
  // The order list: drop the first reference to the entry, then renumber those after it.
  for (UINTN i = 0; i < count; ++i) {
    if (Order->Order[i] != Index + 1) continue;
    for (UINTN k = i; k + 1 < count; ++k) Order->Order[k] = Order->Order[k + 1];
    break;
  }
  // Zero refers to no entry, as positions start at 1, and the renumbering below leaves it alone.
  Order->Order[count - 1] = 0;
  Order->Count = static_cast<UINT16>(count - 1);
  for (UINTN i = 0; i < Order->Count; ++i)
    if (Order->Order[i] > Index) --Order->Order[i];
}

EFI_STATUS DeleteLoadOptionFromOrder(UINT32 OptionType, UINTN OptionNumber) {
  const CHAR16* orderName = OrderVariableName(OptionType);
  PoolPtr<UINT16> order;
  UINTN size = 0;
  EFI_STATUS status = GetEfiGlobalVariable2(orderName, reinterpret_cast<VOID**>(order.OutParam()), &size);
  if (EFI_ERROR(status)) return status;
  const UINTN count = size / sizeof(UINT16);
  UINTN at = 0;
  while (at < count && order[at] != OptionNumber) ++at;
  if (at == count) return EFI_NOT_FOUND;
  for (UINTN i = at; i + 1 < count; ++i) order[i] = order[i + 1];
  const EFI_GUID global = EFI_GLOBAL_VARIABLE;
  // Removing the only number makes the size 0, which deletes the variable.
  status = gRT->SetVariable(orderName, &global, kOrderAttributes, (count - 1) * sizeof(UINT16), order.Get());
  if (EFI_ERROR(status)) return status;

  // The platform table lists boot options only; a driver option of the same number is not one of them.
  if (OptionType != LoadOptionTypeBoot) return EFI_SUCCESS;
  VELK_UEFI_BOOT_ORDER table;
  if (!ReadPlatformBootOrder(&table)) return EFI_SUCCESS;
  const INTN entry = FindPlatformBootOrderEntry(table, OptionNumber);
  if (entry < 0) return EFI_SUCCESS;
  RemovePlatformBootOrderEntry(&table, static_cast<UINTN>(entry));
  // An error from this write is returned although the order variable has already been changed.
  return WritePlatformBootOrder(table);
}

EFI_STATUS AssignLoadOptionNumber(BOOT_LOAD_OPTION* Option) {
  if (Option == nullptr || Option->OptionType != LoadOptionTypeBoot) return EFI_INVALID_PARAMETER;
  if (Option->OptionNumber < LOAD_OPTION_NUMBER_NONE) return EFI_SUCCESS;
  UINTN number;
  if (FindEqualBootOption(Option, &number)) {
    Option->OptionNumber = number;
    return EFI_SUCCESS;
  }
  PoolPtr<UINT16> order;
  UINTN orderSize = 0;
  // The status can be ignored: without the variable the pointer stays null and count becomes 0.
  GetEfiGlobalVariable2(u"BootOrder", reinterpret_cast<VOID**>(order.OutParam()), &orderSize);
  PoolPtr<UINT16> bootNext;
  UINTN bootNextSize = 0;
  GetEfiGlobalVariable2(u"BootNext", reinterpret_cast<VOID**>(bootNext.OutParam()), &bootNextSize);
  const UINTN count = order ? orderSize / sizeof(UINT16) : 0;
  // With BootOrder {0, 1, 3} and BootNext 2, the numbers 0 to 3 are taken and the loop stops at 4.
  for (number = 0; number < LOAD_OPTION_NUMBER_NONE; ++number) {
    if (OrderContains(order.Get(), count, number)) continue;
    if (bootNext && bootNextSize >= sizeof(UINT16) && bootNext[0] == number) continue;
    break;
  }
  if (number == LOAD_OPTION_NUMBER_NONE) return EFI_OUT_OF_RESOURCES;
  Option->OptionNumber = number;
  const EFI_STATUS status = WriteLoadOptionVariable(Option);
  // Takes the number back, so the caller does not treat a variable that was not written as
  // existing.
  if (EFI_ERROR(status)) Option->OptionNumber = LOAD_OPTION_NUMBER_NONE;
  return status;
}
