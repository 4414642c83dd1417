// The embedded OS recovery device: a storage device on the platform that holds a recovery
// copy of the agent. EMBEDDED_DEVICE_PROTOCOL answers whether it may be updated and where it
// sits on PCI; EMBEDDED_DEVICE_PATH_PROTOCOL gives its device path.
#pragma once
#include "uefi/base.h"
#include "uefi/device_path_base.h"

constexpr EFI_GUID EMBEDDED_DEVICE_PROTOCOL_GUID = {
    0x2d460a58, 0x0923, 0x4989, {0xa1, 0x31, 0x22, 0xbc, 0xd9, 0xdc, 0x21, 0x1a}};
constexpr EFI_GUID EMBEDDED_DEVICE_PATH_PROTOCOL_GUID = {
    0x9956fd84, 0xffc7, 0x4fc9, {0x84, 0x47, 0x64, 0xb7, 0x84, 0x7d, 0x59, 0xa6}};

// Bytes of the location record filled by GetLocation.
constexpr UINTN EMBEDDED_DEVICE_INFO_SIZE = 7;
constexpr UINTN EMBEDDED_DEVICE_INFO_PCI_DEVICE = 1;
constexpr UINTN EMBEDDED_DEVICE_INFO_PCI_FUNCTION = 2;

// TRUE when the recovery copy on the device may be refreshed.
typedef BOOLEAN(EFIAPI* EMBEDDED_DEVICE_MAY_UPDATE)(VOID);
// Slots the recovery does not use; the host model answers EFI_UNSUPPORTED.
typedef EFI_STATUS(EFIAPI* EMBEDDED_DEVICE_RESERVED)(VOID);
// Info: EMBEDDED_DEVICE_INFO_SIZE bytes zeroed by the caller; on success byte 1 is the PCI
// device number and byte 2 the PCI function number of the device.
typedef EFI_STATUS(EFIAPI* EMBEDDED_DEVICE_GET_LOCATION)(UINT8* Info);
// Readies the device for a recovery run (called once at the start of a run that may use it).
typedef VOID(EFIAPI* EMBEDDED_DEVICE_PREPARE)(VOID);

struct EMBEDDED_DEVICE_PROTOCOL {
  EMBEDDED_DEVICE_MAY_UPDATE MayUpdate;      // 0
  EMBEDDED_DEVICE_RESERVED Reserved1;        // 1
  EMBEDDED_DEVICE_RESERVED Reserved2;        // 2
  EMBEDDED_DEVICE_RESERVED Reserved3;        // 3
  EMBEDDED_DEVICE_GET_LOCATION GetLocation;  // 4
  EMBEDDED_DEVICE_PREPARE Prepare;           // 5
};
static_assert(sizeof(EMBEDDED_DEVICE_PROTOCOL) == 6 * 8);

// *Path: the device path of the embedded device (owned by the service; not freed).
typedef EFI_STATUS(EFIAPI* EMBEDDED_DEVICE_PATH_GET)(EFI_DEVICE_PATH_PROTOCOL** Path);

struct EMBEDDED_DEVICE_PATH_PROTOCOL {
  EMBEDDED_DEVICE_PATH_GET GetDevicePath;  // 0
};
static_assert(sizeof(EMBEDDED_DEVICE_PATH_PROTOCOL) == 8);
