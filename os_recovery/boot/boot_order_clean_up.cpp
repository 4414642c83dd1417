// The boot-order clean-up of the platform's special mode: entries that boot the embedded
// recovery device move behind the others in "VELK_UefiBootOrder".
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "os_recovery/boot/boot_tables.h"
#include "os_recovery/boot/load_option.h"
#include "os_recovery/run/recovery_steps.h"
#include "velk/embedded_device.h"
#include "velk/os_recovery.h"

namespace {

// How an embedded-device entry is recognised: by the device's path when the platform gives
// one, else by its PCI device and function.
struct EMBEDDED_DEVICE_MATCH {
  EFI_DEVICE_PATH_PROTOCOL* Path;  // not owned
  BOOLEAN PciKnown;
  UINT8 PciDevice;
  UINT8 PciFunction;
};

#pragma pack(push, 1)
struct PCI_DEVICE_PATH_NODE {
  EFI_DEVICE_PATH_PROTOCOL Header;
  UINT8 Function;
  UINT8 Device;
};
#pragma pack(pop)

EMBEDDED_DEVICE_MATCH DescribeEmbeddedDevice(EMBEDDED_DEVICE_PROTOCOL* Device) {
  EMBEDDED_DEVICE_MATCH match = {};
  EMBEDDED_DEVICE_PATH_PROTOCOL* pathService = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&EMBEDDED_DEVICE_PATH_PROTOCOL_GUID, nullptr,
                                     reinterpret_cast<VOID**>(&pathService))) &&
      pathService != nullptr) {
    if (EFI_ERROR(pathService->GetDevicePath(&match.Path))) match.Path = nullptr;
    return match;
  }
  UINT8 info[EMBEDDED_DEVICE_INFO_SIZE] = {};
  if (!EFI_ERROR(Device->GetLocation(info))) {
    match.PciKnown = TRUE;
    match.PciDevice = info[EMBEDDED_DEVICE_INFO_PCI_DEVICE];
    match.PciFunction = info[EMBEDDED_DEVICE_INFO_PCI_FUNCTION];
  }
  return match;
}

BOOLEAN PathHasPciNode(const EFI_DEVICE_PATH_PROTOCOL* Path, UINT8 Device, UINT8 Function) {
  for (const EFI_DEVICE_PATH_PROTOCOL* node = Path; !IsDevicePathEnd(node); node = NextDevicePathNode(node)) {
    if (DevicePathNodeLength(node) < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return FALSE;
    if (DevicePathType(node) != HARDWARE_DEVICE_PATH || DevicePathSubType(node) != HW_PCI_DP ||
        DevicePathNodeLength(node) < sizeof(PCI_DEVICE_PATH_NODE))
      continue;
    PCI_DEVICE_PATH_NODE pci;
    CopyMem(&pci, node, sizeof(pci));
    if (pci.Device == Device && pci.Function == Function) return TRUE;
  }
  return FALSE;
}

BOOLEAN IsEmbeddedDeviceEntry(UINT16 OptionNumber, const EMBEDDED_DEVICE_MATCH& Match) {
  CHAR16 name[16];
  LoadOptionVariableName(LoadOptionTypeBoot, OptionNumber, name);
  BOOT_LOAD_OPTION option;
  if (EFI_ERROR(ReadLoadOptionVariable(name, &option))) return FALSE;
  BOOLEAN embedded = FALSE;
  if (Match.Path != nullptr) embedded = DevicePathStartsWith(option.FilePath, Match.Path);
  else if (Match.PciKnown) embedded = PathHasPciNode(option.FilePath, Match.PciDevice, Match.PciFunction);
  FreeLoadOption(&option);
  return embedded;
}

UINT16 NumberAt(const VELK_UEFI_BOOT_ORDER& Order, UINTN Index) {
  UINT16 number;
  CopyMem(&number, &Order.OptionNumbers[Index], sizeof(number));
  return number;
}

VOID SetNumberAt(VELK_UEFI_BOOT_ORDER& Order, UINTN Index, UINT16 Number) {
  CopyMem(&Order.OptionNumbers[Index], &Number, sizeof(Number));
}

VOID CleanUpBootOrder() {
  EMBEDDED_DEVICE_PROTOCOL* device = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EMBEDDED_DEVICE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&device))) ||
      device == nullptr)
    return;
  if (!PlatformBootTables().Readable) return;
  VELK_UEFI_BOOT_ORDER order = PlatformBootTables().Order;
  if (order.CleanUpDisabled != 0 || order.Count < 2) return;

  const EMBEDDED_DEVICE_MATCH match = DescribeEmbeddedDevice(device);
  BOOLEAN embedded[VELK_BOOT_ORDER_MAX_ENTRIES];
  for (UINTN i = 0; i < order.Count; ++i) embedded[i] = IsEmbeddedDeviceEntry(NumberAt(order, i), match);

  BOOLEAN moved = FALSE;
  for (UINTN a = order.Count - 1; a >= 1; --a) {
    if (embedded[a]) continue;
    UINTN b = a;
    while (b > 0 && !embedded[b - 1]) --b;
    if (b == 0) break;  // no embedded-device entry below a: nothing left to move
    --b;
    // Take entry b out and put it at a; the entries between move down one place.
    const UINT16 number = NumberAt(order, b);
    for (UINTN k = b; k < a; ++k) {
      SetNumberAt(order, k, NumberAt(order, k + 1));
      embedded[k] = embedded[k + 1];
    }
    SetNumberAt(order, a, number);
    embedded[a] = TRUE;
    moved = TRUE;
  }
  if (moved) WritePlatformBootOrder(order);
}

}  // namespace

VOID EFIAPI BootOrderCleanUpNotify(EFI_EVENT Event, VOID* Context) {
  (void)Event;
  (void)Context;
  // A protocol notification also fires once when it is registered: run only once the
  // trigger is really installed.
  VOID* trigger = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&BOOT_ORDER_CLEAN_UP_PROTOCOL_GUID, nullptr, &trigger))) return;
  CleanUpBootOrder();
}
