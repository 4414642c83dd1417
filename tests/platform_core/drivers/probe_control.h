// The protocol a test installs to tell the probe driver what to do at entry, and through
// which the driver reports what it saw.
#pragma once
#include "uefi/uefi.h"

constexpr EFI_GUID PROBE_CONTROL_PROTOCOL_GUID = {
    0x6f1c2a43, 0x8d0e, 0x4b57, {0x9a, 0x61, 0x3e, 0x20, 0x7c, 0x5d, 0x94, 0x18}};
// Installed by the probe on its image handle when it stays resident.
constexpr EFI_GUID PROBE_RESIDENT_PROTOCOL_GUID = {
    0x2b9e7d10, 0x54a3, 0x4c8f, {0xb1, 0x0e, 0x6d, 0x47, 0x33, 0xa8, 0x2f, 0xc5}};

enum PROBE_MODE : UINT32 {
  ProbeStayResident,   // install PROBE_RESIDENT_PROTOCOL_GUID, set an Unload that removes it, succeed
  ProbeExitWithData,   // call Exit with EFI_ABORTED and pool-allocated exit data u"probe"
  ProbeCallBack,       // call Callback from a few frames deep (the test's callback throws)
  ProbeResetWarm,      // call ResetSystem(EfiResetWarm, EFI_SUCCESS)
  ProbeFailToStart,    // return EFI_DEVICE_ERROR
};

struct PROBE_CONTROL_PROTOCOL {
  PROBE_MODE Mode;
  UINT32 EntryCount;           // the image's own count of entries: 1 unless its globals are shared
  EFI_HANDLE SeenImageHandle;  // the handle the entry point received
  VOID(EFIAPI* Callback)(VOID);
  UINT32 FramesLeft;           // set by the probe after the callback returned (never, when it throws)
};
