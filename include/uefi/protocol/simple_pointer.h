// EFI_SIMPLE_POINTER_PROTOCOL: relative pointing devices (mice, touch pads).
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID EFI_SIMPLE_POINTER_PROTOCOL_GUID = {
    0x31878c87, 0x0b75, 0x11d5, {0x9a, 0x4f, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};

// Movement is in counts; Resolution* in the mode gives counts per millimetre (0: axis absent).
struct EFI_SIMPLE_POINTER_STATE {
  INT32 RelativeMovementX;
  INT32 RelativeMovementY;
  INT32 RelativeMovementZ;
  BOOLEAN LeftButton;
  BOOLEAN RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_STATE) == 16);

struct EFI_SIMPLE_POINTER_MODE {
  UINT64 ResolutionX;
  UINT64 ResolutionY;
  UINT64 ResolutionZ;
  BOOLEAN LeftButton;
  BOOLEAN RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_MODE) == 32);

struct EFI_SIMPLE_POINTER_PROTOCOL;

typedef EFI_STATUS(EFIAPI* EFI_SIMPLE_POINTER_RESET)(EFI_SIMPLE_POINTER_PROTOCOL* This,
                                                     BOOLEAN ExtendedVerification);
typedef EFI_STATUS(EFIAPI* EFI_SIMPLE_POINTER_GET_STATE)(EFI_SIMPLE_POINTER_PROTOCOL* This,
                                                         EFI_SIMPLE_POINTER_STATE* State);

struct EFI_SIMPLE_POINTER_PROTOCOL {
  EFI_SIMPLE_POINTER_RESET Reset;
  EFI_SIMPLE_POINTER_GET_STATE GetState;
  EFI_EVENT WaitForInput;
  EFI_SIMPLE_POINTER_MODE* Mode;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_PROTOCOL) == 32);
