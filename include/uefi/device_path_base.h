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
