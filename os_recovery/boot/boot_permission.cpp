/*
 * Decides from the platform tables, the device path and the option's class trailer whether an
 * option may boot. A disabled table entry refuses at once; then USB paths and the restricted class
 * need their platform setting or a network path, and the trailer's blocked flag overrides a
 * permission given so far. Without readable tables those settings count as off.
 */
#include "os_recovery/boot/boot_permission.h"

#include "lib/device_path.h"
#include "os_recovery/boot/boot_tables.h"

namespace {

BOOLEAN PathHasMessagingNode(const EFI_DEVICE_PATH_PROTOCOL* Path, UINT8 SubTypeA, UINT8 SubTypeB) {
  if (Path == nullptr) return FALSE;
  for (const EFI_DEVICE_PATH_PROTOCOL* node = Path; !IsDevicePathEnd(node); node = NextDevicePathNode(node)) {
    // A node shorter than its own header could stop the walk from advancing, so the path counts as
    // having no match.
    if (DevicePathNodeLength(node) < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return FALSE;
    if (DevicePathType(node) == MESSAGING_DEVICE_PATH &&
        (DevicePathSubType(node) == SubTypeA || DevicePathSubType(node) == SubTypeB))
      return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOLEAN PathHasUsbNode(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  return PathHasMessagingNode(Path, MSG_USB_DP, MSG_USB_CLASS_DP);
}

BOOLEAN PathHasIpNode(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  return PathHasMessagingNode(Path, MSG_IPv4_DP, MSG_IPv6_DP);
}

BOOLEAN BootOptionPermitted(const BOOT_LOAD_OPTION* Option) {
  const PLATFORM_BOOT_TABLES& tables = PlatformBootTables();
  if (tables.Readable) {
    const INTN entry = FindPlatformBootOrderEntry(tables.Order, Option->OptionNumber);
    if (entry >= 0 && tables.Order.Enabled[entry] == 0) return FALSE;
  }
  const BOOLEAN overNetwork = PathHasIpNode(Option->FilePath);
  BOOLEAN allowed;
  if (PathHasUsbNode(Option->FilePath)) {
    // A path with both a USB and an IPv4 node is allowed even with USB boot switched off.
    allowed = (tables.Readable && tables.Options[VELK_BOOT_OPTIONS_USB_BOOT] != 0) || overNetwork;
  } else if ((Option->Trailer.ClassFlags & LOAD_OPTION_CLASS_MASK) !=
             (LOAD_OPTION_CLASS_RESTRICTED << LOAD_OPTION_CLASS_SHIFT)) {
    allowed = TRUE;
  } else {
    allowed = overNetwork || (tables.Readable && tables.Options[VELK_BOOT_OPTIONS_RESTRICTED_CLASS] != 0);
  }
  if (allowed && Option->Trailer.Signature == LOAD_OPTION_TRAILER_SIGNATURE &&
      (Option->Trailer.ClassFlags & LOAD_OPTION_CLASS_FLAG_BLOCKED) != 0)
    allowed = FALSE;
  return allowed;
}
