// The boot-services table: each entry is an EFIAPI function that forwards to the current
// platform. Protocol and image services are in protocol_services.cpp.
#include <cstring>
#include <limits>

#include "platform/host/core/crc32.h"
#include "platform/host/core/platform_impl.h"
#include "platform/host/core/protocol_services.h"

namespace host {
namespace {

// Table entries carry no context argument, so the platform is looked up on each call. The same
// functions therefore serve whichever platform is current at that moment.
Platform::Impl& P() { return Platform::Current().impl(); }

EFI_TPL EFIAPI RaiseTpl(EFI_TPL newTpl) { return P().events.Raise(newTpl); }
VOID EFIAPI RestoreTpl(EFI_TPL oldTpl) { P().events.Restore(oldTpl); }

EFI_STATUS EFIAPI AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                                EFI_PHYSICAL_ADDRESS* memory) {
  return P().memory.AllocatePages(type, memoryType, pages, memory);
}
EFI_STATUS EFIAPI FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) { return P().memory.FreePages(memory, pages); }
EFI_STATUS EFIAPI GetMemoryMap(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* descriptorSize,
                               UINT32* version) {
  return P().memory.GetMemoryMap(size, map, key, descriptorSize, version);
}
EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID** buffer) {
  return P().memory.AllocatePool(type, size, buffer);
}
EFI_STATUS EFIAPI FreePool(VOID* buffer) { return P().memory.FreePool(buffer); }

EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, VOID* context, EFI_EVENT* event) {
  // The null argument is the event group: a plain event belongs to none. Otherwise CreateEvent and
  // CreateEventEx share the same path.
  return P().events.Create(type, tpl, notify, context, nullptr, event);
}
EFI_STATUS EFIAPI CreateEventEx(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, const VOID* context,
                                const EFI_GUID* group, EFI_EVENT* event) {
  return P().events.Create(type, tpl, notify, context, group, event);
}
EFI_STATUS EFIAPI SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 triggerTime) {
  return P().events.SetTimer(event, type, triggerTime);
}
EFI_STATUS EFIAPI WaitForEvent(UINTN count, EFI_EVENT* events, UINTN* index) {
  return P().events.Wait(count, events, index);
}
EFI_STATUS EFIAPI SignalEvent(EFI_EVENT event) { return P().events.Signal(event); }
EFI_STATUS EFIAPI CloseEvent(EFI_EVENT event) { return P().events.Close(event); }
EFI_STATUS EFIAPI CheckEvent(EFI_EVENT event) {
  EFI_STATUS status = P().events.Check(event);
  // Only a not-ready answer counts as a fruitless poll; a signalled event or an error does not.
  // The status was taken beforehand, so whatever the note causes can show only in a later check.
  if (status == EFI_NOT_READY) P().events.NoteFruitlessPoll();
  return status;
}

EFI_STATUS EFIAPI InstallConfigurationTable(const EFI_GUID* guid, VOID* table) {
  Platform::Impl& p = P();
  EFI_STATUS status = p.configTables.Install(guid, table);
  if (EFI_ERROR(status)) return status;
  // The sync comes before the signal, so that listeners are told only after it has been done. A
  // failed install returns above and causes neither.
  p.SyncConfigurationTables();
  p.events.SignalGroup(*guid);  // listeners of that table's GUID learn of the change
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExitBootServices(EFI_HANDLE image, UINTN mapKey) {
  Platform::Impl& p = P();
  // The key must equal the memory map's present one. A caller whose key has gone out of date gets
  // EFI_INVALID_PARAMETER with nothing signalled or marked as exited, and can fetch the map again
  // and retry.
  if (!p.protocols.IsValidHandle(image) || mapKey != p.memory.MapKey()) return EFI_INVALID_PARAMETER;
  // The group is signalled while bootServicesExited is still false; setting the flag first would
  // change the state in which the listeners are signalled.
  p.events.SignalGroup(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  p.bootServicesExited = true;
  p.trace.Line("exit-boot-services", p.protocols.HandleLabel(image));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetNextMonotonicCount(UINT64* count) {
  if (!count) return EFI_INVALID_PARAMETER;
  *count = P().monotonicCount++;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Stall(UINTN microseconds) {
  // The largest count whose product with the tick rate still fits in 64 bits. A longer stall is
  // cut down to it, since an overflowing product would wrap round to a much shorter delay.
  constexpr UINTN kMax = std::numeric_limits<UINT64>::max() / kTicksPerMicrosecond;
  // Time passes by moving the event clock forward, not by sleeping here.
  P().events.AdvanceBy((microseconds > kMax ? kMax : microseconds) * kTicksPerMicrosecond);
  return EFI_SUCCESS;
}

// Accepted and ignored: virtual time never lets a wait hang long enough to need a watchdog.
EFI_STATUS EFIAPI SetWatchdogTimer(UINTN, UINT64, UINTN, CHAR16*) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI CalculateCrc32(const VOID* data, UINTN size, UINT32* crc) {
  // A size of zero is refused like a null pointer, and the caller's crc is left untouched.
  if (!data || !size || !crc) return EFI_INVALID_PARAMETER;
  *crc = Crc32(data, size);
  return EFI_SUCCESS;
}

VOID EFIAPI CopyMem(VOID* destination, const VOID* source, UINTN length) {
  // CopyMem must cope with overlapping buffers, which memmove does and memcpy does not. The length
  // test keeps null pointers with a zero length away from the library call.
  if (length) std::memmove(destination, source, length);
}
VOID EFIAPI SetMem(VOID* buffer, UINTN size, UINT8 value) {
  // The size comes before the value here, the reverse of memset, so the arguments change places.
  if (size) std::memset(buffer, value, size);
}

}  // namespace

void FillBootServices(EFI_BOOT_SERVICES& t) {
  // Starts from an all-zero table, so an entry that is not assigned below is null and not a
  // leftover from earlier contents.
  t = EFI_BOOT_SERVICES{};
  t.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  t.Hdr.Revision = EFI_SYSTEM_TABLE_REVISION;
  // The header size covers the whole table, not just the header structure.
  t.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  t.RaiseTPL = RaiseTpl;
  t.RestoreTPL = RestoreTpl;
  t.AllocatePages = AllocatePages;
  t.FreePages = FreePages;
  t.GetMemoryMap = GetMemoryMap;
  t.AllocatePool = AllocatePool;
  t.FreePool = FreePool;
  t.CreateEvent = CreateEvent;
  t.SetTimer = SetTimer;
  t.WaitForEvent = WaitForEvent;
  t.SignalEvent = SignalEvent;
  t.CloseEvent = CloseEvent;
  t.CheckEvent = CheckEvent;
  t.InstallConfigurationTable = InstallConfigurationTable;
  t.ExitBootServices = ExitBootServices;
  t.GetNextMonotonicCount = GetNextMonotonicCount;
  t.Stall = Stall;
  t.SetWatchdogTimer = SetWatchdogTimer;
  t.CalculateCrc32 = CalculateCrc32;
  t.CopyMem = CopyMem;
  t.SetMem = SetMem;
  t.CreateEventEx = CreateEventEx;
  // Adds the protocol and image entries to the same table. It has to run after the reset at the
  // top, which would wipe them out.
  FillProtocolServices(t);
}

}  // namespace host
