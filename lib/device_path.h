// Device-path helpers: node access, validation, size, duplicate and append, file-path
// nodes, node search, and conversion to the standard text form. Paths returned are pool
// memory the caller frees. Every routine that walks a path stops at a node shorter than
// its header, so a malformed path can neither loop nor be read past its end.
#pragma once
#include "uefi/protocol/device_path.h"

constexpr UINTN END_DEVICE_PATH_LENGTH = sizeof(EFI_DEVICE_PATH_PROTOCOL);

UINT8 DevicePathType(const VOID* Node);
UINT8 DevicePathSubType(const VOID* Node);
UINTN DevicePathNodeLength(const VOID* Node);
UINT16 SetDevicePathNodeLength(VOID* Node, UINTN Length);  // Length must be 4..0xFFFF
EFI_DEVICE_PATH_PROTOCOL* NextDevicePathNode(const VOID* Node);
bool IsDevicePathEndType(const VOID* Node);
bool IsDevicePathEnd(const VOID* Node);           // end of the entire path
bool IsDevicePathEndInstance(const VOID* Node);   // end of one instance of a multi-instance path
VOID SetDevicePathEndNode(VOID* Node);            // writes an end-entire node (4 bytes)

// True when the path is a chain of well-formed nodes ending with an end-entire node within
// MaxSize bytes (MaxSize 0: no size limit).
bool IsDevicePathValid(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, UINTN MaxSize);
// Bytes including the end node; 0 for NULL or a malformed path.
UINTN GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL* DevicePath);

// New paths (NULL on failure or for malformed input). AppendDevicePath of two NULLs gives
// an end-only path; a NULL part is treated as empty.
EFI_DEVICE_PATH_PROTOCOL* DuplicateDevicePath(const EFI_DEVICE_PATH_PROTOCOL* DevicePath);
EFI_DEVICE_PATH_PROTOCOL* AppendDevicePath(const EFI_DEVICE_PATH_PROTOCOL* FirstDevicePath,
                                           const EFI_DEVICE_PATH_PROTOCOL* SecondDevicePath);
EFI_DEVICE_PATH_PROTOCOL* AppendDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL* DevicePath,
                                               const EFI_DEVICE_PATH_PROTOCOL* DevicePathNode);
// A zeroed node of NodeLength bytes (at least 4) with its header filled in.
EFI_DEVICE_PATH_PROTOCOL* CreateDeviceNode(UINT8 NodeType, UINT8 NodeSubType, UINT16 NodeLength);
// A media file-path node for FileName (no end node).
EFI_DEVICE_PATH_PROTOCOL* CreateFilePathNode(const CHAR16* FileName);

// The EFI_DEVICE_PATH_PROTOCOL on Handle, NULL when it has none. Not a copy.
EFI_DEVICE_PATH_PROTOCOL* DevicePathFromHandle(EFI_HANDLE Handle);
// Device's path (when Device is not NULL and has one) followed by a file-path node for
// FileName and an end node.
EFI_DEVICE_PATH_PROTOCOL* FileDevicePath(EFI_HANDLE Device, const CHAR16* FileName);

// First node of the given type and sub-type, NULL when there is none.
EFI_DEVICE_PATH_PROTOCOL* FindDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, UINT8 Type, UINT8 SubType);
// Last node before the end node, NULL for an empty or malformed path.
EFI_DEVICE_PATH_PROTOCOL* LastDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL* DevicePath);
// True when DevicePath begins with every node of Prefix (Prefix's end node not compared).
bool DevicePathStartsWith(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const EFI_DEVICE_PATH_PROTOCOL* Prefix);

// Standard text ("PciRoot(0x0)/Pci(0x14,0x0)/USB(0x2,0x0)"); DisplayOnly gives the shorter
// forms of some nodes. Pool string; NULL for NULL, a malformed path, or out of memory.
CHAR16* ConvertDevicePathToText(const EFI_DEVICE_PATH_PROTOCOL* DevicePath, BOOLEAN DisplayOnly,
                                BOOLEAN AllowShortcuts);
CHAR16* ConvertDeviceNodeToText(const EFI_DEVICE_PATH_PROTOCOL* DeviceNode, BOOLEAN DisplayOnly,
                                BOOLEAN AllowShortcuts);
