// The runtime-services table: variables (forwarded to the variable store), the virtual
// real-time clock, monotonic count and ResetSystem, which ends the boot by unwinding.
#include <cstdio>
#include <string>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/platform_impl.h"

namespace host {
namespace {

// UEFI service signatures carry no context pointer, so each entry point below finds its state
// through the current platform on every call.
Platform::Impl& P() { return Platform::Current().impl(); }

// The longest result is "0x", 16 hex digits and the terminator, 19 characters, so 24 bytes hold
// any 64-bit status.
std::string StatusText(EFI_STATUS status) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(status));
  return text;
}

EFI_STATUS EFIAPI GetTime(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) {
  return P().rtc.Get(time, capabilities);
}
EFI_STATUS EFIAPI SetTime(EFI_TIME* time) { return P().rtc.Set(time); }
// The unsupported services are real functions, so a caller gets a status back where a null table
// entry would crash it. Their output parameters stay untouched.
EFI_STATUS EFIAPI GetWakeupTime(BOOLEAN*, BOOLEAN*, EFI_TIME*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI SetWakeupTime(BOOLEAN, EFI_TIME*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI SetVirtualAddressMap(UINTN, UINTN, UINT32, EFI_MEMORY_DESCRIPTOR*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI ConvertPointer(UINTN, VOID**) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI GetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size,
                              VOID* data) {
  Platform::Impl& p = P();
  const UINTN given = size ? *size : 0;
  EFI_STATUS status = p.variables.Get(name, guid, attributes, size, data);
  if (p.trace.Enabled() && name && guid)
    p.trace.Line("get-variable", ToUtf8(name) + " " + p.trace.GuidName(*guid) + " size=" + std::to_string(given) +
                                     (size && *size != given ? "->" + std::to_string(*size) : "") + " -> " +
                                     StatusText(status));
  return status;
}
EFI_STATUS EFIAPI GetNextVariableName(UINTN* size, CHAR16* name, EFI_GUID* guid) {
  return P().variables.GetNextName(size, name, guid);
}
EFI_STATUS EFIAPI SetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                              const VOID* data) {
  Platform::Impl& p = P();
  EFI_STATUS status = p.variables.Set(name, guid, attributes, size, data);
  if (p.trace.Enabled() && name && guid)
    p.trace.Line("set-variable", ToUtf8(name) + " " + p.trace.GuidName(*guid) + " attrs=" +
                                     std::to_string(attributes) + " size=" + std::to_string(size) + " -> " +
                                     StatusText(status));
  return status;
}
EFI_STATUS EFIAPI QueryVariableInfo(UINT32 attributes, UINT64* maxStorage, UINT64* remaining, UINT64* maxSize) {
  return P().variables.QueryInfo(attributes, maxStorage, remaining, maxSize);
}

EFI_STATUS EFIAPI GetNextHighMonotonicCount(UINT32* high) {
  // Checked before the counter moves, so a rejected call does not use up a value.
  if (!high) return EFI_INVALID_PARAMETER;
  UINT64& count = P().monotonicCount;
  // Steps the high half and clears the low half: 0x0000000100000005 becomes 0x0000000200000000 and
  // the caller receives 2. A high half of 0xFFFFFFFF wraps to 0, since the carry is shifted out of
  // the 64 bits.
  count = ((count >> 32) + 1) << 32;
  *high = static_cast<UINT32>(count >> 32);
  return EFI_SUCCESS;
}

[[noreturn]] VOID EFIAPI ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN, const VOID*) {
  Platform::Impl& p = P();
  static const char* const kNames[] = {"cold", "warm", "shutdown", "platform-specific"};
  // The array is indexed by the enum value, so its order must match EFI_RESET_TYPE; larger values
  // print as "unknown".
  p.trace.Line("reset", std::string(type <= EfiResetPlatformSpecific ? kNames[type] : "unknown") + " " +
                            StatusText(status));
  // Signalled before the request is stored and thrown, so the group's notifications run while the
  // caller's stack is still intact and see the previous lastReset.
  p.events.SignalGroup(EFI_EVENT_GROUP_RESET_SYSTEM);
  p.lastReset = ResetRequest{type, status};
  // Control leaves by exception and never returns to the caller. The copy in lastReset keeps the
  // request readable apart from the exception.
  throw ResetRequest{type, status};
}

EFI_STATUS EFIAPI UpdateCapsule(EFI_CAPSULE_HEADER**, UINTN, EFI_PHYSICAL_ADDRESS) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI QueryCapsuleCapabilities(EFI_CAPSULE_HEADER**, UINTN, UINT64*, EFI_RESET_TYPE*) {
  return EFI_UNSUPPORTED;
}

}  // namespace

void FillRuntimeServices(EFI_RUNTIME_SERVICES& t) {
  // Overwrites the whole table, so calling this again drops any service pointer replaced in it
  // since. Fields not assigned below, such as the header's CRC32, become zero.
  t = EFI_RUNTIME_SERVICES{};
  t.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  t.Hdr.Revision = EFI_SYSTEM_TABLE_REVISION;
  t.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
  t.GetTime = GetTime;
  t.SetTime = SetTime;
  t.GetWakeupTime = GetWakeupTime;
  t.SetWakeupTime = SetWakeupTime;
  t.SetVirtualAddressMap = SetVirtualAddressMap;
  t.ConvertPointer = ConvertPointer;
  t.GetVariable = GetVariable;
  t.GetNextVariableName = GetNextVariableName;
  t.SetVariable = SetVariable;
  t.GetNextHighMonotonicCount = GetNextHighMonotonicCount;
  t.ResetSystem = ResetSystem;
  t.UpdateCapsule = UpdateCapsule;
  t.QueryCapsuleCapabilities = QueryCapsuleCapabilities;
  t.QueryVariableInfo = QueryVariableInfo;
}

}  // namespace host
