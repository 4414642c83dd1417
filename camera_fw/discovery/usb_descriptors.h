// Descriptor reads of a USB device: the video-camera test, the full configuration
// descriptor through a control transfer, the first family's extension unit in it, and the
// device descriptor as the device itself sends it.
#pragma once
#include "uefi/protocol/usb_io.h"

constexpr UINT32 CAMERA_USB_TIMEOUT_MS = 3000;

// A composite device (class 0xEF/0x02/0x01) whose interface is of the video class. FALSE
// also when a descriptor cannot be read. *Device receives the device descriptor.
BOOLEAN UsbIsVideoCamera(EFI_USB_IO_PROTOCOL* UsbIo, EFI_USB_DEVICE_DESCRIPTOR* Device);
// The whole configuration descriptor (wTotalLength bytes) in a new pool buffer.
EFI_STATUS UsbReadConfiguration(EFI_USB_IO_PROTOCOL* UsbIo, UINT8** Configuration, UINTN* Size);
// TRUE when the configuration carries a class-specific extension-unit descriptor naming
// REALTEK_XU_GUID.
BOOLEAN UsbConfigurationHasRealtekUnit(const UINT8* Configuration, UINTN Size);
// The 18-byte device descriptor through GET_DESCRIPTOR.
EFI_STATUS UsbReadDeviceDescriptor(EFI_USB_IO_PROTOCOL* UsbIo, EFI_USB_DEVICE_DESCRIPTOR* Device);
