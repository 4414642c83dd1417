// INPUT_PUMP_PROTOCOL: offered by input devices that need to be driven while the setup UI
// polls. The UI calls every instance's Pump at the start of each pointer poll and relies on
// nothing but the call.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID INPUT_PUMP_PROTOCOL_GUID = {
    0xbbbaa6af, 0xb6fd, 0x442a, {0xa9, 0xf4, 0xce, 0x95, 0x6e, 0xdd, 0xc3, 0xbb}};

struct INPUT_PUMP_PROTOCOL;

typedef VOID(EFIAPI* INPUT_PUMP_PUMP)(INPUT_PUMP_PROTOCOL* This);

struct INPUT_PUMP_PROTOCOL {
  INPUT_PUMP_PUMP Pump;
};
static_assert(sizeof(INPUT_PUMP_PROTOCOL) == sizeof(VOID*));
