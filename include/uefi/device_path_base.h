// The generic device-path node header. The node types and their layouts live in
// protocol/device_path.h; boot services need only this.
#pragma once
#include "uefi/base.h"

#pragma pack(push, 1)
struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2];
};
#pragma pack(pop)
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

constexpr EFI_GUID EFI_DEVICE_PATH_PROTOCOL_GUID = {
    0x09576e91, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};
