// Bringing the recovery's network interface up before a fetch from the network source and
// shutting it down afterwards.
#include "lib/globals.h"
#include "os_recovery/config/service.h"
#include "os_recovery/network/internal.h"
#include "os_recovery/run/recovery_steps.h"
#include "uefi/protocol/pcd.h"
#include "velk/recovery_network.h"

namespace {

// The boot (lib generation) in which the network stack was started; 0 = not yet.
constinit UINTN mNetworkStackStartedIn = 0;

template <typename Protocol> Protocol* LocateOptional(const EFI_GUID& Guid) {
  VOID* interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(&Guid, nullptr, &interface)) ? nullptr : static_cast<Protocol*>(interface);
}

VOID StartNetworkStackOnce() {
  if (mNetworkStackStartedIn == gLibGeneration) return;
  if (auto* stack = LocateOptional<NETWORK_STACK_START_PROTOCOL>(NETWORK_STACK_START_PROTOCOL_GUID)) {
    stack->Start();
    mNetworkStackStartedIn = gLibGeneration;
  }
}

// Wireless is allowed unless readable configuration flags say otherwise; then the wireless
// service is told to stand down.
BOOLEAN DecideWireless() {
  UINT32 flags = 0;
  if (EFI_ERROR(ReadRecoveryConfigFlags(&flags)) || (flags & RECOVERY_FLAG_WIRELESS_ALLOWED) != 0) return TRUE;
  if (auto* wireless = LocateOptional<WIRELESS_CONNECT_PROTOCOL>(WIRELESS_CONNECT_PROTOCOL_GUID)) {
    wireless->Enable(FALSE);
    wireless->StandDown();
  }
  return FALSE;
}

// Set while the recovery changes an interface's IPv4 configuration, so that the platform
// does not take the recovery's settings for the user's.
VOID SuppressConfigBackup(BOOLEAN Suppress) {
  UINT8 one = 1;
  gRT->SetVariable(const_cast<CHAR16*>(u"SuppressNetworkConfigBackup"),
                   const_cast<EFI_GUID*>(&NETWORK_CONFIG_BACKUP_GUID),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, Suppress ? sizeof(one) : 0,
                   Suppress ? &one : nullptr);
}

VOID PublishNetworkPcds(EFI_HANDLE Interface, BOOLEAN Unmanaged, BOOLEAN WirelessAllowed) {
  auto* pcd = LocateOptional<EFI_PCD_PROTOCOL>(EFI_PCD_PROTOCOL_GUID);
  if (pcd == nullptr) return;
  pcd->Set64(&RECOVERY_NETWORK_PCD_GUID, PCD_RECOVERY_INTERFACE_HANDLE, reinterpret_cast<UINT64>(Interface));
  pcd->SetBool(&RECOVERY_NETWORK_PCD_GUID, PCD_RECOVERY_UNMANAGED, Unmanaged);
  pcd->Set64(&RECOVERY_NETWORK_PCD_GUID, PCD_RECOVERY_WIRELESS_ALLOWED, WirelessAllowed);
}

EFI_STATUS BringUp() {
  StartNetworkStackOnce();
  const BOOLEAN wirelessAllowed = DecideWireless();
  const BOOLEAN unmanaged = ReadRecoveryNeededByte() == 0;
  EFI_HANDLE interface = nullptr;
  const EFI_STATUS status = SelectRecoveryInterface(wirelessAllowed, unmanaged, &interface);
  if (EFI_ERROR(status)) return status;
  SuppressConfigBackup(TRUE);
  const EFI_STATUS configured = ConfigureRecoveryIpv4(interface);
  SuppressConfigBackup(FALSE);
  PublishNetworkPcds(interface, unmanaged, wirelessAllowed);
  return configured;
}

VOID ShutDown() {
  SuppressConfigBackup(TRUE);
  RestoreRecoveryIpv4();
  SuppressConfigBackup(FALSE);
  if (auto* pcd = LocateOptional<EFI_PCD_PROTOCOL>(EFI_PCD_PROTOCOL_GUID))
    pcd->Set64(&RECOVERY_NETWORK_PCD_GUID, PCD_RECOVERY_INTERFACE_HANDLE, 0);
  if (auto* wireless = LocateOptional<WIRELESS_CONNECT_PROTOCOL>(WIRELESS_CONNECT_PROTOCOL_GUID))
    wireless->Enable(TRUE);
}

}  // namespace

EFI_STATUS RecoveryNetworkBringUp(BOOLEAN Start) {
  if (!Start) {
    ShutDown();
    return EFI_SUCCESS;
  }
  return BringUp();
}
