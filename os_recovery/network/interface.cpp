// Choosing the network interface of the recovery among the managed-network services.
#include "lib/device_path.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "os_recovery/network/internal.h"
#include "uefi/protocol/adapter_information.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/managed_network.h"
#include "uefi/protocol/pcd.h"
#include "velk/recovery_network.h"

namespace {

// Waiting for a link: tries of 3 seconds, polled every 100 ms, at most 11 tries.
constexpr UINTN kMediaPollMicroseconds = 100 * 1000;
constexpr UINTN kMediaPollsPerTry = 30;
constexpr UINTN kMediaTries = 11;

struct MEDIA_STATE {
  BOOLEAN DetectionSupported;
  BOOLEAN Present;
};

// The media state as a managed-network child of Interface sees it.
EFI_STATUS ReadMediaState(EFI_HANDLE Interface, MEDIA_STATE* State) {
  ZeroMem(State, sizeof(*State));
  VOID* binding = nullptr;
  EFI_STATUS status = gBS->HandleProtocol(Interface, &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, &binding);
  if (EFI_ERROR(status)) return status;
  auto* service = static_cast<EFI_SERVICE_BINDING_PROTOCOL*>(binding);
  EFI_HANDLE child = nullptr;
  status = service->CreateChild(service, &child);
  if (EFI_ERROR(status)) return status;
  VOID* mnp = nullptr;
  status = gBS->HandleProtocol(child, &EFI_MANAGED_NETWORK_PROTOCOL_GUID, &mnp);
  if (!EFI_ERROR(status)) {
    auto* snpMode = static_cast<EFI_SIMPLE_NETWORK_MODE*>(AllocateZeroPool(sizeof(EFI_SIMPLE_NETWORK_MODE)));
    if (snpMode == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      auto* network = static_cast<EFI_MANAGED_NETWORK_PROTOCOL*>(mnp);
      status = network->GetModeData(network, nullptr, snpMode);
      if (status == EFI_SUCCESS || status == EFI_NOT_STARTED) {
        State->DetectionSupported = snpMode->MediaPresentSupported;
        State->Present = snpMode->MediaPresent;
        status = EFI_SUCCESS;
      }
      FreePool(snpMode);
    }
  }
  service->DestroyChild(service, child);
  return status;
}

// The adapter's own report of its media state, where it gives one.
BOOLEAN ReadAdapterMediaState(EFI_HANDLE Interface, EFI_STATUS* MediaState) {
  VOID* protocol = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Interface, &EFI_ADAPTER_INFORMATION_PROTOCOL_GUID, &protocol))) return FALSE;
  auto* adapter = static_cast<EFI_ADAPTER_INFORMATION_PROTOCOL*>(protocol);
  VOID* block = nullptr;
  UINTN size = 0;
  EFI_GUID type = EFI_ADAPTER_INFO_MEDIA_STATE_GUID;
  const EFI_STATUS status = adapter->GetInformation(adapter, &type, &block, &size);
  const BOOLEAN known = !EFI_ERROR(status) && block != nullptr && size >= sizeof(EFI_ADAPTER_INFO_MEDIA_STATE);
  if (known) *MediaState = static_cast<EFI_ADAPTER_INFO_MEDIA_STATE*>(block)->MediaState;
  FreePool(block);
  return known;
}

// The media state from the adapter information, else as a managed-network child sees it.
BOOLEAN MediaPresentNow(EFI_HANDLE Interface) {
  EFI_STATUS mediaState;
  if (ReadAdapterMediaState(Interface, &mediaState)) return mediaState == EFI_SUCCESS;
  MEDIA_STATE state;
  return !EFI_ERROR(ReadMediaState(Interface, &state)) && state.Present;
}

// Waits for the link of an interface that can tell; TRUE once it is up.
BOOLEAN WaitForMedia(EFI_HANDLE Interface) {
  for (UINTN attempt = 0; attempt < kMediaTries; ++attempt)
    for (UINTN poll = 0; poll < kMediaPollsPerTry; ++poll) {
      gBS->Stall(kMediaPollMicroseconds);
      if (MediaPresentNow(Interface)) return TRUE;
    }
  return FALSE;
}

VOID SetNetworkPcdBool(UINTN Token, BOOLEAN Value) {
  VOID* pcd = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_PCD_PROTOCOL_GUID, nullptr, &pcd))) return;
  static_cast<EFI_PCD_PROTOCOL*>(pcd)->SetBool(&RECOVERY_NETWORK_PCD_GUID, Token, Value);
}

BOOLEAN IsWirelessInterface(EFI_HANDLE Interface) {
  const EFI_DEVICE_PATH_PROTOCOL* path = DevicePathFromHandle(Interface);
  return path != nullptr && FindDevicePathNode(path, MESSAGING_DEVICE_PATH, MSG_WIFI_DP) != nullptr;
}

// Connects the first wireless interface through the wireless service; NULL when none comes up.
EFI_HANDLE ConnectWireless(const EFI_HANDLE* Handles, UINTN Count, BOOLEAN Unmanaged) {
  SetNetworkPcdBool(PCD_RECOVERY_WIRELESS_IN_USE, FALSE);
  EFI_HANDLE wireless = nullptr;
  for (UINTN i = 0; i < Count && wireless == nullptr; ++i)
    if (IsWirelessInterface(Handles[i])) wireless = Handles[i];
  VOID* interface = nullptr;
  if (wireless == nullptr || EFI_ERROR(gBS->LocateProtocol(&WIRELESS_CONNECT_PROTOCOL_GUID, nullptr, &interface)))
    return nullptr;
  auto* connect = static_cast<WIRELESS_CONNECT_PROTOCOL*>(interface);
  SignalNamedEvent(&WIRELESS_CONNECT_BEGIN_EVENT_GUID);
  UINT8 parameters[16] = {};
  const EFI_STATUS status = connect->Connect(parameters, Unmanaged);
  SignalNamedEvent(&WIRELESS_CONNECT_END_EVENT_GUID);
  if (EFI_ERROR(status)) return nullptr;
  SetNetworkPcdBool(PCD_RECOVERY_WIRELESS_IN_USE, TRUE);
  return wireless;
}

}  // namespace

EFI_STATUS SelectRecoveryInterface(BOOLEAN WirelessAllowed, BOOLEAN Unmanaged, EFI_HANDLE* Interface) {
  *Interface = nullptr;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, nullptr, &count,
                                        &handles)) ||
      count == 0) {
    FreePool(handles);
    return NETWORK_STATUS_NO_INTERFACE;
  }

  EFI_HANDLE chosen = nullptr;
  EFI_HANDLE fallback = nullptr;  // the first interface that cannot tell whether it has a link
  for (UINTN i = 0; i < count && chosen == nullptr; ++i) {
    MEDIA_STATE state;
    if (EFI_ERROR(ReadMediaState(handles[i], &state))) continue;
    if (state.DetectionSupported && !state.Present) state.Present = WaitForMedia(handles[i]);
    if (state.DetectionSupported && state.Present)
      chosen = handles[i];
    else if (!state.DetectionSupported && fallback == nullptr)
      fallback = handles[i];
  }
  if (chosen == nullptr && WirelessAllowed) chosen = ConnectWireless(handles, count, Unmanaged);
  FreePool(handles);

  *Interface = chosen != nullptr ? chosen : fallback;
  return *Interface != nullptr ? EFI_SUCCESS : NETWORK_STATUS_NO_USABLE_INTERFACE;
}
