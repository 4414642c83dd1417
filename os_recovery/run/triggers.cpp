#include "os_recovery/run/triggers.h"

#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "velk/extended_cmos.h"
#include "velk/fast_boot.h"
#include "velk/os_recovery.h"
#include "velk/platform_mode.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINTN kFactoryModeByte = 24;
constexpr UINTN kFactoryConfigSize = 500;
constexpr UINTN kFactoryCodeLastIndex = 244;

// The variable's bytes, or an empty holder and the failure status.
EFI_STATUS ReadVariable(const CHAR16* Name, const EFI_GUID& Guid, PoolPtr<UINT8>& Value, UINTN& Size) {
  Size = 0;
  return GetVariable2(Name, &Guid, reinterpret_cast<VOID**>(Value.OutParam()), &Size);
}

// Byte Index of the variable; Missing when the variable is absent or shorter.
UINT8 VariableByte(const CHAR16* Name, const EFI_GUID& Guid, UINTN Index, UINT8 Missing) {
  PoolPtr<UINT8> value;
  UINTN size;
  if (EFI_ERROR(ReadVariable(Name, Guid, value, size)) || size <= Index) return Missing;
  return value[Index];
}

BOOLEAN VariableExists(const CHAR16* Name, const EFI_GUID& Guid) {
  UINTN size = 0;
  EFI_STATUS status = gRT->GetVariable(Name, &Guid, nullptr, &size, nullptr);
  return status == EFI_BUFFER_TOO_SMALL || status == EFI_SUCCESS;
}

// "FactoryConfig": 250 characters whose first two are set and which hold 'q','V' at an
// even index up to 244.
BOOLEAN FactoryCodePresent() {
  PoolPtr<UINT8> value;
  UINTN size;
  if (EFI_ERROR(ReadVariable(u"FactoryConfig", FACTORY_DATA_GUID, value, size)) || size != kFactoryConfigSize)
    return FALSE;
  CHAR16 chars[kFactoryConfigSize / 2];
  CopyMem(chars, value.Get(), sizeof(chars));
  if (chars[0] == 0 || chars[1] == 0) return FALSE;
  for (UINTN i = 0; i <= kFactoryCodeLastIndex; i += 2) {
    if (chars[i] == u'q' && chars[i + 1] == u'V') return TRUE;
  }
  return FALSE;
}

UINT8 ReadCmos(UINT8 Index) {
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, Index);
  return IoRead8(EXTENDED_CMOS_DATA_PORT);
}

VOID WriteCmos(UINT8 Index, UINT8 Value) {
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, Index);
  IoWrite8(EXTENDED_CMOS_DATA_PORT, Value);
}

}  // namespace

EFI_STATUS ReadRecoveryPolicy(RECOVERY_POLICY* Policy) {
  ZeroMem(Policy, sizeof(*Policy));
  PoolPtr<UINT8> value;
  UINTN size;
  EFI_STATUS status = ReadVariable(u"VelkCpr", PLATFORM_VARIABLE_GUID, value, size);
  if (EFI_ERROR(status)) return status;
  CopyMem(Policy, value.Get(), size < sizeof(*Policy) ? size : sizeof(*Policy));
  return EFI_SUCCESS;
}

BOOLEAN NetworkRecoveryAllowed() { return VariableByte(u"VelkCpr", PLATFORM_VARIABLE_GUID, 1, 1) != 0; }

BOOLEAN RecoveryNeeded() { return VariableByte(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, 0, 0) != 0; }

UINT32 ReadPendingTrigger() {
  PoolPtr<UINT8> value;
  UINTN size;
  if (EFI_ERROR(ReadVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, value, size)) || size != 1) return 0;
  return value[0] >= 1 && value[0] <= 4 ? value[0] : 0;
}

BOOLEAN AedUpdateRequested() { return VariableExists(u"OsRecoveryUpdateAed", RECOVERY_STATUS_GUID); }

UINT32 ReadLastRecoveryStatus() {
  PoolPtr<UINT8> value;
  UINTN size;
  if (EFI_ERROR(ReadVariable(u"OsRecoveryStatus", RECOVERY_STATUS_GUID, value, size)) || size != sizeof(UINT32))
    return 0;
  UINT32 status;
  CopyMem(&status, value.Get(), sizeof(status));
  return status;
}

BOOLEAN AlternateModeActive() {
  if (VariableByte(u"FactoryConfigFlags", FACTORY_DATA_GUID, kFactoryModeByte, 0) != 0) return TRUE;
  return VariableByte(u"AndroidSupport", PLATFORM_VARIABLE_GUID, 0, 0) == 1 && FactoryCodePresent();
}

BOOLEAN EmbeddedDeviceFitted() {
  return VariableByte(u"AEDFactoryConfigFlags", EMBEDDED_DEVICE_FLAGS_GUID, 0, 1) != 0;
}

BOOLEAN FullBootMarkerInstalled() {
  VOID* interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&FULL_BOOT_MARKER_GUID, nullptr, &interface));
}

BOOLEAN FastBootPathActive() {
  if (FullBootMarkerInstalled()) return FALSE;
  if ((ReadCmos(CMOS_FAST_BOOT_INDEX) & CMOS_FAST_BOOT_BIT) == 0) return FALSE;
  FAST_BOOT_QUERY_PROTOCOL* query = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&FAST_BOOT_QUERY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&query))))
    return TRUE;
  UINT32 answer = FAST_BOOT_QUERY_BOOT_PATH;
  if (EFI_ERROR(query->Query(&answer))) return TRUE;
  return answer == FAST_BOOT_QUERY_IN_FORCE;
}

EFI_STATUS InstallFullBootMarker() {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &FULL_BOOT_MARKER_GUID, EFI_NATIVE_INTERFACE, nullptr);
}

VOID ClearFastBootSetting() {
  WriteCmos(CMOS_FAST_BOOT_INDEX, ReadCmos(CMOS_FAST_BOOT_INDEX) & static_cast<UINT8>(~CMOS_FAST_BOOT_BIT));
}

BOOLEAN PlatformSpecialMode() {
  PLATFORM_MODE_QUERY_PROTOCOL* query = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&PLATFORM_MODE_QUERY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&query))))
    return FALSE;
  return query->IsSpecialMode();
}
